#pragma once
// Every surveyed buoy found on the set-up frame: around the spot where the calibration puts
// each buoy, a small window is searched for a warm blob (buoys are red, orange or yellow on
// blue-green water) and its centre measured to a fraction of a pixel. A buoy that is not
// there, or whose blob belongs to a neighbour, is said to be not found; one whose spot lies
// outside the picture is out of the picture. Nothing is invented.
#include <opencv2/core.hpp>
#include <vector>

#include "vision/grey_picture.h"

namespace pathvane::vision {

// Red minus blue of every pixel, as 32-bit floats: high on a buoy, low on water, near zero
// on the shore's greens and on foam.
cv::Mat warmth_picture(const PixelBuffer& buffer);

struct BuoySearch {
  cv::Point2d predicted;  // video pixels, continuous (pixel i covers [i, i + 1))
  double radius_x = 1;    // the buoy's expected half-width on the picture, pixels
  double radius_y = 1;    // its expected half-height (the picture's pixel shape)
};

struct FoundBuoy {
  enum class Status { Found, NotFound, OutOfPicture };
  Status status = Status::NotFound;
  cv::Point2d centre;   // the buoy's centre at the water line, video pixels
  double contrast = 0;  // the blob's warmth over the water round it
  bool found() const { return status == Status::Found; }
};

struct BuoyFinderOptions {
  double least_window = 8;     // pixels either side of the predicted spot at least
  double least_contrast = 60;  // warmth above the surrounding water for a buoy
};

// One result per search, in the same order.
std::vector<FoundBuoy> find_buoys(const cv::Mat& warmth, const std::vector<BuoySearch>& searches,
                                  BuoyFinderOptions options = {});

}  // namespace pathvane::vision

#pragma once
// A click near a buoy on the set-up frame snapped to the buoy's centre at the water line:
// the buoy finder searches round the click, and the mark goes where it finds a buoy within
// reach of the click. Where it finds none the click stands as the official made it.
#include <optional>
#include <opencv2/core.hpp>

namespace pathvane::vision {

struct SnapOptions {
  double reach = 6;         // pixels from the click a buoy's centre may stand
  double radius_x = 2;      // a buoy's expected half-width on the picture, pixels
  double radius_y = 2;      // its half-height
  double least_contrast = 60;
};

// warmth: the set-up frame's warmth picture (see warmth_picture); click in video pixels,
// continuous. The buoy's centre, or nothing.
std::optional<cv::Point2d> snap_to_buoy(const cv::Mat& warmth, cv::Point2d click,
                                        SnapOptions options = {});

}  // namespace pathvane::vision

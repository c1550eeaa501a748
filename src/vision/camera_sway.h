#pragma once
// The camera's sway on a measured frame: still parts of the picture (the surroundings of
// the gate buoys, the far shore; never the water the boat crosses) registered to the
// set-up frame to a fraction of a pixel, each patch on its own, and one shift and roll
// fitted to them all. The spread of the patches about the fit gives the estimate's error;
// a frame whose still parts do not agree, or too few of them, is refused rather than
// guessed.
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/picture_correction.h"
#include "vision/grey_picture.h"
#include "vision/patch_registration.h"

namespace pathvane::vision {

struct SwayLimits {
  double largest_shift = 4.0;     // video pixels; a larger move stops the measurement
  double largest_error = 0.2;     // video pixels; a less certain estimate is refused
  int fewest_patches = 3;         // patches that must agree
  double least_similarity = 0.9;  // a patch the boat or a wave crosses looks less alike
  // A patch where the boat may be (its zone on the frame) must look nearly the same.
  double least_similarity_near_boat = 0.98;
};

struct SwayEstimate {
  enum class Status { Measured, NotMeasurable, TooLarge };
  Status status = Status::NotMeasurable;
  CameraShift shift;      // video pixels and radians, in the video's picture frame
  double error = 0;       // standard error of the shift at the picture's centre, px
  double roll_error = 0;  // radians
  int patches_used = 0;
  std::string reason;  // why not measured, for the operator
  bool measured() const { return status == Status::Measured; }
};

// Patches of side `size` around each anchor that lie wholly in the picture and hold enough
// texture to be registered.
std::vector<cv::Rect> patches_around(const cv::Mat& reference_grey,
                                     const std::vector<cv::Point2d>& anchors, int size);

// Up to `count` textured patches of side `size` above the picture row `above_y` (the far
// shore beyond the course), spread across the picture's width.
std::vector<cv::Rect> shore_patches(const cv::Mat& reference_grey, double above_y, int size,
                                    int count);

// The still patches of a set-up frame for the sway: textured patches of the far shore above
// the far gate's row (when the picture reaches it) and round the buoys, at most `most` in
// all, spread over the picture; their size follows the picture's width within bounds that
// keep a measured frame cheap.
std::vector<cv::Rect> still_patches(const cv::Mat& reference_grey,
                                    const std::vector<cv::Point2d>& buoys, double far_gate_y,
                                    int most = 8);

// Where the boat stands on a measured frame: the course y of its pylon (metres, in the
// set-up's survey frame) and the way it travels along course y (+1 or -1).
struct BoatPlace {
  double course_y = 0;
  double heading = 1;
};

// The part of the picture the boat, its skier and their spray may cover on a frame: the
// water from the skier's widest reach behind the pylon to a boat's length ahead, across
// the whole course, raised by the height of a skier and a burst of spray, with a margin for
// a boat a few metres from its predicted place. course_to_picture gives a course point's
// place on the picture (video pixels), nothing where it has none. Clipped to the picture.
cv::Rect boat_zone(
    const BoatPlace& boat,
    const std::function<std::optional<cv::Point2d>(double, double)>& course_to_picture,
    cv::Size picture);

class CameraSway {
 public:
  // The set-up frame in grey, the still patches on it, and the video's picture frame.
  CameraSway(cv::Mat reference_grey, std::vector<cv::Rect> patches, PictureFrame frame,
             SwayLimits limits = {});

  // The shift of a measured frame (grey, the size of the set-up frame). near: the shift of
  // a frame just before (the tower sways slowly), a start that saves a coarse search.
  // keep_out: a part of the picture the boat may cover (boat_zone); a patch that reaches
  // into it, with room for the sway, counts on this frame only when it looks nearly as on
  // the set-up frame.
  SwayEstimate estimate(const cv::Mat& grey, std::optional<CameraShift> near = {},
                        const cv::Rect& keep_out = {}) const;
  // The same from a decoded frame, of which only the parts round the patches are read.
  SwayEstimate estimate(const PixelBuffer& frame, std::optional<CameraShift> near = {},
                        const cv::Rect& keep_out = {}) const;

  const std::vector<cv::Rect>& patches() const { return patches_; }

 private:
  // region(r): the frame's rectangle r as 32-bit grey.
  SwayEstimate estimate_regions(const std::function<cv::Mat(const cv::Rect&)>& region,
                                std::optional<CameraShift> near, const cv::Rect& keep_out) const;

  cv::Mat reference_;
  std::vector<cv::Rect> patches_;
  std::vector<cv::Mat> templates_;  // float copies of the reference patches
  std::vector<PatchRegistration> registrations_;
  PictureFrame frame_;
  SwayLimits limits_;
};

}  // namespace pathvane::vision

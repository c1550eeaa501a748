#include "core/setup_binding.h"

namespace pathvane {
namespace {

// The calibration without its completion: what must be unchanged for a set-up to count as
// complete again.
Calibration without_completion(Calibration calibration) {
  calibration.complete = false;
  return calibration;
}

}  // namespace

void SetupBinding::bind(const Calibration& calibration) {
  if (!calibration.complete) return;
  bound_ = true;
  bound_video_ = video_;
  bound_picture_ = picture_;
  bound_calibration_ = calibration;
}

void SetupBinding::video_opened(Calibration& calibration, const std::string& video) {
  if (video != video_) picture_ = {};  // its setup frame is not captured yet
  video_ = video;
  apply(calibration);
}

void SetupBinding::picture_captured(Calibration& calibration, PictureDimensions size) {
  picture_ = size;
  // A set-up that was never completed on a picture here has no size to compare with.
  if (bound_) apply(calibration);
}

bool SetupBinding::matches() const {
  if (!bound_ || video_ != bound_video_) return false;
  // A picture size not known on either side (no capture yet) does not tell against it.
  return !picture_.known() || !bound_picture_.known() || picture_ == bound_picture_;
}

void SetupBinding::apply(Calibration& calibration) const {
  if (calibration.complete) {
    if (!matches()) calibration.complete = false;
    return;
  }
  if (matches() && without_completion(calibration) == without_completion(bound_calibration_)) {
    calibration.complete = true;
  }
}

}  // namespace pathvane

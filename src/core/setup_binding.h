#pragma once
// A set-up belongs to the video it was made on and to the size of the picture it was
// marked on. Opening another video, or capturing the setup frame at another size, leaves
// the set-up in place (its marks, survey values and coefficients stay, so that Load or a
// fresh Complete can take them up) but no longer complete; coming back to the video and
// the picture size it was made on, with nothing of it changed meanwhile, makes it complete
// again.
#include <string>

#include "core/calibration.h"

namespace pathvane {

struct PictureDimensions {
  int width = 0, height = 0;  // pixels; 0 x 0: not known
  bool known() const { return width > 0 && height > 0; }
  bool operator==(const PictureDimensions&) const = default;
};

class SetupBinding {
 public:
  // The calibration in use was just completed (or brought back from a pass file) on the
  // video and picture size last told.
  void bind(const Calibration& calibration);

  // The video now open; the set-up counts as complete only on its own video.
  void video_opened(Calibration& calibration, const std::string& video);
  // The setup frame was captured at this size.
  void picture_captured(Calibration& calibration, PictureDimensions size);

  const std::string& video() const { return video_; }
  PictureDimensions picture() const { return picture_; }
  // Whether a set-up is bound, and the video and picture size it was made on.
  bool bound() const { return bound_; }
  const std::string& bound_video() const { return bound_video_; }
  PictureDimensions bound_picture() const { return bound_picture_; }

 private:
  void apply(Calibration& calibration) const;
  bool matches() const;

  std::string video_;          // the video open now
  PictureDimensions picture_;  // the last setup capture's size
  bool bound_ = false;
  std::string bound_video_;
  PictureDimensions bound_picture_;
  Calibration bound_calibration_;  // as it was completed
};

}  // namespace pathvane

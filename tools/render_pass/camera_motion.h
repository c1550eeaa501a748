#pragma once
// What a real camera adds to the pinhole: a lens that bends the picture about its centre
// (the division model, distortion k: negative for barrel, positive for pincushion) and a
// tower that sways, moving the picture by a sub-pixel shift and a small roll that change
// through the pass. The first frame is the camera's rest: its shift is zero, so any frame
// can serve as the set-up frame and the truth of every other is its shift from there.
//
// A frame is painted by the pinhole camera on a picture with a margin, then every pixel of
// the video takes the colour of the point it shows through the lens and the sway.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/picture_correction.h"
#include "render_pass/camera.h"

namespace pathvane::render {

struct CameraMotionOptions {
  double lens_k = 0;
  double sway_x = 0, sway_y = 0;  // the largest shift from the first frame, video pixels
  double sway_roll = 0;           // the largest roll, degrees
};

class CameraMotion {
 public:
  // ramp_frames: the sway grows to its full size over these first frames (the lead-in),
  // then wavers about it.
  CameraMotion(CameraMotionOptions options, const Camera& camera, int ramp_frames);

  bool still() const { return still_; }
  const PictureFrame& frame() const { return frame_; }
  const CameraMotionOptions& options() const { return options_; }

  // The camera's shift on a frame from the first one (video pixels, radians).
  CameraShift shift_at(int frame) const;
  // Where a point of the pinhole picture (video pixels) is seen on a frame.
  std::optional<PicturePoint2> seen(int frame, double x, double y) const;

  // Pixels the pinhole picture needs beyond each edge for every seen pixel to be inside it.
  int margin() const { return margin_; }
  // The pinhole camera of the same aim and focal lengths with the margin round its picture.
  Camera margin_camera(const Camera& camera) const;
  // The frame as seen, from the pinhole picture with the margin (packed RGB both).
  void apply(int frame, const std::vector<std::uint8_t>& pinhole,
             std::vector<std::uint8_t>& seen) const;

 private:
  CameraMotionOptions options_;
  PictureFrame frame_;
  int width_ = 0, height_ = 0;
  int ramp_frames_ = 1;
  int margin_ = 0;
  bool still_ = true;
};

}  // namespace pathvane::render

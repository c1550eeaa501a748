#include "render_pass/camera_motion.h"

#include <algorithm>
#include <cmath>

namespace pathvane::render {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

CameraMotion::CameraMotion(CameraMotionOptions options, const Camera& camera, int ramp_frames)
    : options_(options),
      frame_(PictureFrame::of_picture(camera.width(), camera.height(),
                                      camera.focal_y() / camera.focal_x())),
      width_(camera.width()),
      height_(camera.height()),
      ramp_frames_(std::max(1, ramp_frames)) {
  still_ =
      options.lens_k == 0 && options.sway_x == 0 && options.sway_y == 0 && options.sway_roll == 0;
  // A barrel lens shows the pinhole picture's points up to 1 / (1 + k) of the corner's
  // radius; the sway and the roll move them a little more.
  const double k = std::abs(options.lens_k);
  const double reach = k / std::max(0.05, 1 - k) * std::max(width_, height_) / 2.0;
  const double roll = std::abs(options.sway_roll) * kPi / 180 * std::max(width_, height_);
  margin_ =
      static_cast<int>(std::ceil(reach + std::hypot(options.sway_x, options.sway_y) + roll)) + 4;
}

CameraShift CameraMotion::shift_at(int frame) const {
  // Towards the full shift over the ramp, smoothly, with a slow waver of a quarter of it.
  const double t = std::clamp(static_cast<double>(frame) / ramp_frames_, 0.0, 1.0);
  const double share = 0.75 * t * t * (3 - 2 * t) + 0.25 * std::sin(2 * kPi * frame / 40.0);
  return {options_.sway_x * share, options_.sway_y * share, options_.sway_roll * kPi / 180 * share};
}

std::optional<PicturePoint2> CameraMotion::seen(int frame, double x, double y) const {
  const PictureCorrection c{frame_, {options_.lens_k}, shift_at(frame)};
  return c.to_seen({x, y});
}

Camera CameraMotion::margin_camera(const Camera& camera) const {
  // The same focal lengths on a picture larger by the margin each side: the field of view
  // and the shape as seen grow with it.
  const int w = width_ + 2 * margin_, h = height_ + 2 * margin_;
  const double fov = 2 * std::atan(w / 2.0 / camera.focal_x()) * 180 / kPi;
  const double aspect = camera.focal_y() / camera.focal_x() * w / h;
  // A pinhole camera's aim is its forward direction: any point along it.
  const Vec3 forward = camera.ray(width_ / 2.0, height_ / 2.0);
  return Camera(camera.position(), camera.position() + forward * 100.0, fov, w, h, aspect);
}

void CameraMotion::apply(int frame, const std::vector<std::uint8_t>& pinhole,
                         std::vector<std::uint8_t>& seen) const {
  const PictureCorrection c{frame_, {options_.lens_k}, shift_at(frame)};
  const int pw = width_ + 2 * margin_, ph = height_ + 2 * margin_;
  seen.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const PicturePoint2 p = c.to_ideal({x + 0.5, y + 0.5});
      // Bilinear between the pinhole picture's pixel centres.
      const double u = std::clamp(p.x + margin_ - 0.5, 0.0, pw - 1.001);
      const double v = std::clamp(p.y + margin_ - 0.5, 0.0, ph - 1.001);
      const int i = static_cast<int>(u), j = static_cast<int>(v);
      const double fu = u - i, fv = v - j;
      const std::uint8_t* a = &pinhole[(static_cast<std::size_t>(j) * pw + i) * 3];
      const std::uint8_t* b = a + static_cast<std::size_t>(pw) * 3;
      std::uint8_t* out = &seen[(static_cast<std::size_t>(y) * width_ + x) * 3];
      for (int k = 0; k < 3; ++k) {
        const double top = a[k] + (a[k + 3] - a[k]) * fu;
        const double bottom = b[k] + (b[k + 3] - b[k]) * fu;
        out[k] = static_cast<std::uint8_t>(
            std::lround(std::clamp(top + (bottom - top) * fv, 0.0, 255.0)));
      }
    }
  }
}

}  // namespace pathvane::render

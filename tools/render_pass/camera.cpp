/*
 * Projects course points to video pixels through a pinhole camera, turns video positions back into
 * rays, and converts video positions to and from capture twips. The constructor fixes the
 * orthonormal forward, right and down axes and the two focal lengths that every other method
 * reads.
 */
#include "render_pass/camera.h"

#include <cmath>

namespace pathvane::render {

double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 normalized(Vec3 a) {
  const double length = std::sqrt(dot(a, a));
  return a * (1.0 / length);
}

Camera::Camera(Vec3 position, Vec3 aim, double fov_degrees, int width, int height,
               double display_aspect)
    : position_(position), width_(width), height_(height) {
  forward_ = normalized(aim - position);
  // Right is forward × up (+z): with forward along +y it is +x, and down = forward × right is then
  // −z.
  right_ = normalized(cross(forward_, Vec3{0, 0, 1}));
  down_ = cross(forward_, right_);
  constexpr double kPi = 3.14159265358979323846;
  // Half the width over the tangent of half the field of view: 720 pixels at 90 degrees give 360 /
  // tan 45° = 360.
  focal_x_ = (width / 2.0) / std::tan(fov_degrees * kPi / 360.0);
  // Pixel width over pixel height when the picture is seen at its display aspect.
  const double pixel_aspect = display_aspect * height / width;
  focal_y_ = focal_x_ * pixel_aspect;
}

std::optional<PicturePoint> Camera::project(Vec3 point) const {
  const Vec3 q = point - position_;
  const double depth = dot(q, forward_);
  // The negated test also refuses a NaN depth.
  if (!(depth > 1e-6)) return std::nullopt;
  return PicturePoint{width_ / 2.0 + focal_x_ * dot(q, right_) / depth,
                      height_ / 2.0 + focal_y_ * dot(q, down_) / depth, depth};
}

Vec3 Camera::ray(double x, double y) const {
  const double a = (x - width_ / 2.0) / focal_x_;
  const double b = (y - height_ / 2.0) / focal_y_;
  return normalized(forward_ + right_ * a + down_ * b);
}

Twips Camera::to_twips(double video_x, double video_y) const {
  // Example: 720 wide, video x 360 maps to capture 400, so twips 15 × 399.5 = 5992.5.
  return {kTwipsPerPixel * (video_x * kCaptureWidth / width_ - 0.5),
          kTwipsPerPixel * (video_y * kCaptureHeight / height_ - 0.5)};
}

double Camera::video_x_of_twips(double twips_x) const {
  return (twips_x / kTwipsPerPixel + 0.5) * width_ / kCaptureWidth;
}

double Camera::video_y_of_twips(double twips_y) const {
  return (twips_y / kTwipsPerPixel + 0.5) * height_ / kCaptureHeight;
}

}  // namespace pathvane::render

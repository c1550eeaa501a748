#pragma once
// A pinhole camera over the course, and the pixel conventions of the rendered video and
// of the captured picture.
//
// Video pixels. A position in the video picture is continuous, measured from the picture's
// top-left corner: pixel column i covers [i, i + 1), so its centre is at i + 0.5, and the
// picture spans [0, width] x [0, height]. The optical axis passes through the picture's
// centre (width / 2, height / 2). The picture is meant to be seen at its display aspect,
// 4:3 by default (the shape of the captured picture): a 720 x 480 video then has pixels
// 8/9 as wide as they are tall, and its horizontal and vertical focal lengths in pixels
// differ by that ratio. An HD picture is seen at 16:9 with square pixels.
//
// Capture pixels and twips. The program captures the video area scaled to 800 x 600
// (capture position = video position x 800 / width, x 600 / height, the same
// edge-to-edge scaling). The setup and measurement screens show the capture at its natural
// size and take a mouse position as the whole capture pixel j under the cursor, times 15:
// the centre of capture pixel j is twips 15 j. So a continuous capture position c is
// twips 15 (c - 0.5), and a continuous video position u is twips 15 (u x 800 / width - 0.5)
// across and 15 (v x 600 / height - 0.5) down.
#include <optional>

namespace pathvane::render {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
Vec3 normalized(Vec3 a);

inline constexpr int kCaptureWidth = 800;
inline constexpr int kCaptureHeight = 600;
inline constexpr double kTwipsPerPixel = 15.0;

struct PicturePoint {
  double x = 0;  // video pixels, continuous
  double y = 0;
  double depth = 0;  // distance along the optical axis, metres
};

struct Twips {
  double x = 0;
  double y = 0;
};

class Camera {
 public:
  // position and aim in course metres; horizontal field of view in degrees across the
  // picture's width; picture size in video pixels; the width over the height of the
  // picture as it is seen.
  Camera(Vec3 position, Vec3 aim, double horizontal_fov_degrees, int width, int height,
         double display_aspect = 4.0 / 3.0);

  // The picture position of a course point; nothing for a point at or behind the camera.
  std::optional<PicturePoint> project(Vec3 point) const;

  // The direction (unit vector, course frame) of the ray through a video position.
  Vec3 ray(double x, double y) const;

  const Vec3& position() const { return position_; }
  double focal_x() const { return focal_x_; }
  double focal_y() const { return focal_y_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Video position to the twips of the 800 x 600 capture, and back.
  Twips to_twips(double video_x, double video_y) const;
  double video_x_of_twips(double twips_x) const;
  double video_y_of_twips(double twips_y) const;

 private:
  Vec3 position_;
  Vec3 forward_, right_, down_;
  double focal_x_ = 0, focal_y_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace pathvane::render

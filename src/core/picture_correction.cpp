/*
 * Converts between seen and ideal picture points. Each step works in normalised coordinates from a
 * PictureFrame, so a rotation or a radius means the same length across and down. PictureCorrection
 * chains the shift and the lens in opposite orders for the two directions.
 */
#include "core/picture_correction.h"

#include <cmath>

namespace pathvane {

// For 720 x 480 at pixel_aspect 8/9, the half sizes are 320 and 240 pixel heights and
// half_diagonal is 400. That makes unit_x 450 and unit_y 400, so the corner lands at (0.8, 0.6),
// radius 1.
PictureFrame PictureFrame::of_picture(double width, double height, double pixel_aspect) {
  // Lengths measured in the height of a pixel both ways.
  const double half_diagonal = std::hypot(width / 2 * pixel_aspect, height / 2);
  return {width / 2, height / 2, half_diagonal / pixel_aspect, half_diagonal};
}

PictureFrame PictureFrame::of_capture_twips(double display_aspect) {
  constexpr double kTwips = 15.0;
  // At 4:3 this gives pixel_aspect 1, a centre of 400, 300 and a unit of 500, which become 5992.5,
  // 4492.5 and 7500 twips.
  const double pixel_aspect = display_aspect * 600.0 / 800.0;
  PictureFrame frame = of_picture(800, 600, pixel_aspect);
  // Continuous capture position c is twips 15 (c - 0.5).
  frame.centre_x = kTwips * (frame.centre_x - 0.5);
  frame.centre_y = kTwips * (frame.centre_y - 0.5);
  frame.unit_x *= kTwips;
  frame.unit_y *= kTwips;
  return frame;
}

PicturePoint2 PictureFrame::to_normal(PicturePoint2 p) const {
  return {(p.x - centre_x) / unit_x, (p.y - centre_y) / unit_y};
}

PicturePoint2 PictureFrame::from_normal(PicturePoint2 n) const {
  return {centre_x + n.x * unit_x, centre_y + n.y * unit_y};
}

PicturePoint2 DivisionLens::undistort(const PictureFrame& frame, PicturePoint2 seen) const {
  const PicturePoint2 n = frame.to_normal(seen);
  const double scale = 1.0 / (1.0 + k * (n.x * n.x + n.y * n.y));
  return frame.from_normal({n.x * scale, n.y * scale});
}

std::optional<PicturePoint2> DivisionLens::distort(const PictureFrame& frame,
                                                   PicturePoint2 ideal) const {
  const PicturePoint2 n = frame.to_normal(ideal);
  const double ru2 = n.x * n.x + n.y * n.y;
  // r_u = r_d / (1 + k r_d^2): the root that tends to r_u as k goes to 0.
  const double disc = 1.0 - 4.0 * k * ru2;
  // Written as !(disc >= 0) so that a NaN is rejected too. For k = 0.5, an ideal radius of 1 gives
  // disc -1 and no seen point.
  if (!(disc >= 0)) return std::nullopt;
  // For k = -0.1 and an ideal radius of 0.9, disc is 1.324 and scale is about 0.93, so the seen
  // radius is about 0.837, which undistort maps back to 0.9.
  const double scale = 2.0 / (1.0 + std::sqrt(disc));  // r_d / r_u
  const PicturePoint2 seen = frame.from_normal({n.x * scale, n.y * scale});
  if (!std::isfinite(seen.x) || !std::isfinite(seen.y)) return std::nullopt;
  return seen;
}

PicturePoint2 CameraShift::apply(const PictureFrame& frame, PicturePoint2 p) const {
  const PicturePoint2 n = frame.to_normal(p);
  const double c = std::cos(roll), s = std::sin(roll);
  const PicturePoint2 turned{c * n.x - s * n.y, s * n.x + c * n.y};
  const PicturePoint2 q = frame.from_normal(turned);
  return {q.x + dx, q.y + dy};
}

PicturePoint2 CameraShift::remove(const PictureFrame& frame, PicturePoint2 p) const {
  // remove undoes apply in reverse order: first the offset, then a turn by -roll.
  const PicturePoint2 n = frame.to_normal({p.x - dx, p.y - dy});
  const double c = std::cos(roll), s = std::sin(roll);
  return frame.from_normal({c * n.x + s * n.y, -s * n.x + c * n.y});
}

PicturePoint2 PictureCorrection::to_ideal(PicturePoint2 seen) const {
  // The lens is centred on the set-up frame's picture, so the camera's move is removed before
  // undistorting.
  return lens.undistort(frame, shift.remove(frame, seen));
}

std::optional<PicturePoint2> PictureCorrection::to_seen(PicturePoint2 ideal) const {
  const auto distorted = lens.distort(frame, ideal);
  if (!distorted) return std::nullopt;
  return shift.apply(frame, *distorted);
}

std::optional<MappedPoint> corrected_picture_to_course(const Coefficients& c,
                                                       const PictureCorrection& correction,
                                                       PicturePoint2 seen) {
  const PicturePoint2 ideal = correction.to_ideal(seen);
  return screen_to_course(c, ideal.x, ideal.y);
}

std::optional<PicturePoint2> corrected_course_to_picture(const Coefficients& c,
                                                         const PictureCorrection& correction,
                                                         double course_x, double course_y) {
  const auto ideal = course_to_screen(c, course_x, course_y);
  if (!ideal) return std::nullopt;
  return correction.to_seen({ideal->x, ideal->y});
}

}  // namespace pathvane

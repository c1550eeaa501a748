#include "core/calibration.h"

namespace pathvane {

std::optional<MappedPoint> Calibration::picture_to_course(double x_twips, double y_twips) const {
  return screen_to_course(coefficients, x_twips, y_twips);
}

std::optional<MappedPoint> Calibration::course_to_picture(double course_x, double course_y) const {
  return course_to_screen(coefficients, course_x, course_y);
}

double Calibration::course_y_sign() const {
  const double near_gate = points[2].survey_y + points[4].survey_y;
  const double far_gate = points[1].survey_y + points[3].survey_y;
  return near_gate < far_gate ? -1.0 : 1.0;
}

void Calibration::store_grid(int g) {
  if (g < 1 || g > kGridCount) return;
  StoredGrid& stored = grids[static_cast<std::size_t>(g)];
  stored.points = points;
  stored.coefficients = coefficients;
  stored.jump_x = jump_x;
  stored.jump_y = jump_y;
}

void Calibration::restore_grid(int g) {
  if (g < 1 || g > kGridCount) return;
  const StoredGrid& stored = grids[static_cast<std::size_t>(g)];
  points = stored.points;
  coefficients = stored.coefficients;
  jump_x = stored.jump_x;
  jump_y = stored.jump_y;
}

}  // namespace pathvane

/*
 * Copies the calibration between the run state's indexed tables and plain values: the eight
 * mapping coefficients at indices 1..8, and the four calibration points, each spread over four
 * point tables (screen and survey x and y) at indices 1..4.
 */
#include "core/calibration_state.h"

#include <cstddef>

namespace pathvane {

Coefficients current_coefficients(const RunState& state) {
  Coefficients c;
  for (int i = 1; i <= 8; ++i) c[i] = state.coefficients[i];
  return c;
}

void set_current_coefficients(RunState& state, const Coefficients& c) {
  for (int i = 1; i <= 8; ++i) state.coefficients.set(i, c[i]);
}

std::array<CalibrationPoint, 5> calibration_points(const RunState& state) {
  // Slot 0 is never written and keeps its value-initialised CalibrationPoint.
  std::array<CalibrationPoint, 5> points{};
  for (int k = 1; k <= 4; ++k) {
    points[static_cast<std::size_t>(k)] = {state.point_screen_x[k], state.point_screen_y[k],
                                           state.point_survey_x[k], state.point_survey_y[k]};
  }
  return points;
}

void set_calibration_points(RunState& state, const std::array<CalibrationPoint, 5>& points) {
  for (int k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = points[static_cast<std::size_t>(k)];
    state.point_screen_x.set(k, p.screen_x);
    state.point_screen_y.set(k, p.screen_y);
    state.point_survey_x.set(k, p.survey_x);
    state.point_survey_y.set(k, p.survey_y);
  }
}

}  // namespace pathvane

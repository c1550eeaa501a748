#pragma once
// The calibration as the run state holds it: the four gate points (indices 1..4, in the
// order upper right, lower right, upper left, lower left) and the mapping c1..c8.
#include <array>

#include "core/run_state.h"
#include "core/projective.h"

namespace pathvane {

// The mapping coefficients now in use.
Coefficients current_coefficients(const RunState& state);
void set_current_coefficients(RunState& state, const Coefficients& c);

// The four calibration points as the point tables hold them (index 0 unused).
std::array<CalibrationPoint, 5> calibration_points(const RunState& state);
void set_calibration_points(RunState& state, const std::array<CalibrationPoint, 5>& points);

}  // namespace pathvane

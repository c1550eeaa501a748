/*
 * Predicts where the pylon appears on a frame. The last one or two placements are mapped onto the
 * course, carried forward to the requested frame, and mapped back to the picture. Course points
 * half a metre either side give the local twips per metre. The Coefficients overload puts the
 * mapping into an otherwise default Calibration and delegates to the first overload.
 */
#include "core/pylon_prediction.h"

#include <algorithm>
#include <cmath>

namespace pathvane {

std::optional<PredictedPylon> predict_pylon(const Calibration& calibration,
                                            const std::vector<PlacedLine>& placed, int frame) {
  // The check is made on the coefficient set that matches the calibration's lens state.
  const Coefficients& in_use =
      calibration.lens_corrected() ? calibration.lens_coefficients : calibration.coefficients;
  if (placed.empty() || !is_mapping(in_use)) return std::nullopt;
  const PlacedLine& last = placed.back();
  const auto b = calibration.picture_to_course(last.screen_x, last.screen_y);
  if (!b) return std::nullopt;
  double x = b->x, y = b->y;
  if (placed.size() >= 2) {
    const PlacedLine& before = placed[placed.size() - 2];
    const auto a = calibration.picture_to_course(before.screen_x, before.screen_y);
    // Two placements on the same frame would make the step ratio divide by zero.
    if (!a || before.frame == last.frame) return std::nullopt;
    // Example: placements at frames 10 and 12 with target frame 18 give frames = 6/2 = 3, so both
    // axes move three steps. For target 30, frames = 9: y moves nine steps while x stops at four.
    const double frames = static_cast<double>(frame - last.frame) / (last.frame - before.frame);
    // Along the course the boat holds its speed; across, it turns, so its sideways speed is
    // carried only a few steps on: past them it is taken to hold its line.
    x += (b->x - a->x) * std::clamp(frames, -kSidewaysSteps, kSidewaysSteps);
    y += (b->y - a->y) * frames;
  }
  const auto at = calibration.course_to_picture(x, y);
  const auto left = calibration.course_to_picture(x - 0.5, y);
  const auto right = calibration.course_to_picture(x + 0.5, y);
  if (!at || !left || !right) return std::nullopt;
  PredictedPylon p;
  p.screen_x = at->x;
  p.screen_y = at->y;
  // The two picture points lie one course metre apart, so their picture distance is twips per
  // metre.
  p.twips_per_metre = std::hypot(right->x - left->x, right->y - left->y);
  if (!std::isfinite(p.twips_per_metre)) return std::nullopt;
  return p;
}

std::optional<PredictedPylon> predict_pylon(const Coefficients& mapping,
                                            const std::vector<PlacedLine>& placed, int frame) {
  Calibration plain;
  plain.coefficients = mapping;
  return predict_pylon(plain, placed, frame);
}

}  // namespace pathvane

/*
 * Carries out the calibration's two mappings and its grid store. With a corrected lens, points go
 * through the lens correction and the coefficients solved from the undistorted marks; otherwise
 * through the plain coefficients. set_lens re-solves the lens coefficients from the four marks.
 * store_grid and restore_grid copy points, coefficients, jump point and lens to and from grids 1
 * and 2, and restoring re-runs set_lens.
 */
#include "core/calibration.h"

#include <algorithm>
#include <cmath>

namespace pathvane {

std::optional<MappedPoint> Calibration::picture_to_course(double x_twips, double y_twips) const {
  if (lens_corrected()) {
    return corrected_picture_to_course(lens_coefficients, lens_correction(), {x_twips, y_twips});
  }
  return screen_to_course(coefficients, x_twips, y_twips);
}

std::optional<MappedPoint> Calibration::course_to_picture(double course_x, double course_y) const {
  if (lens_corrected()) {
    const auto seen =
        corrected_course_to_picture(lens_coefficients, lens_correction(), course_x, course_y);
    if (!seen) return std::nullopt;
    return MappedPoint{seen->x, seen->y};
  }
  return course_to_screen(coefficients, course_x, course_y);
}

PictureCorrection Calibration::lens_correction() const {
  PictureCorrection correction;
  correction.frame = {lens.centre_x, lens.centre_y, lens.unit_x, lens.unit_y};
  // Without correction the frame is still filled, but k keeps its default, so points are not bent.
  if (lens_corrected()) correction.lens.k = lens.k;
  return correction;
}

bool Calibration::set_lens(const SetupLens& new_lens) {
  // Any uncorrected state is taken as given and the lens coefficients are cleared.
  if (new_lens.state != SetupLens::State::Corrected) {
    lens = new_lens;
    lens_coefficients = Coefficients{};
    return true;
  }
  const PictureCorrection correction{{new_lens.centre_x, new_lens.centre_y, new_lens.unit_x,
                                      new_lens.unit_y},
                                     {new_lens.k},
                                     {}};
  // Only a copy has its screen positions undistorted, so points keeps the marks as placed; survey
  // values and index 0 pass through unchanged.
  std::array<CalibrationPoint, kCalibrationPoints + 1> ideal = points;
  for (int k = 1; k <= kCalibrationPoints; ++k) {
    CalibrationPoint& p = ideal[static_cast<std::size_t>(k)];
    const PicturePoint2 u = correction.to_ideal({p.screen_x, p.screen_y});
    p.screen_x = u.x;
    p.screen_y = u.y;
  }
  const SolveResult solved = solve_calibration(ideal);
  // On failure neither lens nor lens_coefficients changes.
  if (!solved.solved) return false;
  lens = new_lens;
  lens_coefficients = solved.coefficients;
  return true;
}

double Calibration::mark_step_twips() const {
  // Starting at 0 and skipping index 0 gives the largest step among points 1..4; with the default
  // steps of 15, that is 15.
  double coarsest = 0;
  for (int k = 1; k <= kCalibrationPoints; ++k) {
    coarsest = std::max(coarsest, mark_steps[static_cast<std::size_t>(k)]);
  }
  return coarsest;
}

double Calibration::course_y_sign() const {
  // Points 2 and 4 are the lower (near) buoys, and 1 and 3 the upper (far) ones; a near sum of 10
  // against a far sum of 50 gives -1, and equal sums give +1.
  const double near_gate = points[2].survey_y + points[4].survey_y;
  const double far_gate = points[1].survey_y + points[3].survey_y;
  return near_gate < far_gate ? -1.0 : 1.0;
}

void Calibration::store_grid(int g) {
  // A grid number outside 1..kGridCount is ignored without notice.
  if (g < 1 || g > kGridCount) return;
  StoredGrid& stored = grids[static_cast<std::size_t>(g)];
  stored.points = points;
  stored.coefficients = coefficients;
  stored.jump_x = jump_x;
  stored.jump_y = jump_y;
  stored.lens = lens;
}

void Calibration::restore_grid(int g) {
  if (g < 1 || g > kGridCount) return;
  const StoredGrid& stored = grids[static_cast<std::size_t>(g)];
  points = stored.points;
  coefficients = stored.coefficients;
  jump_x = stored.jump_x;
  jump_y = stored.jump_y;
  // If the stored lens no longer solves with the restored points, a default SetupLens is taken
  // instead.
  if (!set_lens(stored.lens)) set_lens(SetupLens{});
}

}  // namespace pathvane

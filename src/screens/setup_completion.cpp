#include "screens/setup_completion.h"

#include "core/projective.h"
#include "core/setup_origin.h"

namespace pathvane {

SetupCompletion::Outcome SetupCompletion::complete(Calibration& calibration) const {
  Outcome outcome;
  const SolveResult solved = solve_calibration(calibration.points);
  if (!solved.solved) return outcome;
  outcome.solved = true;
  calibration.coefficients = solved.coefficients;
  calibration.grid1_set = true;
  calibration.grid = 1;
  outcome.hand_marked = name_grid(calibration);
  calibration.store_grid(1);
  calibration.complete = true;
  return outcome;
}

bool SetupCompletion::name_grid(Calibration& calibration) const {
  StoredGrid& grid = calibration.grids[1];
  // Marks and survey values just as grid 1's file gave them keep the file's name; any
  // other set-up was marked by hand on the frame on show.
  const bool from_grid_file = !grid.file_name.empty() && grid.points == calibration.points;
  if (from_grid_file) {
    grid.description = typed_description_;
    return false;
  }
  // A description the operator typed stays; that of a file loaded before does not
  // describe marks made by hand.
  const bool file_before = !grid.file_name.empty() && !is_hand_marked_origin(grid.file_name);
  grid.description =
      file_before && typed_description_ == grid.description ? std::string() : typed_description_;
  grid.file_name = hand_marked_origin(frame_number_, when_);
  return true;
}

}  // namespace pathvane

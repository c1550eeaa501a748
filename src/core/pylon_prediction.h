#pragma once
// Where the boat's pylon should stand on a frame, from where the official placed the line
// on the frames before: the placements are taken through the calibration (its lens and
// mapping, as every other reading of the picture) onto the course, the boat is carried on
// at the speed they show, and the point found is taken back to the picture. The local
// scale there (twips per metre across the course) sizes the pylon's picture for the
// tracker.
#include <optional>
#include <vector>

#include "core/calibration.h"
#include "core/projective.h"

namespace pathvane {

struct PlacedLine {
  int frame = 0;
  double screen_x = 0;  // twips
  double screen_y = 0;
};

struct PredictedPylon {
  double screen_x = 0;  // twips
  double screen_y = 0;
  double twips_per_metre = 0;  // across the course at that point
};

// How many times the step between the last two placements their sideways movement is
// carried on.
inline constexpr double kSidewaysSteps = 4;

// From the last two placements (in frame order; one placement: the boat stands still);
// nothing without a placement, a mapping, or when a point has no image.
std::optional<PredictedPylon> predict_pylon(const Calibration& calibration,
                                            const std::vector<PlacedLine>& placed, int frame);

// The same through the plane mapping of these coefficients alone (a camera without a lens).
std::optional<PredictedPylon> predict_pylon(const Coefficients& mapping,
                                            const std::vector<PlacedLine>& placed, int frame);

}  // namespace pathvane

#pragma once
// The lens from the course itself: the found buoys' picture points and their surveyed
// positions fitted together by one plane projective mapping seen through a division lens
// (the distortion k about the picture's centre), with the standard error of k. When too few
// buoys were found, or their layout cannot tell a bent lens from a tilted plane (rows that
// run nearly through the picture's centre), the fit says the lens is not determinable rather
// than guessing.
#include <string>
#include <vector>

#include "core/picture_correction.h"
#include "core/projective.h"

namespace pathvane::vision {

struct BuoyObservation {
  PicturePoint2 seen;                 // the buoy's centre on the set-up frame, in the frame's unit
  double course_x = 0, course_y = 0;  // its surveyed position, metres
};

struct BuoyResidual {
  PicturePoint2 picture;  // seen minus where the fit puts it, the frame's unit
  double course_x = 0,
         course_y = 0;  // the seen point mapped to the course minus the survey, metres
};

struct LensFit {
  bool determinable = false;
  std::string reason;           // why not, for the operator
  double k = 0;                 // the division model's distortion (0 when not determinable)
  double k_error = 0;           // its standard error
  // Ideal picture points (the frame's unit) to the course: through the lens when it is
  // determinable, else the one projective mapping of all the buoys.
  Coefficients coefficients;
  double rms_without_lens = 0;  // the frame's unit: all buoys by one projective mapping alone
  double rms_with_lens = 0;
  std::vector<BuoyResidual> residuals_without_lens, residuals_with_lens;
};

struct LensFitOptions {
  int fewest_buoys = 6;
  // A picture point is never known better than this, normalised (about a sixth of a capture
  // pixel on the 800 x 600 capture).
  double least_point_error = 3e-4;
  // A k less certain than this is not determinable.
  double largest_k_error = 0.005;
};

LensFit fit_lens(const std::vector<BuoyObservation>& buoys, const PictureFrame& frame,
                 LensFitOptions options = {});

// Where every buoy stands against a mapping through a correction: the residuals the setup
// screen shows for the gate calibration, before and after the lens.
std::vector<BuoyResidual> buoy_residuals(const std::vector<BuoyObservation>& buoys,
                                         const Coefficients& coefficients,
                                         const PictureCorrection& correction);

}  // namespace pathvane::vision

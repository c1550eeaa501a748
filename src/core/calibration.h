#pragma once
// The calibration of the capture picture against the course: the four gate buoys, each
// with its mark on the picture (twips) and its survey position (metres); the eight mapping
// coefficients solved from them or loaded from a setup data file; the jump point; whether
// the set-up is complete; and the two stored grids of the setup screen. Both mappings go
// through it.
#include <array>
#include <optional>

#include "core/picture_correction.h"
#include "core/projective.h"
#include "core/setup_file.h"

namespace pathvane {

inline constexpr int kCalibrationPoints = 4;
inline constexpr int kGridCount = 2;

// The gate buoys in the order the setup screen processes them. Their calibration point
// numbers are 1 upper right, 2 lower right, 3 upper left, 4 lower left.
enum class GateBuoy { UpperLeft, UpperRight, LowerLeft, LowerRight };
inline constexpr std::array<GateBuoy, 4> kGateBuoys{GateBuoy::UpperLeft, GateBuoy::UpperRight,
                                                    GateBuoy::LowerLeft, GateBuoy::LowerRight};
constexpr int point_number(GateBuoy buoy) {
  switch (buoy) {
    case GateBuoy::UpperLeft:
      return 3;
    case GateBuoy::UpperRight:
      return 1;
    case GateBuoy::LowerLeft:
      return 4;
    case GateBuoy::LowerRight:
      return 2;
  }
  return 0;
}

// One stored grid holds what a setup data file holds.
using StoredGrid = SetupFile;

struct Calibration {
  // Points 1..4 (index 0 unused): each gate buoy's mark on the picture and its survey
  // values. The marks are 0 until the operator places them.
  std::array<CalibrationPoint, kCalibrationPoints + 1> points{};
  Coefficients coefficients;  // the mapping in use
  double jump_x = 0, jump_y = 0;  // the jump point, metres
  bool complete = false;  // solved by Complete or loaded from a file, and not edited since
  int grid = 1;           // the grid being edited, 1 or 2
  bool grid1_set = false; // grid 1 holds a solved or loaded calibration
  std::array<StoredGrid, kGridCount + 1> grids{};  // grids 1 and 2 (index 0 unused)
  // How much of the screen width the near and the far gate buoys of the last loaded set-up
  // span, in percent.
  double front_ratio = 0, back_ratio = 0;
  // The lens as the check of the set-up left it, and the mapping of the undistorted marks
  // while it is corrected.
  SetupLens lens;
  Coefficients lens_coefficients;
  // The root mean square distance, twips, of the surveyed buoys found on the set-up frame
  // from where the mapping in use puts them; nothing until buoys were found.
  std::optional<double> buoy_rms_twips;
  // The step each mark (points 1..4) was last placed in, twips: a whole capture pixel for
  // a click on the picture, a typed value or a loaded file; finer for a click in the
  // loupe (a pixel over its power), the loupe's fine steps or a mark snapped to a buoy's
  // measured centre (half a pixel: the finder's centre on a large buoy may be that far off).
  std::array<double, kCalibrationPoints + 1> mark_steps{15, 15, 15, 15, 15};

  bool operator==(const Calibration&) const = default;

  CalibrationPoint& point(GateBuoy buoy) { return points[index(buoy)]; }
  const CalibrationPoint& point(GateBuoy buoy) const { return points[index(buoy)]; }

  // Picture (twips) to course (metres) and back through the coefficients in use; nothing
  // where the mapping has no image.
  std::optional<MappedPoint> picture_to_course(double x_twips, double y_twips) const;
  std::optional<MappedPoint> course_to_picture(double course_x, double course_y) const;

  // Takes the lens: a corrected lens solves the mapping of the undistorted marks, and is
  // refused (the lens stays as it was) when that mapping has no solution.
  bool set_lens(const SetupLens& new_lens);
  bool lens_corrected() const { return lens.state == SetupLens::State::Corrected; }
  // The lens as a correction of picture points (no shift); no bending when not corrected.
  PictureCorrection lens_correction() const;

  // The step the marks were placed in, twips: the coarsest of the four marks' steps.
  double mark_step_twips() const;

  // +1 or -1: the sign of course y going from the far gate towards the near one; -1 when
  // the near (lower) gate buoys have a smaller survey y than the far (upper) ones.
  double course_y_sign() const;

  // Grid g (1 or 2) of the store takes the points, coefficients and jump point in use;
  // and the reverse. The grid's file name, description and last values stay.
  void store_grid(int g);
  void restore_grid(int g);

 private:
  static std::size_t index(GateBuoy buoy) { return static_cast<std::size_t>(point_number(buoy)); }
};

}  // namespace pathvane

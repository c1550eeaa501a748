#pragma once
// The accuracy check: a 7 x 7 lattice of screen points over the quadrilateral of the four
// gate-buoy picks, each rated by how much its distance from the jump point changes for a
// one-pixel step to the right, and the report block appended per check.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/projective.h"
#include "core/setup_log.h"
#include "core/clock.h"

namespace pathvane {

inline constexpr int kLatticeSteps = 6;  // points 0..6 each way

// X(i, j), Y(i, j) in twips: i the column from the left edge, j the row from the upper
// (far) edge.
struct AccuracyLattice {
  std::array<std::array<double, 7>, 7> x{};  // [i][j]
  std::array<std::array<double, 7>, 7> y{};
};

struct ScreenCorner {
  double x = 0, y = 0;
};

AccuracyLattice accuracy_lattice(ScreenCorner upper_left, ScreenCorner lower_left,
                                 ScreenCorner upper_right, ScreenCorner lower_right);

// Distance (metres) from the jump point to the course position of a screen point, plus
// 2.1 m; nothing when the point has no image.
struct JumpDistance {
  double course_x = 0, course_y = 0;
  double distance = 0;
};
std::optional<JumpDistance> jump_distance(const Coefficients& c, double screen_x, double screen_y,
                                          double jump_x, double jump_y);

enum class AccuracyDisplay { Rating, Distance, Detail };

// "R" up to 0.1 m, "L" up to 0.15 m, "C" up to 0.2 m, "NH" beyond.
std::string rating_letter(double delta);

// value rounded half up to the given number of decimals, as plain digits ("23.5", "0.13").
std::string rounded_text(double value, int decimals);

// The label text of a lattice point.
std::string accuracy_label(AccuracyDisplay display, double d0, double delta);

// The measures of one lattice point.
struct LatticeMeasure {
  double course_x = 0, course_y = 0;  // course position one pixel below the point
  double d0 = 0, dh = 0, dv = 0, delta = 0;
};

// Measures lattice point (x, y); nothing when the point or a neighbour has no image.
std::optional<LatticeMeasure> measure_lattice_point(const Coefficients& c, double x, double y,
                                                    double jump_x, double jump_y);

// The report line of a lattice point; a point without image is reported as such.
std::string accuracy_report_line(double x, double y, const std::optional<LatticeMeasure>& m);

// "acc" + month + day + ".txt".
std::string accuracy_file_name(const LocalTime& time);

// The 22 lines that start each report block.
std::vector<std::string> accuracy_report_header(const LocalTime& time, double grid_number,
                                                double front_ratio, double back_ratio,
                                                const SetupBoxTexts& boxes);

}  // namespace pathvane

#pragma once
// The plane projective mapping between screen positions (twips) and course positions
// (metres), and its solve from the four gate buoys.
//
//   w        = c4*sx + c5*sy + 1
//   course x = (c1 + c2*sx + c3*sy) / w
//   course y = (c6 + c7*sx + c8*sy) / w
//
// A point whose denominator is zero (or whose result is not finite) has no image: the
// mapping returns nothing, and no caller may draw or store a value for it.
#include <array>
#include <optional>

namespace pathvane {

// Coefficients c1..c8 (index 0 unused).
struct Coefficients {
  std::array<double, 9> c{};
  double operator[](int i) const { return c[static_cast<std::size_t>(i)]; }
  double& operator[](int i) { return c[static_cast<std::size_t>(i)]; }
  bool operator==(const Coefficients&) const = default;
};

struct MappedPoint {
  double x = 0;
  double y = 0;
  double denominator = 0;  // w of screen_to_course, D of course_to_screen
};

// True when the coefficients describe a mapping at all: a grid that was never filled
// (all coefficients 0) or any other degenerate set maps no point anywhere.
bool is_mapping(const Coefficients& c);

// Screen (twips) to course (metres).
std::optional<MappedPoint> screen_to_course(const Coefficients& c, double screen_x,
                                            double screen_y);

// Course (metres) to screen (twips): the exact inverse, through the adjugate.
std::optional<MappedPoint> course_to_screen(const Coefficients& c, double course_x,
                                            double course_y);

// One calibration point: a gate buoy's screen position and its survey position.
struct CalibrationPoint {
  double screen_x = 0, screen_y = 0, survey_x = 0, survey_y = 0;
  bool operator==(const CalibrationPoint&) const = default;
};

struct SolveResult {
  bool solved = false;  // false: a pivot came out exactly zero ("No Unique Solution")
  Coefficients coefficients;
};

// Solves the eight coefficients from points 1..4 (index 0 unused; 1 upper right,
// 2 lower right, 3 upper left, 4 lower left) by Gauss-Jordan elimination of the 8 x 9
// system, taking the first non-zero pivot of each column (no tolerance).
SolveResult solve_calibration(const std::array<CalibrationPoint, 5>& points);

}  // namespace pathvane

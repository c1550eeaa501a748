/*
 * Builds the accuracy-check lattice by straight-line interpolation between the four corner picks.
 * Each lattice point is measured against the jump point through screen_to_course, and the results
 * become labels, report lines, the file name and the report header. measure_lattice_point calls
 * jump_distance three times: at the point, 15 twips right and 15 twips below. Only the change to
 * the right is rated.
 */
#include "core/accuracy.h"

#include <cmath>
#include <cstdio>

#include "core/number_text.h"

namespace pathvane {
namespace {

// Int() of a value that is known to be finite and of a sensible size, as digits.
std::string whole_digits(double value) {
  // Values whose floor is not finite or too large for long long go through general_form instead of
  // the integer cast.
  const double whole = int_floor(value);
  if (!std::isfinite(whole) || std::fabs(whole) >= 1e15) return general_form(whole);
  return std::to_string(static_cast<long long>(whole));
}

std::string two_digits(int value) {
  char buffer[8];
  // Only the last two digits are kept, zero-padded; month 7 gives "07".
  std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
  return buffer;
}

}  // namespace

AccuracyLattice accuracy_lattice(ScreenCorner ul, ScreenCorner ll, ScreenCorner ur,
                                 ScreenCorner lr) {
  constexpr int n = kLatticeSteps;
  AccuracyLattice l;
  l.x[0][0] = ul.x;
  l.y[0][0] = ul.y;
  l.x[0][n] = ll.x;
  l.y[0][n] = ll.y;
  l.x[n][0] = ur.x;
  l.y[n][0] = ur.y;
  l.x[n][n] = lr.x;
  l.y[n][n] = lr.y;
  // The left (i=0) and right (i=n) columns are filled first, each divided into n equal steps from
  // top to bottom; with n=6, row 3 lies halfway.
  for (int r = 1; r < n; ++r) {
    l.x[0][r] = l.x[0][0] + ((l.x[0][n] - l.x[0][0]) * r) / n;
    l.y[0][r] = l.y[0][0] + ((l.y[0][n] - l.y[0][0]) * r) / n;
    l.x[n][r] = l.x[n][0] + ((l.x[n][n] - l.x[n][0]) * r) / n;
    l.y[n][r] = l.y[n][0] + ((l.y[n][n] - l.y[n][0]) * r) / n;
  }
  // Each row then runs from its left-column point to its right-column point, so every interior
  // point blends the four corners.
  for (int j = 0; j <= n; ++j) {
    for (int i = 1; i < n; ++i) {
      l.x[i][j] = l.x[0][j] + ((l.x[n][j] - l.x[0][j]) * i) / n;
      l.y[i][j] = l.y[0][j] + ((l.y[n][j] - l.y[0][j]) * i) / n;
    }
  }
  return l;
}

std::optional<JumpDistance> jump_distance(const Coefficients& c, double screen_x, double screen_y,
                                          double jump_x, double jump_y) {
  const std::optional<MappedPoint> course = screen_to_course(c, screen_x, screen_y);
  if (!course) return std::nullopt;
  JumpDistance d;
  d.course_x = course->x;
  d.course_y = course->y;
  d.distance = std::sqrt(std::pow(jump_y - course->y, 2) + std::pow(jump_x - course->x, 2)) + 2.1;
  // A non-finite distance is treated like a point with no image.
  if (!std::isfinite(d.distance)) return std::nullopt;
  return d;
}

std::string rating_letter(double delta) {
  // The bounds are inclusive: delta 0.1 gives "R", 0.1001 gives "L", 0.2001 gives "NH".
  if (delta <= 0.1) return "R";
  if (delta <= 0.15) return "L";
  if (delta <= 0.2) return "C";
  return "NH";
}

std::string rounded_text(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Adding 0.5 before the floor rounds halves upward: 0.125 at 2 decimals gives 12.5+0.5=13, so
  // "0.13"; -0.125 gives -12, so "-0.12".
  return general_form(int_floor(value * scale + 0.5) / scale);
}

std::string accuracy_label(AccuracyDisplay display, double d0, double delta) {
  switch (display) {
    case AccuracyDisplay::Rating:
      return rating_letter(delta);
    case AccuracyDisplay::Distance:
      return rounded_text(d0, 1);
    case AccuracyDisplay::Detail:
      break;
  }
  // Detail shows delta to two decimals.
  return rounded_text(delta, 2);
}

std::optional<LatticeMeasure> measure_lattice_point(const Coefficients& c, double x, double y,
                                                    double jump_x, double jump_y) {
  const std::optional<JumpDistance> at = jump_distance(c, x, y, jump_x, jump_y);
  // A step of 15 twips is one capture pixel, the same whole-pixel step the calibration's marks
  // use.
  const std::optional<JumpDistance> right = jump_distance(c, x + 15, y, jump_x, jump_y);
  const std::optional<JumpDistance> below = jump_distance(c, x, y + 15, jump_x, jump_y);
  if (!at || !right || !below) return std::nullopt;
  LatticeMeasure m;
  m.d0 = at->distance;
  m.dh = right->distance;
  m.dv = below->distance;
  m.course_x = below->course_x;
  m.course_y = below->course_y;
  // Only the rightward change makes delta; dv is reported but not rated.
  m.delta = std::fabs(m.dh - m.d0);
  return m;
}

std::string accuracy_report_line(double x, double y, const std::optional<LatticeMeasure>& m) {
  std::string line = "xpix: " + whole_digits(x) + "  ypix: " + whole_digits(y);
  if (!m) return line + "  no image at this point";
  line += "  x: " + rounded_text(m->course_x, 2);
  line += "  y: " + rounded_text(m->course_y, 2);
  line += "  distance: " + rounded_text(m->d0, 2);
  line += "  v inc: " + rounded_text(m->dv, 2);
  line += "  h inc: " + rounded_text(m->dh, 2);
  line += "  delta: " + rounded_text(m->delta, 2);
  return line;
}

std::string accuracy_file_name(const LocalTime& time) {
  // 5 March gives "acc0305.txt".
  return "acc" + two_digits(time.month) + two_digits(time.day) + ".txt";
}

std::vector<std::string> accuracy_report_header(const LocalTime& time, double grid_number,
                                                double front_ratio, double back_ratio,
                                                const SetupBoxTexts& boxes) {
  std::vector<std::string> lines{
      date_mm_dd_yyyy(time) + "  " + time_hh_mm_ss(time) + " Accuracy Check",
      "Grid Set-up for accuracy check",
      boxes.description,
      boxes.description_2,
      "Grid Number: " + number_field(grid_number),
      " ",
      "Front Ratio: " + whole_digits(front_ratio),
      "Back Ratio: " + whole_digits(back_ratio),
  };
  // The corner lines follow the eight fixed lines, and one blank line closes the header.
  for (std::string& line : corner_lines(boxes, ScreenUnitWord::Pixels)) lines.push_back(line);
  lines.push_back(" ");
  return lines;
}

}  // namespace pathvane

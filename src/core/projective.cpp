/*
 * Implements the projective mapping between screen and course. is_mapping gates both directions by
 * requiring the 3x3 matrix of the coefficients to be invertible. screen_to_course applies the
 * forward formula, and course_to_screen applies the inverse through the adjugate.
 * solve_calibration builds the 8x9 linear system from the four buoy correspondences and reduces it
 * by Gauss-Jordan elimination to c1..c8.
 */
#include "core/projective.h"

#include <cmath>

namespace pathvane {
namespace {

bool finite(const MappedPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.denominator);
}

}  // namespace

bool is_mapping(const Coefficients& c) {
  // Determinant of the matrix with rows (c2, c3, c1), (c7, c8, c6), (c4, c5, 1).
  const double det = c[2] * (c[8] - c[6] * c[5]) - c[3] * (c[7] - c[6] * c[4]) +
                     c[1] * (c[7] * c[5] - c[8] * c[4]);
  return det != 0.0 && std::isfinite(det);
}

std::optional<MappedPoint> screen_to_course(const Coefficients& c, double sx, double sy) {
  if (!is_mapping(c)) return std::nullopt;
  MappedPoint p;
  p.denominator = c[4] * sx + c[5] * sy + 1;
  // A zero w means the screen point has no course image, so nothing is returned.
  if (p.denominator == 0.0) return std::nullopt;
  p.x = (c[1] + c[2] * sx + c[3] * sy) / p.denominator;
  p.y = (c[6] + c[7] * sx + c[8] * sy) / p.denominator;
  // Very large inputs can overflow to infinity, and non-finite inputs propagate, so such results
  // are refused.
  if (!finite(p)) return std::nullopt;
  return p;
}

std::optional<MappedPoint> course_to_screen(const Coefficients& c, double X, double Y) {
  if (!is_mapping(c)) return std::nullopt;
  MappedPoint p;
  // D and both numerators are rows of the adjugate applied to (X, Y, 1). Dividing by det is not
  // needed because it cancels in each ratio.
  p.denominator = (c[5] * c[7] - c[4] * c[8]) * X + (c[4] * c[3] - c[5] * c[2]) * Y +
                  (c[8] * c[2] - c[7] * c[3]);
  if (p.denominator == 0.0) return std::nullopt;
  p.x = ((c[8] - c[5] * c[6]) * X + (c[5] * c[1] - c[3]) * Y + (c[3] * c[6] - c[1] * c[8])) /
        p.denominator;
  p.y = ((c[4] * c[6] - c[7]) * X + (c[2] - c[4] * c[1]) * Y + (c[1] * c[7] - c[2] * c[6])) /
        p.denominator;
  if (!finite(p)) return std::nullopt;
  return p;
}

SolveResult solve_calibration(const std::array<CalibrationPoint, 5>& points) {
  constexpr int n = 8;
  // Columns 1..8 hold the unknowns c1..c8 and column 9 the right-hand side. Each course X gives
  // X*(c4*x + c5*y + 1) = c1 + c2*x + c3*y, and Y gives the same shape with c6..c8.
  double a[n + 1][n + 2] = {};  // a[row 1..8][column 1..9]
  // In the course-y rows 5..8, c6 has coefficient 1, and c1..c3 play no part.
  for (int r = 5; r <= 8; ++r) {
    a[r][6] = 1;
    a[r][1] = a[r][2] = a[r][3] = 0;
  }
  for (int r = 1; r <= 4; ++r) {
    a[r][1] = 1;
    a[r][6] = a[r][7] = a[r][8] = 0;
  }
  for (int k = 1; k <= 4; ++k) {
    const double x = points[static_cast<std::size_t>(k)].screen_x;
    const double y = points[static_cast<std::size_t>(k)].screen_y;
    const double X = points[static_cast<std::size_t>(k)].survey_x;
    const double Y = points[static_cast<std::size_t>(k)].survey_y;
    a[k][2] = x;
    a[k][3] = y;
    a[k][4] = -x * X;
    a[k][5] = -y * X;
    a[k][9] = X;
    a[k + 4][4] = -x * Y;
    a[k + 4][5] = -y * Y;
    a[k + 4][7] = x;
    a[k + 4][8] = y;
    a[k + 4][9] = Y;
  }

  // For each column, the first row at or below the diagonal with a non-zero entry is swapped up,
  // scaled to make the pivot 1, and subtracted from every other row. This leaves the identity on
  // the left.
  for (int p = 1; p <= n; ++p) {
    int r = p;
    while (r <= n && a[r][p] == 0.0) ++r;
    // No usable pivot: the default result has solved false and all-zero coefficients, which
    // is_mapping rejects.
    if (r > n) return {};
    for (int c = 1; c <= n + 1; ++c) std::swap(a[p][c], a[r][c]);
    double f = 1 / a[p][p];
    for (int c = 1; c <= n + 1; ++c) a[p][c] = a[p][c] * f;
    for (int row = 1; row <= n; ++row) {
      if (row == p) continue;
      f = -a[row][p];
      for (int c = 1; c <= n + 1; ++c) a[row][c] = a[p][c] * f + a[row][c];
    }
  }

  SolveResult result;
  result.solved = true;
  // After the elimination, row i of column 9 is c_i.
  for (int i = 1; i <= n; ++i) result.coefficients[i] = a[i][9];
  return result;
}

}  // namespace pathvane

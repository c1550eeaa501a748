/*
 * Checks the eight-coefficient plane mapping that solve_calibration fits from four marked points,
 * between screen twips and course metres: an identity set of marks, a worked gate example, a round
 * trip on a tower-like view, and the cases where no mapping exists. The expected numbers fit x =
 * (c1 + c2·sx + c3·sy) / w and y = (c6 + c7·sx + c8·sy) / w, with w = c4·sx + c5·sy + 1.
 * Coefficient 0 is never checked.
 */
#include "core/projective.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pathvane {
namespace {

// Marks are numbered from 1: slot 0 stays a default CalibrationPoint, so the four given points
// land in slots 1 to 4.
std::array<CalibrationPoint, 5> points(std::array<CalibrationPoint, 4> p) {
  return {CalibrationPoint{}, p[0], p[1], p[2], p[3]};
}

TEST(Projective, IdentityCalibration) {
  // Each mark's screen point equals its course point, so the solved mapping must be x = sx and y =
  // sy, with only c2 and c8 equal to 1 and w held at 1.
  const SolveResult r = solve_calibration(points({{{10, 20, 10, 20},
                                                   {300, 40, 300, 40},
                                                   {50, 400, 50, 400},
                                                   {500, 600, 500, 600}}}));
  ASSERT_TRUE(r.solved);
  const double expected[9] = {0, 0, 1, 0, 0, 0, 0, 0, 1};
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(r.coefficients[i], expected[i], 1e-12) << "c" << i;
  const auto course = screen_to_course(r.coefficients, 1234, 567);
  ASSERT_TRUE(course);
  EXPECT_NEAR(course->x, 1234, 1e-9);
  EXPECT_NEAR(course->y, 567, 1e-9);
}

TEST(Projective, GateExampleSolvesAndMaps) {
  // Points 1..4: upper right, lower right, upper left, lower left.
  const SolveResult r = solve_calibration(points({{{6000, 2000, 2.5, 259},
                                                   {9000, 6000, 2.5, 0},
                                                   {4000, 2000, 0, 259},
                                                   {1000, 6000, 0, 0}}}));
  ASSERT_TRUE(r.solved);
  // The first mark checks out: at (6000, 2000), w = -0.0015 × 2000 + 1 = -2, x = (13.75 - 15 -
  // 3.75) / -2 = 2.5 and y = (-777 + 259) / -2 = 259.
  const double expected[9] = {0, 13.75, -0.0025, -0.001875, 0, -0.0015, -777, 0, 0.1295};
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(r.coefficients[i], expected[i], 1e-12) << "c" << i;
  // Traced at (5000, 4000): w = -6 + 1 = -5, x = (13.75 - 12.5 - 7.5) / -5 = 1.25 and y = (-777 +
  // 518) / -5 = 51.8, which gives the values and the denominator checked below.
  const auto course = screen_to_course(r.coefficients, 5000, 4000);
  ASSERT_TRUE(course);
  EXPECT_NEAR(course->x, 1.25, 1e-12);
  EXPECT_NEAR(course->y, 51.8, 1e-12);
  EXPECT_NEAR(course->denominator, -5, 1e-12);
}

TEST(Projective, RoundTripsOnARealisticCamera) {
  // A camera behind the near gate: the far buoys close together high in the picture.
  const SolveResult r = solve_calibration(points({{{6150, 2400, 2.5, 0},
                                                   {9450, 7600, 2.5, -259},
                                                   {5850, 2400, 0, 0},
                                                   {2550, 7600, 0, -259}}}));
  ASSERT_TRUE(r.solved);
  // 9 columns by 8 rows give 72 screen points, all below the far gate's row at sy 2400; each must
  // map to the course and back within 1e-9 twips.
  for (double sx = 0; sx <= 12000; sx += 1500) {
    for (double sy = 2700; sy <= 9000; sy += 900) {
      const auto course = screen_to_course(r.coefficients, sx, sy);
      ASSERT_TRUE(course);
      const auto back = course_to_screen(r.coefficients, course->x, course->y);
      ASSERT_TRUE(back);
      EXPECT_NEAR(back->x, sx, 1e-9);
      EXPECT_NEAR(back->y, sy, 1e-9);
    }
  }
  // The four marks must land exactly on their surveyed course points, so the fit passes through
  // them and does not just approximate them.
  const double pts[4][4] = {{6150, 2400, 2.5, 0}, {9450, 7600, 2.5, -259}, {5850, 2400, 0, 0},
                            {2550, 7600, 0, -259}};
  for (const auto& p : pts) {
    const auto course = screen_to_course(r.coefficients, p[0], p[1]);
    ASSERT_TRUE(course);
    EXPECT_NEAR(course->x, p[2], 1e-9);
    EXPECT_NEAR(course->y, p[3], 1e-9);
  }
}

TEST(Projective, TwoBuoysAtOneSpotHaveNoUniqueSolution) {
  // Marks 1 and 2 share the screen point (6000, 2000) but differ on the course, so no plane
  // mapping can take both, and the solver must report failure.
  const SolveResult r = solve_calibration(points({{{6000, 2000, 2.5, 259},
                                                   {6000, 2000, 2.5, 0},
                                                   {4000, 2000, 0, 259},
                                                   {1000, 6000, 0, 0}}}));
  EXPECT_FALSE(r.solved);
  // Four default points do not solve either.
  EXPECT_FALSE(solve_calibration(points({})).solved);
}

TEST(Projective, PointsWithoutImageGiveNothing) {
  Coefficients c;  // all zero: course_to_screen divides by zero everywhere
  EXPECT_FALSE(course_to_screen(c, 1.25, -27).has_value());
  Coefficients horizon;
  horizon[2] = 1;
  horizon[8] = 1;
  horizon[5] = -0.001;  // w = 0 on the line sy = 1000
  // With c5 = -0.001, w is exactly 0 at sy 1000; at sy 999 it is 0.001, small but nonzero, so only
  // the line itself is refused.
  EXPECT_FALSE(screen_to_course(horizon, 500, 1000).has_value());
  EXPECT_TRUE(screen_to_course(horizon, 500, 999).has_value());
}

TEST(Projective, AnEmptyGridMapsNothingEitherWay) {
  // A grid that was never filled: every coefficient 0. Without the check screen_to_course
  // would put every screen point at course (0, 0).
  Coefficients empty;
  EXPECT_FALSE(is_mapping(empty));
  EXPECT_FALSE(screen_to_course(empty, 5000, 4000).has_value());
  EXPECT_FALSE(course_to_screen(empty, 1.25, -27).has_value());
  const SolveResult r = solve_calibration(points({{{6000, 2000, 2.5, 259},
                                                   {9000, 6000, 2.5, 0},
                                                   {4000, 2000, 0, 259},
                                                   {1000, 6000, 0, 0}}}));
  // A solved set of marks passes the same check, so is_mapping refuses only the unfilled grid, not
  // real mappings.
  EXPECT_TRUE(is_mapping(r.coefficients));
}

}  // namespace
}  // namespace pathvane

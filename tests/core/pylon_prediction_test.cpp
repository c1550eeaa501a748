// The pylon's predicted place: the boat carried on along the course at the speed of the last
// two placements, through the calibration, and the mapping's scale across there.
#include <gtest/gtest.h>

#include "core/pylon_prediction.h"

namespace pathvane {
namespace {

// A calibration where screen twips are 1000 + 100 x across and 2000 + 50 y down.
Coefficients plain_mapping() {
  std::array<CalibrationPoint, 5> points{};
  const double survey[5][2] = {{0, 0}, {3, 40}, {3, 0}, {-1, 40}, {-1, 0}};
  for (int k = 1; k <= 4; ++k) {
    points[k] = {1000 + 100 * survey[k][0], 2000 + 50 * survey[k][1], survey[k][0], survey[k][1]};
  }
  const SolveResult solved = solve_calibration(points);
  EXPECT_TRUE(solved.solved);
  return solved.coefficients;
}

TEST(PylonPrediction, CarriesTheBoatOnAtItsSpeedAlongTheCourse) {
  const Coefficients c = plain_mapping();
  // Course (1, 10) at frame 10, (1.2, 14) at frame 12: 0.1 m across and 2 m along a frame.
  const std::vector<PlacedLine> placed{{10, 1100, 2500}, {12, 1120, 2700}};
  const auto p = predict_pylon(c, placed, 15);
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->screen_x, 1150, 1e-6);
  EXPECT_NEAR(p->screen_y, 3000, 1e-6);
  EXPECT_NEAR(p->twips_per_metre, 100, 1e-6);
}

TEST(PylonPrediction, OnePlacementStaysAndNothingWithoutAMappingOrPlacement) {
  const Coefficients c = plain_mapping();
  const auto p = predict_pylon(c, {{3, 1100, 2500}}, 9);
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->screen_x, 1100, 1e-6);
  EXPECT_NEAR(p->screen_y, 2500, 1e-6);
  EXPECT_FALSE(predict_pylon(Coefficients{}, {{3, 1100, 2500}}, 9).has_value());
  EXPECT_FALSE(predict_pylon(c, {}, 9).has_value());
}

TEST(PylonPrediction, AfterAGapTheBoatHoldsItsLineAcrossButKeepsItsSpeedAlong) {
  const Coefficients c = plain_mapping();
  // 0.1 m across and 1 m along a frame at frames 10 and 11; asked 60 frames on, the sideways
  // speed of one moment is carried only kSidewaysSteps frames, the speed along all the way.
  const std::vector<PlacedLine> placed{{10, 1100, 2500}, {11, 1110, 2550}};
  const auto p = predict_pylon(c, placed, 71);
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->screen_x, 1110 + 10 * kSidewaysSteps, 1e-6);
  EXPECT_NEAR(p->screen_y, 2550 + 50 * 60, 1e-6);
}

}  // namespace
}  // namespace pathvane

// The pylon's predicted place on a camera whose lens bends the picture: taken through the
// calibration's own lens and mapping, the prediction is where the camera shows the boat,
// and the pylon's size there is the camera's; the plane mapping of the marks alone (the
// lens left out) puts it elsewhere and sizes it wrongly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/calibration.h"
#include "core/pylon_prediction.h"

namespace pathvane {
namespace {

// A tower's view of the course in twips of the capture, through a barrel lens of strength k.
Calibration lensed_tower(double k) {
  Calibration c;
  // Survey values: the gates 259 m apart, the buoys 4.5 m apart across.
  c.points[1] = {6500, 1200, 3.5, 259};  // upper right
  c.points[2] = {11500, 8200, 3.5, 0};   // lower right
  c.points[3] = {5600, 1200, -1, 259};   // upper left
  c.points[4] = {500, 8200, -1, 0};      // lower left
  const SolveResult solved = solve_calibration(c.points);
  EXPECT_TRUE(solved.solved);
  c.coefficients = solved.coefficients;
  const PictureFrame frame = PictureFrame::of_capture_twips();
  SetupLens lens;
  lens.state = SetupLens::State::Corrected;
  lens.k = k;
  lens.centre_x = frame.centre_x;
  lens.centre_y = frame.centre_y;
  lens.unit_x = frame.unit_x;
  lens.unit_y = frame.unit_y;
  EXPECT_TRUE(c.set_lens(lens));
  c.complete = true;
  return c;
}

struct Case {
  double k;
  double along;  // where the boat is at the last placement, metres from the near gate
};

class LensedPrediction : public ::testing::TestWithParam<Case> {};

TEST_P(LensedPrediction, IsWhereTheCameraShowsTheBoatAndAsLargeAsItShowsIt) {
  const Case c = GetParam();
  const Calibration calibration = lensed_tower(c.k);
  // The boat 0.5 m along the course a frame and drifting 2 cm across; placed exactly on
  // frames 20 and 22, looked for on frame 26.
  auto boat = [&](int f) { return std::pair{1.25 + 0.02 * (f - 22), c.along + 0.5 * (f - 22)}; };
  std::vector<PlacedLine> placed;
  for (int f : {20, 22}) {
    const auto [x, y] = boat(f);
    const auto seen = calibration.course_to_picture(x, y);
    ASSERT_TRUE(seen.has_value());
    placed.push_back({f, seen->x, seen->y});
  }
  const auto [tx, ty] = boat(26);
  const auto truth = calibration.course_to_picture(tx, ty);
  const auto left = calibration.course_to_picture(tx - 0.5, ty);
  const auto right = calibration.course_to_picture(tx + 0.5, ty);
  ASSERT_TRUE(truth && left && right);
  const double true_scale = std::hypot(right->x - left->x, right->y - left->y);

  const auto through_calibration = predict_pylon(calibration, placed, 26);
  ASSERT_TRUE(through_calibration.has_value());
  EXPECT_NEAR(through_calibration->screen_x, truth->x, 1e-6);
  EXPECT_NEAR(through_calibration->screen_y, truth->y, 1e-6);
  EXPECT_NEAR(through_calibration->twips_per_metre / true_scale, 1.0, 1e-9);

  // The marks' plane mapping alone: the pylon sized off by more than the tracker's
  // allowance for a change of scale (3 %).
  const auto plain = predict_pylon(calibration.coefficients, placed, 26);
  ASSERT_TRUE(plain.has_value());
  const double scale_off = std::fabs(plain->twips_per_metre / true_scale - 1.0);
  std::printf("k %.2f at %.0f m: the plane mapping alone is %.3f twips off and sizes the "
              "pylon %.1f %% off\n",
              c.k, c.along, std::hypot(plain->screen_x - truth->x, plain->screen_y - truth->y),
              100 * scale_off);
  EXPECT_GT(scale_off, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Lenses, LensedPrediction,
                         ::testing::Values(Case{-0.15, 20}, Case{-0.15, 130}, Case{-0.1, 60},
                                           Case{0.1, 60}));

}  // namespace
}  // namespace pathvane

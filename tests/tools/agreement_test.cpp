// The renderer's truth is worked out on its own; here it must agree with the program's
// measurement plan and report for a perfect measurement of the rendered pass.
#include <gtest/gtest.h>

#include <cmath>

#include "core/run_state.h"
#include "render_pass/pass.h"
#include "core/report.h"
#include "core/measurement_plan.h"

namespace pathvane::render {
namespace {

TEST(TruthAgreesWithTheProgram, PlanAndVerdict) {
  struct Case {
    const char* what;
    Direction direction;
    std::size_t line;
    std::vector<LateralPath::Knot> path;  // empty: the default path
    double speed_kmh;
  };
  const std::vector<Case> cases{
      {"default pass", Direction::toward, 5, {}, 58.0},
      {"default path going away", Direction::away, 5, {}, 58.0},
      {"18.25, a wandering path",
       Direction::toward,
       0,
       {{0, 0}, {40, 0.3}, {90, -0.25}, {180, 0.1}, {259, 0}},
       55.0},
      {"9.25 going away, steady offset", Direction::away, 9, {{0, -0.22}}, 57.3},
  };
  for (const Case& c : cases) {
    PassOptions o;
    o.direction = c.direction;
    o.line = kLineLengths[c.line];
    o.path = c.path;
    o.speed_kmh = c.speed_kmh;
    const Pass pass(o);
    const auto truth = buoy_truth(pass);
    const double n = pass.end_frame() - pass.start_frame() + 1;
    const auto windows = buoy_windows(o.line.reach, n, pass.start_frame());

    BuoySamples samples;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(windows[i].first_frame, truth[i].first_frame) << c.what << " buoy " << i + 1;
      EXPECT_EQ(windows[i].last_frame, truth[i].last_frame) << c.what << " buoy " << i + 1;
      for (int f = truth[i].first_frame; f <= truth[i].last_frame; ++f) {
        // What the operator reads off the boat in frame f.
        samples.add(i + 1, pass.boat(f).centre.x - kReferenceX, std::abs(pass.boat(f).centre.y));
      }
    }
    const auto verdict = evaluate_buoys(samples, c.direction == Direction::toward);
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(verdict[i].has_sample) << c.what;
      EXPECT_EQ(verdict[i].deviation_mm, std::llround(truth[i].deviation * 1000))
          << c.what << " buoy " << i + 1;
      EXPECT_EQ(verdict[i].cumulative_mm, std::llround(truth[i].cumulative * 1000))
          << c.what << " buoy " << i + 1;
      EXPECT_EQ(verdict[i].buoy_warning, truth[i].buoy_warning) << c.what << " buoy " << i + 1;
      EXPECT_EQ(verdict[i].cumulative_warning, truth[i].cumulative_warning)
          << c.what << " buoy " << i + 1;
    }
  }
}

}  // namespace
}  // namespace pathvane::render

/*
 * Checks the render tool's course geometry and pass truth against known numbers. The Course tests
 * pin the buoy positions, the line-length table shared with the start screen, the boat's lead and
 * the shape of lateral paths. The Truth tests build passes, many through timed so frame counts
 * come out exact, and check the start and end frames, the frames planned for each buoy, signed
 * deviations and warnings, and the skier's distance from the boat.
 */
#include "render_pass/course.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/pass_details.h"
#include "render_pass/pass.h"

namespace pathvane::render {
namespace {

TEST(Course, SkierBuoysAlternateFromThePositiveSide) {
  const auto toward = skier_buoys(Direction::toward);
  const auto away = skier_buoys(Direction::away);
  // Buoys at x 12.75 and -10.25 are each 11.5 m from the centre line at x 1.25, and they are
  // spaced every 41 m from y -27 to -232.
  const double expected_x[6] = {12.75, -10.25, 12.75, -10.25, 12.75, -10.25};
  const double expected_y[6] = {-27, -68, -109, -150, -191, -232};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(toward[i].x, expected_x[i]) << i;
    EXPECT_DOUBLE_EQ(toward[i].y, expected_y[i]) << i;
    // Going away the skier meets the same buoys in the opposite order.
    EXPECT_DOUBLE_EQ(away[i].x, expected_x[5 - i]) << i;
    EXPECT_DOUBLE_EQ(away[i].y, expected_y[5 - i]) << i;
  }
  // Only some gate coordinates are pinned: gates[1] at (2.5, 0), gates[2] at y -259 and gates[4]
  // at x 0; y 0 and -259 are the ends of the 259 m that timed uses as the course.
  const auto gates = gate_buoys();
  EXPECT_DOUBLE_EQ(gates[1].x, 2.5);
  EXPECT_DOUBLE_EQ(gates[1].y, 0);
  EXPECT_DOUBLE_EQ(gates[2].y, -259);
  EXPECT_DOUBLE_EQ(gates[4].x, 0);
  EXPECT_EQ(guide_buoys().size(), 12u);
}

TEST(Course, LineLengthsMatchTheStartScreen) {
  // The render tool's table is a separate constant, so its captions and reaches must match the
  // start screen's options index by index.
  ASSERT_EQ(kLineLengths.size(), pathvane::kLineLengthOptions.size());
  for (std::size_t i = 0; i < kLineLengths.size(); ++i) {
    EXPECT_STREQ(kLineLengths[i].caption, pathvane::kLineLengthOptions[i].caption);
    EXPECT_EQ(kLineLengths[i].reach, pathvane::kLineLengthOptions[i].effective_length);
  }
  EXPECT_EQ(find_line_length("16")->reach, 16.0);
  // A reach need not equal its caption: "11.25" has reach 12.5. Lookups match the whole caption,
  // so "11", "11.25m" and "" find nothing.
  EXPECT_EQ(find_line_length("11.25")->reach, 12.5);
  EXPECT_FALSE(find_line_length("11"));
  EXPECT_FALSE(find_line_length("11.25m"));
  EXPECT_FALSE(find_line_length(""));
  // The lead of the boat over the skier at a buoy.
  const double leads[10] = {14.1708, 11.1243, 8.4150, 6.0622, 5.5057,
                            4.8990,  4.2205,  3.4278, 2.4109, 1.8635};
  for (std::size_t i = 0; i < 10; ++i) {
    // The expected leads fall as the table goes down, from 14.1708 m at index 0 to 1.8635 m at
    // index 9, and must hold to within 5e-5 m.
    EXPECT_NEAR(boat_lead(kLineLengths[i].reach), leads[i], 5e-5) << kLineLengths[i].caption;
  }
}

TEST(Course, LateralPathRunsThroughItsKnotsWithoutOvershoot) {
  // Knots are (distance, offset) pairs; the equal offsets at 20 and 26 make a flat stretch that
  // must be held exactly.
  const LateralPath path({{0, 0}, {20, 0.3}, {26, 0.3}, {60, -0.2}, {70, 0.1}});
  // Outside the knots the offset holds the end value, so -50 gives 0 and 500 gives 0.1.
  EXPECT_DOUBLE_EQ(path.offset(-50), 0);
  EXPECT_DOUBLE_EQ(path.offset(20), 0.3);
  EXPECT_DOUBLE_EQ(path.offset(60), -0.2);
  EXPECT_DOUBLE_EQ(path.offset(500), 0.1);
  for (double d = 20; d <= 26; d += 0.25) EXPECT_NEAR(path.offset(d), 0.3, 1e-12) << d;
  double previous = path.offset(0);
  // Between 0 and 20 the path may never fall back or pass 0.3, so a spline that overshoots the
  // flat part fails here.
  for (double d = 0.1; d <= 20; d += 0.1) {
    const double now = path.offset(d);
    EXPECT_GE(now, previous - 1e-12) << d;  // rises steadily to the flat part
    EXPECT_LE(now, 0.3 + 1e-12) << d;
    previous = now;
  }
  for (double d = 26; d <= 60; d += 0.1) {
    EXPECT_LE(path.offset(d), 0.3 + 1e-12) << d;
    EXPECT_GE(path.offset(d), -0.2 - 1e-12) << d;
  }
  // The slope is the derivative of the offset.
  for (double d : {5.0, 33.3, 64.0}) {
    // A central difference with step 1e-5 stands in for the derivative, and slope must agree with
    // it to within 1e-6.
    const double numeric = (path.offset(d + 1e-5) - path.offset(d - 1e-5)) / 2e-5;
    EXPECT_NEAR(path.slope(d), numeric, 1e-6) << d;
  }
}

PassOptions timed(double reach_index, int lead_in, int frames_over_course) {
  PassOptions o;
  // reach_index is truncated to pick a row of kLineLengths, and lead_in becomes the start frame.
  o.line = kLineLengths[static_cast<std::size_t>(reach_index)];
  o.lead_in = lead_in;
  // The boat covers the course in exactly frames_over_course frames.
  o.speed_kmh = 259.0 / frames_over_course * o.fps * 3.6;
  return o;
}

TEST(Truth, PlanFramesFollowTheConstantSpeedPlan) {
  // Line 18.25, start frame 1000, 480 frames from start to end frame.
  const Pass pass(timed(0, 1000, 479));
  EXPECT_EQ(pass.start_frame(), 1000);
  EXPECT_EQ(pass.end_frame(), 1479);
  const auto truth = buoy_truth(pass);
  // First frames step by 76, close to 41 m at 259/479 m per frame, which is about 75.8 frames.
  const int first[6] = {1068, 1144, 1220, 1296, 1372, 1448};
  const int last[6] = {1076, 1152, 1228, 1304, 1380, 1456};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(truth[i].first_frame, first[i]) << "buoy " << i + 1;
    EXPECT_EQ(truth[i].last_frame, last[i]) << "buoy " << i + 1;
    EXPECT_NEAR(truth[i].window_end - truth[i].window_start, 4.0, 1e-12);
  }
  // 37.1708 is buoy 1's 27 m plus the 14.1708 m lead of index 0, less the 4 m window.
  EXPECT_NEAR(truth[0].window_start, 37.1708, 1e-4);
}

TEST(Truth, DefaultPassWarnsAtBuoysThreeAndFive) {
  const Pass pass{PassOptions{}};
  const auto truth = buoy_truth(pass);
  // Each cumulative value is the running sum of deviations: 0.03, then 0.03 + 0.02 = 0.05, then
  // 0.30, and so on to 0.36. Only 0.25 and 0.26 warn; -0.15 does not, and no sum up to 0.41 warns.
  const double deviation[6] = {0.03, 0.02, 0.25, -0.15, 0.26, -0.05};
  const double cumulative[6] = {0.03, 0.05, 0.30, 0.15, 0.41, 0.36};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(truth[i].deviation, deviation[i], 1e-12) << "buoy " << i + 1;
    EXPECT_NEAR(truth[i].cumulative, cumulative[i], 1e-12) << "buoy " << i + 1;
    EXPECT_NEAR(truth[i].window_mean, truth[i].frames_mean, 1e-12) << "flat through the window";
    EXPECT_EQ(truth[i].buoy_warning, i == 2 || i == 4) << "buoy " << i + 1;
    EXPECT_FALSE(truth[i].cumulative_warning) << "buoy " << i + 1;
  }
}

TEST(Truth, DeviationIsSignedTowardsEachBuoy) {
  // The boat holds 10 cm to the side of positive x all the way.
  for (Direction dir : {Direction::toward, Direction::away}) {
    PassOptions o;
    o.direction = dir;
    // A single knot gives a constant offset, so with the centre line at x 1.25 a buoy at 12.75
    // sees +0.1 and one at -10.25 sees -0.1.
    o.path = {{0, 0.1}};
    const auto truth = buoy_truth(Pass(o));
    for (int i = 0; i < 6; ++i) {
      const bool buoy_on_positive_side = truth[i].position.x > 1.25;
      EXPECT_DOUBLE_EQ(truth[i].frames_mean, 0.1);
      EXPECT_DOUBLE_EQ(truth[i].deviation, buoy_on_positive_side ? 0.1 : -0.1)
          << (dir == Direction::toward ? "toward" : "away") << " buoy " << i + 1;
    }
  }
  // Going away, buoy 1 is the one nearest the camera.
  PassOptions away;
  away.direction = Direction::away;
  EXPECT_DOUBLE_EQ(buoy_truth(Pass(away))[0].position.y, -232);
}

TEST(Truth, BoatCrossesTheGatesAtTheStartAndEndFrames) {
  for (Direction dir : {Direction::toward, Direction::away}) {
    PassOptions o;
    o.direction = dir;
    const Pass pass(o);
    // Going toward, the entrance is at y 0; going away, it is at -259. The end frame lands within
    // half a frame's travel of 259 m past it.
    const double entrance = dir == Direction::toward ? 0.0 : -259.0;
    EXPECT_NEAR(pass.boat(pass.start_frame()).centre.y, entrance, 1e-12);
    EXPECT_NEAR(std::abs(pass.boat(pass.end_frame()).centre.y - entrance), 259.0,
                pass.metres_per_frame() / 2);
    // frame_count covers frames 0 through end_frame and then lead_out more.
    EXPECT_EQ(pass.frame_count(), pass.end_frame() + 1 + o.lead_out);
  }
}

TEST(Truth, SkierHangsOnTheRopeAtItsLength) {
  const Pass pass{PassOptions{}};
  for (int f = 0; f < pass.frame_count(); f += 7) {
    const BoatState b = pass.boat(f);
    const SkierState s = pass.skier(f);
    // Every seventh frame is checked, and only the distance in the course plane, from x and y, is
    // measured.
    EXPECT_NEAR(std::hypot(b.centre.x - s.position.x, b.centre.y - s.position.y), 12.5, 1e-6) << f;
  }
  // When the boat leads by the plan's distance, the skier is level with the buoy.
  const Pass exact(timed(5, 45, 480));
  const auto buoys = skier_buoys(Direction::toward);
  for (int i = 0; i < 6; ++i) {
    // Find the frame where the skier is nearest the buoy's course y.
    double best = 1e9;
    double x_there = 0;
    for (int f = 0; f < exact.frame_count(); ++f) {
      const SkierState s = exact.skier(f);
      if (std::abs(s.position.y - buoys[i].y) < best) {
        best = std::abs(s.position.y - buoys[i].y);
        x_there = s.position.x;
      }
    }
    // The skier's x at the frame whose y comes closest to the buoy must be within 0.05 m of the
    // buoy's x.
    EXPECT_NEAR(x_there, buoys[i].x, 0.05) << "buoy " << i + 1;
  }
}

}  // namespace
}  // namespace pathvane::render

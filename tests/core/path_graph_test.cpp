#include "core/path_graph.h"

#include <gtest/gtest.h>

#include <limits>

namespace pathvane {
namespace {

TEST(PathGraphTest, ScalesPlaceTheKnownPoints) {
  const struct {
    double deviation, position, x, y;
  } cases[] = {
      {0.2, 68, 7200, 1830},      // left edge of the box at the second buoy line
      {-0.1, 0, 8100, 300},       // right dotted line, top
      {0.1, 150, 7500, 3675},     // left dotted line at the fourth buoy line
      {-0.2, 259, 8400, 6127.5},  // end of the course, just above the bottom line
      {0, 26.7, 7800, 900.75},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(graph_x(c.deviation), c.x) << c.deviation;
    EXPECT_DOUBLE_EQ(graph_y(c.position), c.y) << c.position;
  }
}

TEST(PathGraphTest, PathStartsAtThePenAndVisitsSamplesBuoyByBuoy) {
  BuoySamples samples;
  // Stored out of buoy order: the path still goes buoy 1 to 6, each in recorded order.
  samples.add(3, 0.0, 109);
  samples.add(1, 0.2, 27);
  samples.add(1, 0.1, 25);
  samples.add(6, -0.1, 232);
  const std::vector<TwipPoint> toward = path_points(samples, true);
  const std::vector<TwipPoint> expected_toward{
      {7800, 300}, {7200, 907.5}, {7500, 862.5}, {7800, 2752.5}, {8100, 5520}};
  EXPECT_EQ(toward, expected_toward);
  const std::vector<TwipPoint> away = path_points(samples, false);
  ASSERT_EQ(away.size(), expected_toward.size());
  EXPECT_EQ(away.front(), (TwipPoint{7800, 6135}));
  EXPECT_EQ(away[1], expected_toward[1]);
}

TEST(PathGraphTest, NoSamplesLeavesOnlyThePenStart) {
  EXPECT_EQ(path_points(BuoySamples{}, false), (std::vector<TwipPoint>{{7800, 6135}}));
}

TEST(PathGraphTest, UnusableSamplesAreLeftOutAndFarOnesBounded) {
  BuoySamples samples;
  samples.add(1, std::numeric_limits<double>::quiet_NaN(), 30);
  samples.add(1, 0.05, std::numeric_limits<double>::infinity());
  samples.add(2, 1e300, 70);
  samples.add(2, 0.0, 70);
  const std::vector<TwipPoint> points = path_points(samples, true);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1], (TwipPoint{-1e6, 1875}));
  EXPECT_EQ(points[2], (TwipPoint{7800, 1875}));
}

TEST(PathGraphTest, BuoyNumbersFollowTheDirection) {
  // Label3..Label8: toward the camera buoy 1 is at the top left (Label8).
  EXPECT_EQ(buoy_label_texts(true), (std::array<std::string, 6>{"6", "5", "4", "3", "2", "1"}));
  EXPECT_EQ(buoy_label_texts(false), (std::array<std::string, 6>{"1", "2", "3", "4", "5", "6"}));
}

// Buoy 2's mean 0.1 m (raw, course x - 1.25) at positions 66 and 70, uncertainty 0.0123 m
// printed as 0.02: the bar spans 0.08 to 0.12 m at y = 300 + 22.5 x 68 = 1830, that is
// x 7560 to 7440 around 7500, with ticks 60 twips either side of the bar.
TEST(PathGraphTest, ErrorBarsSpanEachMeanPlusAndMinusItsUncertainty) {
  BuoySamples samples;
  samples.add(2, 0.09, 66);
  samples.add(2, 0.11, 70);
  samples.add(4, -0.15, 150);
  samples.add(5, 0.02, 190);  // its uncertainty is not known: no bar
  PassUncertainty u;
  u.buoys[1].known = true;
  u.buoys[1].total = 0.0123;
  u.buoys[3].known = true;
  u.buoys[3].total = 0.1;
  u.buoys[0].known = true;  // known but without a sample: no bar
  u.buoys[0].total = 0.01;
  const std::vector<ErrorBar> bars = error_bars(samples, u);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].buoy, 2);
  EXPECT_EQ(bars[0].mean, (TwipPoint{7500, 1830}));
  EXPECT_DOUBLE_EQ(bars[0].left, 7440);
  EXPECT_DOUBLE_EQ(bars[0].right, 7560);
  EXPECT_EQ(bars[0].segments(), (std::vector<TwipSegment>{{{7440, 1830}, {7560, 1830}},
                                                          {{7440, 1770}, {7440, 1890}},
                                                          {{7560, 1770}, {7560, 1890}}}));
  // Buoy 4: -0.15 +/- 0.10 m, from 8250 - 300 to 8250 + 300, at 300 + 22.5 x 150.
  EXPECT_EQ(bars[1].buoy, 4);
  EXPECT_EQ(bars[1].mean, (TwipPoint{8250, 3675}));
  EXPECT_DOUBLE_EQ(bars[1].left, 7950);
  EXPECT_DOUBLE_EQ(bars[1].right, 8550);
}

TEST(PathGraphTest, ErrorBarOfTheReportsRoundedMean) {
  // Samples 0.0305 and 0.031: the report's mean is 0.031 m (31 mm), the bar's centre.
  BuoySamples samples;
  samples.add(1, 0.0305, 28);
  samples.add(1, 0.031, 28);
  PassUncertainty u;
  u.buoys[0].known = true;
  u.buoys[0].total = 0.02;
  const std::vector<ErrorBar> bars = error_bars(samples, u);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_DOUBLE_EQ(bars[0].mean.x, 7800 - 3000 * 0.031);
  EXPECT_DOUBLE_EQ(bars[0].left, 7800 - 3000 * 0.051);
  EXPECT_DOUBLE_EQ(bars[0].right, 7800 - 3000 * 0.011);
}

}  // namespace
}  // namespace pathvane

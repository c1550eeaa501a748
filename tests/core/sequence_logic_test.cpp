#include "core/sequence_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/text_file.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::file_bytes;
using testing::TempFolder;

TEST(DeviationText, RoundsToWholeCentimetresHalvesUp) {
  const struct {
    double course_x;
    const char* shown;
  } cases[] = {
      {1.25, "0"},   {1.3349, "0.08"}, {1.1651, "-0.08"}, {1.2551, "0.01"}, {1.2449, "-0.01"},
      {2.0, "0.75"}, {0.0, "-1.25"},   {1.249, "0"},      {-3.5, "-4.75"},  {1.3351, "0.09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deviation_text(c.course_x), c.shown) << c.course_x;
    // The value stored for a sample is the number shown, exactly as the text reads.
    EXPECT_EQ(stored_deviation(c.course_x), std::stod(c.shown)) << c.course_x;
  }
}

TEST(DistanceText, OneDecimalHalvesUp) {
  EXPECT_EQ(distance_text(37.171), "37.2");
  EXPECT_EQ(distance_text(37.15), "37.2");
  EXPECT_EQ(distance_text(37.14), "37.1");
  EXPECT_EQ(distance_text(0), "0");
}

TEST(Bands, EdgesAndGaps) {
  const struct {
    double p;
    int band;
  } cases[] = {{4.99, 0}, {5, 1},   {47, 1},     {47.5, 0}, {48, 2},  {88, 2},  {88.5, 0},
               {89, 3},   {129, 3}, {130, 4},    {170, 4},  {171, 5}, {211, 5}, {212, 6},
               {220, 6},  {252, 6}, {252.01, 0}, {259, 0},  {-30, 0}};
  for (const auto& c : cases) EXPECT_EQ(position_band(c.p), c.band) << c.p;
}

TEST(Bands, DirectionDecidesTheBuoy) {
  EXPECT_EQ(buoy_of_band(position_band(220), /*towards_camera=*/false), 1);
  EXPECT_EQ(buoy_of_band(position_band(220), /*towards_camera=*/true), 6);
  EXPECT_EQ(buoy_of_band(position_band(30), false), 6);
  EXPECT_EQ(buoy_of_band(position_band(100), false), 4);
  EXPECT_EQ(buoy_of_band(0, true), 0);
}

TEST(StoreSample, OutOfBandJoinsThePreviousBuoyOrStaysUnattributed) {
  MeasurementResults r;
  EXPECT_EQ(r.store_record_sample(1, 0.05, 47.5, true), 0);   // no buoy yet: kept, not attributed
  EXPECT_EQ(r.store_record_sample(2, 0.10, 30.0, true), 1);   // band 1
  EXPECT_EQ(r.store_record_sample(3, -0.02, 47.5, true), 1);  // joins buoy 1
  EXPECT_EQ(r.store_record_sample(4, 0.07, 60.0, true), 2);   // band 2
  EXPECT_DOUBLE_EQ(r.sample_deviation[1], 0.05);
  EXPECT_DOUBLE_EQ(r.sample_deviation[3], -0.02);
  EXPECT_EQ(r.unattributed, 1);
  ASSERT_EQ(r.buoys.count(1), 2);
  EXPECT_DOUBLE_EQ(r.buoys.deviation(1, 2), -0.02);
  EXPECT_DOUBLE_EQ(r.buoys.position(1, 2), 47.5);
  EXPECT_EQ(r.buoys.count(2), 1);
  EXPECT_EQ(r.current_buoy, 2);
  EXPECT_NE(completion_message(r).find("1 sample fell outside every buoy band"), std::string::npos);
}

TEST(StoreSample, GoingAwayFilesUnderTheMirroredBuoy) {
  MeasurementResults r;
  EXPECT_EQ(r.store_record_sample(1, 0.2, 220, false), 1);
  EXPECT_EQ(r.store_record_sample(2, 0.3, 220, true), 6);
  EXPECT_EQ(r.buoys.count(1), 1);
  EXPECT_EQ(r.buoys.count(6), 1);
  EXPECT_EQ(r.unattributed, 0);
  EXPECT_EQ(completion_message(r), "Measurement Complete - See Results on Results Screen");
}

TEST(StoreSample, AFullBuoyRefusesAndCounts) {
  MeasurementResults r;
  for (int k = 1; k <= kMaxSamplesPerBuoy + 2; ++k) {
    // Filed under buoy 1 until it is full; refused samples are filed under none.
    EXPECT_EQ(r.store_record_sample(k, 0.01 * k, 30, true), k <= kMaxSamplesPerBuoy ? 1 : 0) << k;
  }
  EXPECT_EQ(r.buoys.count(1), kMaxSamplesPerBuoy);
  EXPECT_EQ(r.overflow, 2);
  EXPECT_DOUBLE_EQ(r.sample_deviation[52], 0.52);
}

// A calibration whose far gate lies at survey y far_gate and whose near gate at near_gate.
Calibration survey_y(double far_gate, double near_gate) {
  Calibration c;
  c.points[1].survey_y = far_gate;   // upper right
  c.points[2].survey_y = near_gate;  // lower right
  c.points[3].survey_y = far_gate;   // upper left
  c.points[4].survey_y = near_gate;  // lower left
  return c;
}

TEST(GuideLine, StandardFrameFollowsTheBoatInBothDirections) {
  const double s = survey_y(0, -259).course_y_sign();
  EXPECT_EQ(s, -1.0);
  // Toward the camera the boat enters at the far gate (y = 0) and runs toward y = -259.
  EXPECT_DOUBLE_EQ(start_line_course_y(true, s), 0.0);
  EXPECT_DOUBLE_EQ(guide_line_course_y(true, s, 100), -100.0);
  // Going away it enters at the near gate (y = -259) and runs toward y = 0: after D metres
  // it stands at -259 + D, inside the course.
  EXPECT_DOUBLE_EQ(start_line_course_y(false, s), -259.0);
  for (double d : {0.0, 37.171, 130.0, 259.0}) {
    const double boat_y = -259.0 + d;
    EXPECT_DOUBLE_EQ(guide_line_course_y(false, s, d), boat_y) << d;
    EXPECT_GE(guide_line_course_y(false, s, d), -259.0);
    EXPECT_LE(guide_line_course_y(false, s, d), 0.0);
  }
  // The boat's depth maps back to the band of the buoy the skier is rounding: going away,
  // 41.2 m after entering is skier buoy 1.
  EXPECT_EQ(buoy_of_band(position_band(std::abs(guide_line_course_y(false, s, 41.2))), false), 1);
}

TEST(GuideLine, FrameWithThePositiveNearGate) {
  const double s = survey_y(0, 259).course_y_sign();
  EXPECT_EQ(s, 1.0);
  EXPECT_DOUBLE_EQ(guide_line_course_y(true, s, 100), 100.0);
  EXPECT_DOUBLE_EQ(start_line_course_y(false, s), 259.0);
  EXPECT_DOUBLE_EQ(guide_line_course_y(false, s, 100), 159.0);
}

TEST(FullPath, IntervalSixOverSixHundredFramesMeasuresOneHundred) {
  const auto frames = full_path_frames(1, 600, 6);
  ASSERT_EQ(frames.size(), 100u);
  EXPECT_EQ(frames.front(), 1);
  EXPECT_EQ(frames.back(), 595);
  Indexed<kMaxSamples> dev;
  for (int f : frames) dev.set(f, f == 1 ? -0.5 : 0.1);  // |.| sums to 0.5 + 99 * 0.1
  dev.set(7, 0.5);                                       // same size later: first one wins
  const PathSummary s = summarize_full_path(frames, dev);
  EXPECT_NEAR(s.mean_absolute, (0.5 + 0.5 + 98 * 0.1) / 100, 1e-12);
  EXPECT_DOUBLE_EQ(s.largest, 0.5);
  EXPECT_EQ(s.frame, 1);
  EXPECT_DOUBLE_EQ(full_path_distance(301, 1, 600), 300.0 * 259 / 600);
}

TEST(FullPath, AllZeroGivesFrameZero) {
  const auto frames = full_path_frames(10, 20, 3);
  EXPECT_EQ(frames, (std::vector<int>{10, 13, 16, 19}));
  const PathSummary s = summarize_full_path(frames, Indexed<kMaxSamples>{});
  EXPECT_EQ(s.frame, 0);
  EXPECT_EQ(s.largest, 0.0);
}

TEST(Listings, DeviationAndBoatPathFilesByteForByte) {
  TempFolder folder;
  BuoySamples buoys;
  buoys.add(1, 0.08, 37.5);
  buoys.add(1, -0.1, 38.25);
  buoys.add(4, 0, 150);
  ASSERT_TRUE(replace_lines(folder / "deviation.txt", deviation_listing(buoys)).ok);
  EXPECT_EQ(file_bytes(folder / "deviation.txt"),
            "Buoy 1 Sample 1 Deviation 0.08 Boat pos: 37.5\r\n"
            "Buoy 1 Sample 2 Deviation -0.1 Boat pos: 38.25\r\n"
            "Buoy 4 Sample 1 Deviation 0 Boat pos: 150\r\n");

  ASSERT_TRUE(append_lines(folder / "boatpath.txt", boatpath_lines({0.125, 0.31, 43})).ok);
  ASSERT_TRUE(append_lines(folder / "boatpath.txt", boatpath_lines({0, 0, 0})).ok);
  EXPECT_EQ(file_bytes(folder / "boatpath.txt"),
            "Boat Path Deviation\r\nMean Absolute Deviation: 0.125\r\n"
            "Max deviation of 0.31 at frame 43\r\n"
            "Boat Path Deviation\r\nMean Absolute Deviation: 0\r\n"
            "Max deviation of 0 at frame 0\r\n");
}

TEST(Refusals, PlanBoundsAreRefusedBeforeTheCycle) {
  RunState state;
  EXPECT_TRUE(record_plan_refusal(state).has_value());  // no plan at all

  // Six windows of 9 frames each, as a normal plan has.
  int k = 0;
  for (int b = 1; b <= 6; ++b) {
    for (int j = 0; j < 9; ++j) {
      ++k;
      state.sample_frame.set(k, 1000 + k);
      state.sample_distance.set(k, 27 + 41 * (b - 1) + 10 + 0.5 * j);
    }
  }
  state.sample_count = k;
  EXPECT_FALSE(record_plan_refusal(state).has_value());

  state.sample_count = 701;
  const auto too_long = record_plan_refusal(state);
  ASSERT_TRUE(too_long.has_value());
  EXPECT_NE(too_long->find("700"), std::string::npos);

  // 51 frames in the window of buoy 3.
  RunState crowded;
  for (int j = 1; j <= 51; ++j) {
    crowded.sample_frame.set(j, j);
    crowded.sample_distance.set(j, 110 + 0.05 * j);
  }
  crowded.sample_count = 51;
  const auto full = record_plan_refusal(crowded);
  ASSERT_TRUE(full.has_value());
  EXPECT_NE(full->find("buoy 3"), std::string::npos);
  EXPECT_NE(full->find("50"), std::string::npos);
}

TEST(Refusals, FullPathFrameNumbersOutsideTheArray) {
  EXPECT_FALSE(full_path_refusal(1, 700, 1).has_value());
  const auto high = full_path_refusal(650, 701, 1);
  ASSERT_TRUE(high.has_value());
  EXPECT_NE(high->find("700"), std::string::npos);
  // With interval 6 the last measured frame may stay under the limit.
  EXPECT_FALSE(full_path_refusal(100, 702, 6).has_value());
  EXPECT_TRUE(full_path_refusal(0, 100, 1).has_value());
  EXPECT_TRUE(full_path_refusal(100, 50, 1).has_value());
}

// The refusal is worked out from the two frame numbers, whatever they are, and names
// them as they stand; nothing is built first.
TEST(Refusals, FullPathHugeOrNonsenseFramesAreRefusedAtOnce) {
  const struct {
    double start, end;
    int interval;
    const char* named;  // text the refusal holds
  } cases[] = {
      {1, 2000000000, 1, "to frame 2000000000."},
      {1, 1e300, 1, "to frame 1E+300."},
      {-2000000000, 100, 1, "from frame -2000000000 "},
      {1, 703, 6, "1 to 700 only"},  // the last frame measured would be 703
      {1, std::numeric_limits<double>::infinity(), 1, "no frames"},
      {std::nan(""), 10, 1, "no frames"},
      {1, 100, 0, "no frames"},
  };
  for (const auto& k : cases) {
    const auto refusal = full_path_refusal(k.start, k.end, k.interval);
    ASSERT_TRUE(refusal.has_value()) << k.start << " " << k.end;
    EXPECT_NE(refusal->find(k.named), std::string::npos) << *refusal;
  }
  EXPECT_FALSE(full_path_refusal(1, 702, 6).has_value());  // the last frame measured is 697
}

}  // namespace
}  // namespace pathvane

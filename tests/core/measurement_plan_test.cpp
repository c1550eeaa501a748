/*
 * Checks the measurement plan. It covers how far the boat runs ahead of the skier for a line
 * reach, which frames fall in each of the six buoy windows for a pass of a given length and start
 * frame, and the course distance given to each sampled frame. It also checks the fixed-width
 * listing of those samples and the refusal of passes or inputs that the run state's bounds cannot
 * hold. The later tests go through plan_measurement, which copies an accepted plan into a RunState
 * and writes the steps file, and check that a refused plan leaves both as they were.
 */
#include "core/measurement_plan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/run_state.h"
#include "core/pass_details.h"
#include "core/text_file.h"
#include "support/temp_folder.h"

namespace pathvane::testing {
namespace {

// Each distance is the remaining side of a right triangle whose hypotenuse is the reach and whose
// other side is 11.5. A reach of 18.25 gives sqrt(333.0625 - 132.25) = sqrt(200.8125), about
// 14.1708.
TEST(MeasurementPlan, BoatSkierDistanceForEveryLineLengthOption) {
  // Reach stored for each line-length option, and the distance it gives.
  const double expected[] = {14.1708, 11.1243, 8.4150, 6.0622, 5.5057,
                             4.8990,  4.2205,  3.4278, 2.4109, 1.8635};
  for (std::size_t i = 0; i < kLineLengthOptions.size(); ++i) {
    const double reach = kLineLengthOptions[i].effective_length;
    const double d = boat_skier_distance(reach);
    EXPECT_NEAR(d, expected[i], 0.00005) << kLineLengthOptions[i].caption;
    EXPECT_NEAR(d, std::sqrt(reach * reach - 11.5 * 11.5), 1e-9);
  }
}

// With 480 frames over the 259 m course, a buoy spacing of 41 m is about 41 × 480 / 259 ≈ 76
// frames, the step seen between the windows' first frames; each window holds nine frames.
TEST(MeasurementPlan, LongestLineOverFourHundredEightyFrames) {
  const PlanResult plan = make_plan(18.25, 480, 1000);
  ASSERT_TRUE(plan.accepted) << plan.refusal;
  const double first[] = {1068, 1144, 1220, 1296, 1372, 1448};
  const double last[] = {1076, 1152, 1228, 1304, 1380, 1456};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(plan.windows[i].first_frame, first[i]) << "buoy " << i + 1;
    EXPECT_EQ(plan.windows[i].last_frame, last[i]) << "buoy " << i + 1;
  }
  // Six windows of nine frames each.
  ASSERT_EQ(plan.samples.size(), 54u);
  // Samples run across the buoys: each window's frames in order, one after the other.
  std::size_t k = 0;
  for (int i = 0; i < 6; ++i) {
    for (double f = first[i]; f <= last[i]; ++f, ++k) {
      ASSERT_LT(k, plan.samples.size());
      EXPECT_EQ(plan.samples[k].frame, f);
    }
  }
  // Nine frames spread over a window's 4 m put 0.5 m between neighbouring samples: 37.171, 37.671,
  // 38.171.
  EXPECT_NEAR(plan.samples[0].distance, 37.171, 0.0005);
  EXPECT_NEAR(plan.samples[1].distance, 37.671, 0.0005);
  EXPECT_NEAR(plan.samples[2].distance, 38.171, 0.0005);
  // Each window's distances rise from A - 4 to A, A the boat position at the buoy.
  for (int i = 0; i < 6; ++i) {
    // Buoy i + 1 lies 27 + 41 i metres along the course; the boat position at that buoy is the
    // boat-skier distance further on.
    const double a = 27 + 41 * i + boat_skier_distance(18.25);
    EXPECT_DOUBLE_EQ(plan.samples[9 * i].distance, a - 4);
    EXPECT_DOUBLE_EQ(plan.samples[9 * i + 8].distance, a);
  }
}

// At 102 frames a 4 m window spans only about 4 × 102 / 259 ≈ 1.6 frames, yet every option and
// every start must still give each window two frames.
TEST(MeasurementPlan, ShortestValidPassGivesEveryBuoyAtLeastTwoFrames) {
  for (const LineLengthOption& option : kLineLengthOptions) {
    for (double start : {0.0, 1.0, 37.0, 1000.0, 12345.0}) {
      const PlanResult plan = make_plan(option.effective_length, 102, start);
      ASSERT_TRUE(plan.accepted) << option.caption;
      for (const BuoyWindow& w : plan.windows) {
        EXPECT_GE(w.last_frame - w.first_frame, 1) << option.caption << " start " << start;
      }
      for (const PlannedSample& s : plan.samples) {
        EXPECT_TRUE(std::isfinite(s.distance));
        // Distances stay between the first window's low end, 27 - 4, and the last buoy at 232 plus
        // the largest boat-skier distance of 14.1708, which is below 14.2.
        EXPECT_GE(s.distance, 27 - 4);
        EXPECT_LE(s.distance, 232 + 14.2);
      }
    }
  }
}

// Each field opens with a space for the sign and is padded to a 14-character zone. The distance
// prints to 15 significant digits, so 232 + 14.1708327207684 shows as 246.170832720768.
TEST(MeasurementPlan, StepsListingInPrintZones) {
  const PlanResult plan = make_plan(18.25, 480, 1000);
  ASSERT_TRUE(plan.accepted);
  const std::vector<std::string> lines = steps_lines(plan.samples);
  ASSERT_EQ(lines.size(), 54u);
  EXPECT_EQ(lines[0], " 1             1068          37.1708327207684 ");
  EXPECT_EQ(lines[1], " 2             1069          37.6708327207684 ");
  EXPECT_EQ(lines[53], " 54            1456          246.170832720768 ");
}

TEST(MeasurementPlan, PassesBeyondTheRunStateBoundsAreRefused) {
  // About 4 N / 259 + 1 frames fall in each buoy's window: 3000 frames still fit in 50,
  // 3400 do not.
  const PlanResult fits = make_plan(12.5, 3000, 0);
  // 4 × 3000 / 259 + 1 ≈ 47.3 frames per window, under 50; 3400 frames gives about 53.5.
  EXPECT_TRUE(fits.accepted) << fits.refusal;
  for (const BuoyWindow& w : fits.windows) EXPECT_LE(w.frame_count(), 50);

  const PlanResult too_long = make_plan(12.5, 3400, 200);
  EXPECT_FALSE(too_long.accepted);
  EXPECT_TRUE(too_long.samples.empty());
  // The refusal names both the 50-frame limit and the pass length.
  EXPECT_NE(too_long.refusal.find("50"), std::string::npos) << too_long.refusal;
  EXPECT_NE(too_long.refusal.find("3400 frames long"), std::string::npos) << too_long.refusal;

  // Absurd inputs are refused, not computed: no hang, no huge allocation.
  EXPECT_FALSE(make_plan(12.5, 1e15, 0).accepted);
  EXPECT_FALSE(make_plan(12.5, 480, 1e308).accepted);
  // A reach equal to the 11.5 side leaves a boat-skier distance of sqrt(0) = 0; this reach is
  // refused.
  EXPECT_FALSE(make_plan(11.5, 480, 0).accepted);
  EXPECT_FALSE(make_plan(std::nan(""), 480, 0).accepted);
}

// The stored arrays count from 1, so sample_frame[1] is the plan's first frame and
// sample_frame[54] its last. Each written line ends in CR LF: 46 characters plus 2 make the 48
// compared.
TEST(MeasurementPlan, StoresThePlanAndWritesStepsOrLeavesBothUntouched) {
  TempFolder folder;
  const auto steps = folder / "steps.txt";
  RunState state;
  state.details.effective_line_length = 18.25;
  state.pass_frame_count = 480;
  PlanOutcome outcome = plan_measurement(state, 1000, steps);
  EXPECT_TRUE(outcome.stored);
  EXPECT_TRUE(outcome.message.empty());
  EXPECT_EQ(state.sample_count, 54);
  EXPECT_EQ(state.sample_frame[1], 1068);
  EXPECT_EQ(state.sample_frame[54], 1456);
  EXPECT_NEAR(state.sample_distance[2], 37.671, 0.0005);
  const std::string written = file_bytes(steps);
  EXPECT_EQ(written.substr(0, 48), " 1             1068          37.1708327207684 \r\n");
  EXPECT_EQ(split_lines(written).size(), 54u);

  // 5000 frames puts more than 50 frames in a window, so the state's 54 samples and the steps file
  // must stay byte for byte as they were.
  state.pass_frame_count = 5000;
  outcome = plan_measurement(state, 1000, steps);
  EXPECT_FALSE(outcome.stored);
  EXPECT_NE(outcome.message.find("5000"), std::string::npos);
  EXPECT_EQ(state.sample_count, 54);
  EXPECT_EQ(state.sample_frame[1], 1068);
  EXPECT_EQ(file_bytes(steps), written);

  // A shorter plan replaces the listing entirely.
  state.details.effective_line_length = 12.5;
  state.pass_frame_count = 102;
  outcome = plan_measurement(state, 0, steps);
  EXPECT_TRUE(outcome.stored);
  // The line count equals the new sample_count, so no line of the earlier 54-line listing
  // survives.
  EXPECT_EQ(split_lines(file_bytes(steps)).size(), static_cast<std::size_t>(state.sample_count));
}

TEST(MeasurementPlan, AListingThatCannotBeWrittenIsReportedAndThePlanKept) {
  TempFolder folder;
  RunState state;
  state.details.effective_line_length = 18.25;
  state.pass_frame_count = 480;
  // The folder "missing" is never created, so the listing cannot be written. The plan still
  // reaches the state, and the message names the file.
  const PlanOutcome outcome = plan_measurement(state, 1000, folder / "missing" / "steps.txt");
  EXPECT_TRUE(outcome.stored);
  EXPECT_NE(outcome.message.find("steps.txt"), std::string::npos);
  EXPECT_EQ(state.sample_count, 54);
}

}  // namespace
}  // namespace pathvane::testing

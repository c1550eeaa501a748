#include "core/run_state.h"

#include <gtest/gtest.h>

namespace pathvane {
namespace {

TEST(RunState, IndexedValuesRefuseOutOfRangeWrites) {
  RunState state;
  EXPECT_TRUE(state.sample_frame.set(1, 10));
  EXPECT_TRUE(state.sample_frame.set(kMaxSamples, 20));
  EXPECT_FALSE(state.sample_frame.set(0, 99));
  EXPECT_FALSE(state.sample_frame.set(kMaxSamples + 1, 99));
  EXPECT_FALSE(state.sample_frame.set(-5, 99));
  EXPECT_EQ(state.sample_frame[1], 10);
  EXPECT_EQ(state.sample_frame[kMaxSamples], 20);
  EXPECT_EQ(state.sample_frame[0], 0);
  EXPECT_EQ(state.sample_frame[kMaxSamples + 1], 0);
  // Neighbouring arrays untouched by the refused writes.
  EXPECT_EQ(state.sample_distance[1], 0);
  EXPECT_EQ(state.sample_deviation[1], 0);
}

TEST(RunState, BuoySamplesStopAtFiftyPerBuoy) {
  BuoySamples buoys;
  for (int c = 1; c <= kMaxSamplesPerBuoy; ++c) ASSERT_TRUE(buoys.add(3, c * 0.01, 100 + c));
  EXPECT_FALSE(buoys.add(3, 9, 9));
  EXPECT_EQ(buoys.count(3), kMaxSamplesPerBuoy);
  EXPECT_DOUBLE_EQ(buoys.deviation(3, 50), 0.5);
  EXPECT_EQ(buoys.position(3, 50), 150);
  EXPECT_EQ(buoys.count(4), 0);
  EXPECT_FALSE(buoys.add(0, 1, 1));
  EXPECT_FALSE(buoys.add(7, 1, 1));
  EXPECT_EQ(buoys.deviation(3, 51), 0);
}

TEST(RunState, ClearingCountsStartsANewMeasurement) {
  BuoySamples buoys;
  buoys.add(1, 0.1, 30);
  buoys.add(6, -0.1, 240);
  buoys.clear_counts();
  for (int b = 1; b <= kBuoyCount; ++b) EXPECT_EQ(buoys.count(b), 0);
  buoys.add(1, 0.2, 31);
  EXPECT_EQ(buoys.count(1), 1);
  EXPECT_DOUBLE_EQ(buoys.deviation(1, 1), 0.2);
}

TEST(RunState, StartValues) {
  RunState state;
  EXPECT_EQ(state.effective_line_length, 12.5);
  EXPECT_EQ(state.pass_measured, 0);
  EXPECT_EQ(state.setup_complete, 0);
  EXPECT_EQ(state.grid_number, 1);
  EXPECT_EQ(state.current_buoy, 0);
}

}  // namespace
}  // namespace pathvane

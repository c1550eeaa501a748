/*
 * Tests the bounded state a run is kept in. It covers 1-based indexed arrays that accept writes
 * only at 1 to kMaxSamples and read 0 elsewhere, and per-buoy sample lists capped at
 * kMaxSamplesPerBuoy that refuse buoy numbers 0 and 7. It checks the start values of a fresh
 * RunState. It also checks a Calibration that maps picture to course and back only once solved
 * coefficients are copied in, and that saves or restores its points, coefficients and jump values
 * per grid.
 */
#include "core/run_state.h"

#include <gtest/gtest.h>

namespace pathvane {
namespace {

TEST(RunState, IndexedValuesRefuseOutOfRangeWrites) {
  RunState state;
  EXPECT_TRUE(state.sample_frame.set(1, 10));
  // kMaxSamples itself is a valid index, so usable slots run from 1 to kMaxSamples inclusive,
  // while slot 0 is refused like any slot past the end.
  EXPECT_TRUE(state.sample_frame.set(kMaxSamples, 20));
  EXPECT_FALSE(state.sample_frame.set(0, 99));
  EXPECT_FALSE(state.sample_frame.set(kMaxSamples + 1, 99));
  EXPECT_FALSE(state.sample_frame.set(-5, 99));
  EXPECT_EQ(state.sample_frame[1], 10);
  EXPECT_EQ(state.sample_frame[kMaxSamples], 20);
  // Reads at refused indexes give 0 instead of failing, on both sides of the range.
  EXPECT_EQ(state.sample_frame[0], 0);
  EXPECT_EQ(state.sample_frame[kMaxSamples + 1], 0);
  // Neighbouring arrays untouched by the refused writes.
  EXPECT_EQ(state.sample_distance[1], 0);
  EXPECT_EQ(state.sample_deviation[1], 0);
}

TEST(RunState, BuoySamplesStopAtFiftyPerBuoy) {
  BuoySamples buoys;
  // Sample c gets deviation c * 0.01 and position 100 + c, so sample 50 must read back 0.5 and
  // 150.
  for (int c = 1; c <= kMaxSamplesPerBuoy; ++c) ASSERT_TRUE(buoys.add(3, c * 0.01, 100 + c));
  EXPECT_FALSE(buoys.add(3, 9, 9));
  EXPECT_EQ(buoys.count(3), kMaxSamplesPerBuoy);
  EXPECT_DOUBLE_EQ(buoys.deviation(3, 50), 0.5);
  EXPECT_EQ(buoys.position(3, 50), 150);
  EXPECT_EQ(buoys.count(4), 0);
  EXPECT_FALSE(buoys.add(0, 1, 1));
  EXPECT_FALSE(buoys.add(7, 1, 1));
  // A sample number past the fifty-sample cap reads 0.
  EXPECT_EQ(buoys.deviation(3, 51), 0);
}

TEST(RunState, ClearingCountsStartsANewMeasurement) {
  BuoySamples buoys;
  buoys.add(1, 0.1, 30);
  buoys.add(6, -0.1, 240);
  // After clear_counts the next add writes sample 1 again, so deviation(1, 1) returns the new 0.2
  // rather than the old 0.1.
  buoys.clear_counts();
  for (int b = 1; b <= kBuoyCount; ++b) EXPECT_EQ(buoys.count(b), 0);
  buoys.add(1, 0.2, 31);
  EXPECT_EQ(buoys.count(1), 1);
  EXPECT_DOUBLE_EQ(buoys.deviation(1, 1), 0.2);
}

TEST(RunState, StartValues) {
  RunState state;
  EXPECT_EQ(state.details.effective_line_length, 12.5);
  EXPECT_FALSE(state.pass_measured);
  EXPECT_FALSE(state.calibration.complete);
  EXPECT_EQ(state.calibration.grid, 1);
  EXPECT_EQ(state.current_buoy, 0);
  EXPECT_FALSE(state.frames.start.has_value());
}

TEST(Calibration, MapsBothWaysAndStoresGrids) {
  Calibration c;
  c.points[1] = {6000, 2000, 2.5, 0};     // upper right
  c.points[2] = {9000, 6000, 2.5, -259};  // lower right
  c.points[3] = {4000, 2000, 0, 0};       // upper left
  c.points[4] = {1000, 6000, 0, -259};    // lower left
  // Coefficients start empty, so the mapping is refused until solve_calibration's result is copied
  // in.
  EXPECT_FALSE(c.picture_to_course(5000, 4000));  // no coefficients: no mapping
  const SolveResult solved = solve_calibration(c.points);
  ASSERT_TRUE(solved.solved);
  c.coefficients = solved.coefficients;
  // point() maps gate names onto points slots: upper left is slot 3 and lower right is slot 2.
  EXPECT_EQ(&c.point(GateBuoy::UpperLeft), &c.points[3]);
  EXPECT_EQ(&c.point(GateBuoy::LowerRight), &c.points[2]);
  for (int k = 1; k <= 4; ++k) {
    const auto course = c.picture_to_course(c.points[k].screen_x, c.points[k].screen_y);
    ASSERT_TRUE(course);
    EXPECT_NEAR(course->x, c.points[k].survey_x, 1e-9);
    EXPECT_NEAR(course->y, c.points[k].survey_y, 1e-9);
    const auto back = c.course_to_picture(course->x, course->y);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, c.points[k].screen_x, 1e-6);
    EXPECT_NEAR(back->y, c.points[k].screen_y, 1e-6);
  }
  EXPECT_EQ(c.course_y_sign(), -1.0);

  c.jump_x = 3;
  c.store_grid(2);
  const Calibration solved_one = c;
  c.points[1].screen_x = 1;
  c.coefficients = {};
  c.jump_x = 0;
  // restore_grid brings back all three values changed since store_grid(2): the screen x, the
  // coefficients and jump_x.
  c.restore_grid(2);
  EXPECT_EQ(c.points[1].screen_x, 6000);
  EXPECT_EQ(c.coefficients.c, solved_one.coefficients.c);
  EXPECT_EQ(c.jump_x, 3);
  // Grids 3 and 0 are out of range, so neither the store nor the restore changes the points.
  c.store_grid(3);  // no such grid: nothing happens
  c.restore_grid(0);
  EXPECT_EQ(c.points[1].screen_x, 6000);
}

}  // namespace
}  // namespace pathvane

#include "core/line_keys.h"

#include <gtest/gtest.h>

namespace pathvane {
namespace {

using Key = LineKeys::Key;
using Step = LineKeys::Step;

// Presses of every length, in the 50 ms ticks of the measurement screen's timer: one step
// at once, none more before 250 ms, then one every 50 ms until let go.
TEST(LineKeys, APressMovesOneStepAndRepeatsOnlyWhenHeld) {
  const struct {
    std::int64_t held_ms;
    double moved;
  } cases[] = {{0, 15},   {20, 15},   {60, 15},   {100, 15},  {249, 15},
               {250, 30}, {299, 30},  {300, 45},  {1000, 255}, {1250, 330}};
  for (const auto& c : cases) {
    LineKeys keys;
    double moved = 0;
    keys.press(Key::Right, 1000);
    for (std::int64_t t = 1000; t < 1000 + c.held_ms; t += 50) moved += keys.take_motion(t);
    keys.release(Key::Right, 1000 + c.held_ms);
    moved += keys.take_motion(1000 + c.held_ms);
    moved += keys.take_motion(1000 + c.held_ms + 500);  // nothing more once let go
    EXPECT_DOUBLE_EQ(moved, c.moved) << c.held_ms << " ms";
  }
}

TEST(LineKeys, HeldTheLineMovesThreeHundredTwipsASecondAfterTheFirstQuarter) {
  LineKeys keys;
  keys.press(Key::Left, 0);
  EXPECT_DOUBLE_EQ(keys.take_motion(0), -15);
  EXPECT_DOUBLE_EQ(keys.take_motion(200), 0);  // waiting for the repeat
  double moved = 0;
  for (std::int64_t t = 250; t < 1250; t += 50) moved += keys.take_motion(t);
  EXPECT_DOUBLE_EQ(moved, -300);
  keys.release(Key::Left, 1250);
  EXPECT_DOUBLE_EQ(keys.take_motion(1250), -15);  // the step due at 1250 itself
  EXPECT_DOUBLE_EQ(keys.take_motion(2000), 0);
}

TEST(LineKeys, IrregularTicksMoveTheSameDistance) {
  LineKeys keys;
  keys.press(Key::Right, 0);
  double moved = keys.take_motion(5);  // the first step comes at once
  EXPECT_DOUBLE_EQ(moved, 15);
  moved += keys.take_motion(430);  // a late tick catches up
  keys.release(Key::Right, 1000);
  moved += keys.take_motion(1400);
  EXPECT_DOUBLE_EQ(moved, 255);
}

TEST(LineKeys, ShortPressesBetweenTicksEachMoveOneStep) {
  LineKeys keys;
  keys.press(Key::Left, 10);
  keys.release(Key::Left, 12);
  EXPECT_DOUBLE_EQ(keys.take_motion(50), -15);
  for (int i = 0; i < 4; ++i) {
    keys.press(Key::Right, 100 + i * 5);
    keys.release(Key::Right, 102 + i * 5);
  }
  EXPECT_DOUBLE_EQ(keys.take_motion(150), 60);
  EXPECT_DOUBLE_EQ(keys.take_motion(200), 0);
}

TEST(LineKeys, ShiftMovesAnEighthOfAPixel) {
  LineKeys keys;
  keys.press(Key::Right, 0, Step::Fine);
  keys.release(Key::Right, 80);
  EXPECT_DOUBLE_EQ(keys.take_motion(100), 1.875);
  for (int i = 0; i < 8; ++i) {
    keys.press(Key::Left, 200 + 100 * i, Step::Fine);
    keys.release(Key::Left, 260 + 100 * i);
  }
  EXPECT_DOUBLE_EQ(keys.take_motion(1100), -15);
  // Held, the fine steps repeat as the whole ones do.
  keys.press(Key::Right, 2000, Step::Fine);
  keys.release(Key::Right, 2300);
  EXPECT_DOUBLE_EQ(keys.take_motion(2300), 3 * 1.875);
  // The next press without Shift is whole again.
  keys.press(Key::Right, 3000);
  keys.release(Key::Right, 3010);
  EXPECT_DOUBLE_EQ(keys.take_motion(3010), 15);
}

TEST(LineKeys, BothKeysHeldCancel) {
  LineKeys keys;
  keys.press(Key::Left, 0);
  keys.press(Key::Right, 0);
  double moved = 0;
  for (std::int64_t t = 0; t <= 500; t += 50) moved += keys.take_motion(t);
  EXPECT_DOUBLE_EQ(moved, 0);
  keys.release(Key::Right, 500);
  moved += keys.take_motion(550);  // left alone from here: one more step due at 550
  EXPECT_DOUBLE_EQ(moved, -15);
}

TEST(LineKeys, RepeatedPressWhileHeldDoesNotRestartAndReleaseAllStops) {
  LineKeys keys;
  keys.press(Key::Left, 0);
  EXPECT_DOUBLE_EQ(keys.take_motion(0), -15);
  keys.press(Key::Left, 40);  // auto-repeat
  EXPECT_DOUBLE_EQ(keys.take_motion(60), 0);
  keys.release_all(80);
  EXPECT_FALSE(keys.held(Key::Left));
  EXPECT_DOUBLE_EQ(keys.take_motion(100), 0);
  EXPECT_DOUBLE_EQ(keys.take_motion(1000), 0);
}

}  // namespace
}  // namespace pathvane

#include "core/line_keys.h"

#include <gtest/gtest.h>

namespace pathvane {
namespace {

using Key = LineKeys::Key;

TEST(LineKeys, HoldingLeftForOneSecondMovesThreeHundredTwips) {
  LineKeys keys;
  double moved = 0;
  keys.press(Key::Left, 1000);
  for (std::int64_t t = 1000; t < 2000; t += 50) moved += keys.take_motion(t);
  keys.release(Key::Left, 2000);
  moved += keys.take_motion(2000);
  moved += keys.take_motion(2050);  // nothing more once let go
  EXPECT_DOUBLE_EQ(moved, -300);
}

TEST(LineKeys, IrregularTicksMoveTheSameDistance) {
  LineKeys keys;
  keys.press(Key::Right, 0);
  double moved = keys.take_motion(5);  // the first step comes at once
  EXPECT_DOUBLE_EQ(moved, 15);
  moved += keys.take_motion(430);  // a late tick catches up
  keys.release(Key::Right, 1000);
  moved += keys.take_motion(1400);
  EXPECT_DOUBLE_EQ(moved, 300);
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

TEST(LineKeys, BothKeysHeldCancel) {
  LineKeys keys;
  keys.press(Key::Left, 0);
  keys.press(Key::Right, 0);
  double moved = 0;
  for (std::int64_t t = 0; t <= 500; t += 50) moved += keys.take_motion(t);
  EXPECT_DOUBLE_EQ(moved, 0);
  keys.release(Key::Right, 500);
  moved += keys.take_motion(550);  // left alone from here: one more step due at 501..550
  EXPECT_DOUBLE_EQ(moved, -15);
}

TEST(LineKeys, RepeatedPressWhileHeldDoesNotRestartAndReleaseAllStops) {
  LineKeys keys;
  keys.press(Key::Left, 0);
  EXPECT_DOUBLE_EQ(keys.take_motion(0), -15);
  keys.press(Key::Left, 40);  // auto-repeat
  EXPECT_DOUBLE_EQ(keys.take_motion(60), -15);
  keys.release_all(80);
  EXPECT_FALSE(keys.held(Key::Left));
  EXPECT_DOUBLE_EQ(keys.take_motion(100), 0);
  EXPECT_DOUBLE_EQ(keys.take_motion(1000), 0);
}

}  // namespace
}  // namespace pathvane

#pragma once
// How the left and right arrow keys move the measurement line. A press moves the line one
// step at once; a key still held after 250 ms repeats, one step every 50 ms (300 twips a
// second for whole steps), until it is let go, which stops the line at once. A step is
// one capture pixel (15 twips), or an eighth of one (1.875 twips) for a press made with
// Shift. The two keys cancel each other. Time is given by the caller in milliseconds, so
// the motion does not depend on how regularly the timer that asks for it fires.
#include <cstdint>

namespace pathvane {

class LineKeys {
 public:
  static constexpr double kStepTwips = 15;
  static constexpr double kFineStepTwips = kStepTwips / 8;
  static constexpr std::int64_t kRepeatDelayMs = 250;
  static constexpr std::int64_t kStepMs = 50;

  enum class Key { Left, Right };
  enum class Step { Whole, Fine };

  void press(Key key, std::int64_t now_ms, Step step = Step::Whole);
  void release(Key key, std::int64_t now_ms);
  // Both keys let go at now_ms (the window lost the keyboard).
  void release_all(std::int64_t now_ms);
  // The movement in twips (negative: left) owed since the previous call.
  double take_motion(std::int64_t now_ms);
  bool held(Key key) const { return state(key).down; }

  // Steps a press held for held_ms has made: 1 at once, then one at 250 ms and one
  // every 50 ms after.
  static std::int64_t steps_for(std::int64_t held_ms);

 private:
  struct KeyState {
    bool down = false;
    std::int64_t pressed_at = 0;
    double step_twips = kStepTwips;  // of the press under way
    std::int64_t steps_taken = 0;    // steps already handed out for the press under way
    double pending_twips = 0;        // motion of finished presses not yet handed out
  };
  static double take(KeyState& k, std::int64_t now_ms);
  KeyState& state(Key key) { return key == Key::Left ? left_ : right_; }
  const KeyState& state(Key key) const { return key == Key::Left ? left_ : right_; }
  KeyState left_;
  KeyState right_;
};

}  // namespace pathvane

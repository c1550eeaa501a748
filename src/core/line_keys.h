#pragma once
// How the left and right arrow keys move the measurement line: one step of 15 twips per
// 50 ms a key is held (300 twips a second), at least one step for every press however
// short, and the two keys cancel each other. Time is given by the caller in milliseconds,
// so the motion does not depend on how regularly the timer that asks for it fires.
#include <cstdint>

namespace pathvane {

class LineKeys {
 public:
  static constexpr double kStepTwips = 15;
  static constexpr std::int64_t kStepMs = 50;

  enum class Key { Left, Right };

  void press(Key key, std::int64_t now_ms);
  void release(Key key, std::int64_t now_ms);
  // Both keys let go at now_ms (the window lost the keyboard).
  void release_all(std::int64_t now_ms);
  // The movement in twips (negative: left) owed since the previous call.
  double take_motion(std::int64_t now_ms);
  bool held(Key key) const { return state(key).down; }

 private:
  struct KeyState {
    bool down = false;
    std::int64_t pressed_at = 0;
    std::int64_t steps_taken = 0;  // steps already handed out for the current press
    std::int64_t pending = 0;      // steps of finished presses not yet handed out
  };
  static std::int64_t steps_for(std::int64_t held_ms);
  static std::int64_t take_steps(KeyState& k, std::int64_t now_ms);
  KeyState& state(Key key) { return key == Key::Left ? left_ : right_; }
  const KeyState& state(Key key) const { return key == Key::Left ? left_ : right_; }

  KeyState left_;
  KeyState right_;
};

}  // namespace pathvane

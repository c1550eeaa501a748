#include "core/line_keys.h"

#include <algorithm>

namespace pathvane {

std::int64_t LineKeys::steps_for(std::int64_t held_ms) {
  // One step at once, then one more for every started 50 ms: a key held for exactly one
  // second gives 20 steps.
  return std::max<std::int64_t>(1, (std::max<std::int64_t>(held_ms, 0) + kStepMs - 1) / kStepMs);
}

void LineKeys::press(Key key, std::int64_t now_ms) {
  KeyState& k = state(key);
  if (k.down) return;  // a repeated press while held changes nothing
  k.down = true;
  k.pressed_at = now_ms;
  k.steps_taken = 0;
}

void LineKeys::release(Key key, std::int64_t now_ms) {
  KeyState& k = state(key);
  if (!k.down) return;
  k.pending += steps_for(now_ms - k.pressed_at) - k.steps_taken;
  k.down = false;
  k.steps_taken = 0;
}

void LineKeys::release_all(std::int64_t now_ms) {
  release(Key::Left, now_ms);
  release(Key::Right, now_ms);
}

std::int64_t LineKeys::take_steps(KeyState& k, std::int64_t now_ms) {
  std::int64_t steps = k.pending;
  k.pending = 0;
  if (k.down) {
    const std::int64_t due = steps_for(now_ms - k.pressed_at);
    steps += due - k.steps_taken;
    k.steps_taken = due;
  }
  return steps;
}

double LineKeys::take_motion(std::int64_t now_ms) {
  const std::int64_t left = take_steps(left_, now_ms);
  const std::int64_t right = take_steps(right_, now_ms);
  return static_cast<double>(right - left) * kStepTwips;
}

}  // namespace pathvane

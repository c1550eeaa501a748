/*
 * Turns key press and release times into line motion. Each key's state records when its press
 * began and how many steps have already been handed out. take_motion pays out the steps due since
 * the previous call, plus any owed by presses released in between, so no step is paid twice.
 */
#include "core/line_keys.h"

#include <algorithm>

namespace pathvane {

std::int64_t LineKeys::steps_for(std::int64_t held_ms) {
  const std::int64_t held = std::max<std::int64_t>(held_ms, 0);
  if (held < kRepeatDelayMs) return 1;
  // Example: held 340 ms gives 2 + 90 / 50 = 3 steps (at once, at 250 ms and at 300 ms).
  return 2 + (held - kRepeatDelayMs) / kStepMs;
}

void LineKeys::press(Key key, std::int64_t now_ms, Step step) {
  KeyState& k = state(key);
  if (k.down) return;  // a repeated press while held changes nothing
  k.down = true;
  k.pressed_at = now_ms;
  k.step_twips = step == Step::Fine ? kFineStepTwips : kStepTwips;
  // Reset so the new press counts its steps from its first.
  k.steps_taken = 0;
}

void LineKeys::release(Key key, std::int64_t now_ms) {
  KeyState& k = state(key);
  if (!k.down) return;
  // The steps due before the key was let go are owed; none after.
  k.pending_twips += static_cast<double>(steps_for(now_ms - k.pressed_at) - k.steps_taken) *
                     k.step_twips;
  k.down = false;
  k.steps_taken = 0;
}

void LineKeys::release_all(std::int64_t now_ms) {
  release(Key::Left, now_ms);
  release(Key::Right, now_ms);
}

double LineKeys::take(KeyState& k, std::int64_t now_ms) {
  double twips = k.pending_twips;
  k.pending_twips = 0;
  if (k.down) {
    const std::int64_t due = steps_for(now_ms - k.pressed_at);
    twips += static_cast<double>(due - k.steps_taken) * k.step_twips;
    k.steps_taken = due;
  }
  return twips;
}

double LineKeys::take_motion(std::int64_t now_ms) {
  const double left = take(left_, now_ms);
  const double right = take(right_, now_ms);
  return right - left;
}

}  // namespace pathvane

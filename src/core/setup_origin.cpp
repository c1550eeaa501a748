/*
 * Builds the text naming a set-up as marked by hand, and recognises such names by their fixed
 * opening phrase.
 */
#include "core/setup_origin.h"

namespace pathvane {

namespace {
constexpr const char* kHandMarked = "marked by hand";
}  // namespace

bool is_hand_marked_origin(const std::string& name) {
  // Searching back from position 0 can only match at the start, so this is a prefix test.
  return name.rfind(kHandMarked, 0) == 0;
}

std::string hand_marked_origin(long long frame, const LocalTime& when) {
  std::string text = kHandMarked;
  if (frame >= 0) text += " on frame " + std::to_string(frame);
  return text + ", " + date_mm_dd_yyyy(when);
}

}  // namespace pathvane

#pragma once
// Where a set-up came from, as the setup screen's file box, the set-up log and the printed
// record name it: the setup file loaded (its path), or the frame its gate buoys were
// marked on by hand and the day they were marked.
#include <string>

#include "core/clock.h"

namespace pathvane {

// "marked by hand on frame 1000, 03-07-2026"; a frame below 0 (no video) is left out:
// "marked by hand, 03-07-2026".
std::string hand_marked_origin(long long frame, const LocalTime& when);
// Whether a set-up's name is such a text rather than a setup file's.
bool is_hand_marked_origin(const std::string& name);

}  // namespace pathvane

#pragma once
// The fixture video of each kind that the player and decoder tests share: 100 numbered
// frames, a keyframe every 12, and drop chunks at frames 5, 6, 20, 47 and 98 in the kind
// that has them. Each is written once per test program, into a temporary folder that
// lasts as long as the program: encoding them is the slow part.
#include "support/fixture_video.h"

namespace pathvane::testing {

const FixtureVideo& standard_fixture(FixtureKind kind);

}  // namespace pathvane::testing

#pragma once
// A small pass record for tests of the pass file: a set-up of the standard survey frame,
// a plan of two frames a buoy, samples at each, a video's facts and stand-in pictures.
#include "core/pass_record.h"

namespace pathvane::testing {

// The run state of a pass with the first `recorded` of its 12 planned samples (all of
// them by default), each filed under its buoy as a measurement files it.
RunState sample_pass_state(int recorded = 12);

// The record of that pass: complete (measured at a fixed time) when every sample is
// recorded and complete is asked for.
PassRecord sample_pass_record(bool complete = true, int recorded = 12);

// A small JPEG picture, its bytes differing with the seed.
std::string stand_in_jpeg(int seed);

}  // namespace pathvane::testing

/*
 * Implements BuoySamples' bounds-checked storage. Reads outside buoys 1..6 or samples 1..count
 * return 0. add appends at the next 1-based slot while the buoy holds fewer than
 * kMaxSamplesPerBuoy samples.
 */
#include "core/run_state.h"

namespace pathvane {

int BuoySamples::count(int buoy) const {
  return valid_buoy(buoy) ? count_[static_cast<std::size_t>(buoy)] : 0;
}

double BuoySamples::deviation(int buoy, int c) const {
  if (!valid_buoy(buoy) || c < 1 || c > count(buoy)) return 0.0;
  return deviation_[static_cast<std::size_t>(buoy)][static_cast<std::size_t>(c)];
}

double BuoySamples::position(int buoy, int c) const {
  if (!valid_buoy(buoy) || c < 1 || c > count(buoy)) return 0.0;
  return position_[static_cast<std::size_t>(buoy)][static_cast<std::size_t>(c)];
}

bool BuoySamples::add(int buoy, double deviation, double position) {
  if (!valid_buoy(buoy)) return false;
  const auto b = static_cast<std::size_t>(buoy);
  if (count_[b] >= kMaxSamplesPerBuoy) return false;
  // Pre-increment places the first sample at index 1, leaving slot 0 unused.
  const auto c = static_cast<std::size_t>(++count_[b]);
  deviation_[b][c] = deviation;
  position_[b][c] = position;
  return true;
}

void BuoySamples::clear_counts() { count_.fill(0); }

}  // namespace pathvane

#pragma once
// The slalom course, once for the whole program: its length, the skier buoys, the
// boat-guide and gate buoys and the boat's reference line, in metres.
//
// Along the course, distances count from the gate where the boat enters. In the survey
// frame of the standard setup file (course x across the course, course y along it), the
// far gate lies at y = 0 and the near one at y = -259; the gate buoys stand at x = 0 and
// 2.5, the boat-guide buoys at x = 0.15 and 2.25 level with the skier buoys, and the
// boat's reference line at x = 1.25.
#include <array>

namespace pathvane::course {

inline constexpr double kLength = 259.0;           // start gate to end gate
inline constexpr int kSkierBuoys = 6;
inline constexpr double kFirstBuoy = 27.0;         // first skier buoy from the start gate
inline constexpr double kBuoySpacing = 41.0;       // between skier buoys
inline constexpr double kSkierBuoyOffset = 11.5;   // skier buoy beside the centre line
inline constexpr double kMeasurementWindow = 4.0;  // boat travel measured before each buoy
inline constexpr double kReferenceLineX = 1.25;    // course x where the boat should be
inline constexpr double kGateLeftX = 0.0;
inline constexpr double kGateRightX = 2.5;
inline constexpr std::array<double, 2> kGuideBuoyX{0.15, 2.25};

// Distance of skier buoy b (1..6) from the start gate: 27, 68, ..., 232.
constexpr double skier_buoy_distance(int buoy) {
  return kFirstBuoy + kBuoySpacing * (buoy - 1);
}

// Course y of the skier buoys (and the boat-guide buoys level with them) in the standard
// survey frame, from the far gate towards the near one: -27, -68, ..., -232.
inline constexpr std::array<double, kSkierBuoys> kBuoyRowY{
    -skier_buoy_distance(1), -skier_buoy_distance(2), -skier_buoy_distance(3),
    -skier_buoy_distance(4), -skier_buoy_distance(5), -skier_buoy_distance(6)};

}  // namespace pathvane::course

#pragma once
// Every surveyed buoy of the standard course in the survey frame of the standard setup
// file: the four gate buoys, the twelve boat-guide buoys and the six skier buoys.
#include <array>
#include <string>

#include "core/course_geometry.h"

namespace pathvane::course {

enum class BuoyKind { Gate, Guide, Skier };

struct SurveyedBuoy {
  BuoyKind kind = BuoyKind::Gate;
  int number = 0;  // gate: calibration point 1..4; guide: 1..12; skier: 1..6 from the far gate
  double x = 0, y = 0;
};

inline constexpr int kSurveyedBuoys = 4 + 12 + kSkierBuoys;

// Gates first (points 1 upper right, 2 lower right, 3 upper left, 4 lower left), then the
// guides (left row from the far gate, then the right row), then the skier buoys from the
// far gate: the first on the side of positive x, then alternating.
inline std::array<SurveyedBuoy, kSurveyedBuoys> surveyed_buoys() {
  std::array<SurveyedBuoy, kSurveyedBuoys> buoys{};
  std::size_t n = 0;
  buoys[n++] = {BuoyKind::Gate, 1, kGateRightX, 0.0};
  buoys[n++] = {BuoyKind::Gate, 2, kGateRightX, -kLength};
  buoys[n++] = {BuoyKind::Gate, 3, kGateLeftX, 0.0};
  buoys[n++] = {BuoyKind::Gate, 4, kGateLeftX, -kLength};
  int guide = 1;
  for (double x : kGuideBuoyX) {
    for (double y : kBuoyRowY) buoys[n++] = {BuoyKind::Guide, guide++, x, y};
  }
  for (int b = 0; b < kSkierBuoys; ++b) {
    const double side = b % 2 == 0 ? 1.0 : -1.0;
    buoys[n++] = {BuoyKind::Skier, b + 1, kReferenceLineX + side * kSkierBuoyOffset,
                  kBuoyRowY[static_cast<std::size_t>(b)]};
  }
  return buoys;
}

// "gate 1", "guide 7", "skier 3".
inline std::string buoy_name(const SurveyedBuoy& buoy) {
  const char* kind = buoy.kind == BuoyKind::Gate    ? "gate "
                     : buoy.kind == BuoyKind::Guide ? "guide "
                                                    : "skier ";
  return kind + std::to_string(buoy.number);
}

}  // namespace pathvane::course

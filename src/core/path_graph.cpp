#include "core/path_graph.h"

#include <algorithm>
#include <cmath>

namespace pathvane {
namespace {

// Far enough outside any window to look the same as further, small enough to draw.
constexpr double kFarthestTwips = 1e6;

double bounded(double twips) {
  return std::clamp(twips, -kFarthestTwips, kFarthestTwips);
}

}  // namespace

double graph_x(double deviation) {
  return 7800.0 - 3000.0 * deviation;
}

double graph_y(double position) {
  return 300.0 + 22.5 * position;
}

TwipPoint pen_start(bool towards_camera) {
  return towards_camera ? TwipPoint{7800, 300} : TwipPoint{7800, 6135};
}

std::array<std::string, 6> buoy_label_texts(bool towards_camera) {
  if (towards_camera) return {"6", "5", "4", "3", "2", "1"};
  return {"1", "2", "3", "4", "5", "6"};
}

std::vector<TwipPoint> path_points(const BuoySamples& samples, bool towards_camera) {
  std::vector<TwipPoint> points{pen_start(towards_camera)};
  for (int b = 1; b <= kBuoyCount; ++b) {
    for (int c = 1; c <= samples.count(b); ++c) {
      const double x = graph_x(samples.deviation(b, c));
      const double y = graph_y(samples.position(b, c));
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      points.push_back({bounded(x), bounded(y)});
    }
  }
  return points;
}

}  // namespace pathvane

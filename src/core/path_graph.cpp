/*
 * Turns recorded samples and uncertainties into twip coordinates for the path graph. graph_x and
 * graph_y are the only mappings from metres to twips, and path_points and error_bars pass their
 * results through bounded so that huge values stay drawable.
 */
#include "core/path_graph.h"

#include <algorithm>
#include <cmath>

#include "core/report.h"

namespace pathvane {
namespace {

// Far enough outside any window to look the same as further, small enough to draw.
constexpr double kFarthestTwips = 1e6;

// std::clamp returns a NaN unchanged, so callers still have to reject NaN themselves.
double bounded(double twips) {
  return std::clamp(twips, -kFarthestTwips, kFarthestTwips);
}

}  // namespace

double graph_x(double deviation) {
  // A deviation of 0.1 m gives 7800 - 300 = 7500, the dotted 10 cm line; negative deviations plot
  // to the right.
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
      // This check runs before bounding, because bounding would turn an infinity into a drawable
      // point.
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      points.push_back({bounded(x), bounded(y)});
    }
  }
  return points;
}

std::vector<TwipSegment> ErrorBar::segments() const {
  const double y = mean.y;
  return {{{left, y}, {right, y}},
          {{left, y - kErrorBarCap}, {left, y + kErrorBarCap}},
          {{right, y - kErrorBarCap}, {right, y + kErrorBarCap}}};
}

std::vector<ErrorBar> error_bars(const BuoySamples& samples, const PassUncertainty& uncertainty) {
  std::vector<ErrorBar> bars;
  for (int b = 1; b <= kBuoyCount; ++b) {
    const std::optional<long long> mean_mm = rounded_mean_mm(samples, b);
    const BuoyUncertainty& u = uncertainty.buoys[static_cast<std::size_t>(b - 1)];
    if (!mean_mm || !u.known) continue;
    const std::optional<long long> width_mm = uncertainty_mm(u.total);
    if (!width_mm) continue;
    double position = 0;
    for (int c = 1; c <= samples.count(b); ++c) position += samples.position(b, c);
    position /= samples.count(b);
    const double mean = static_cast<double>(*mean_mm) / 1000.0;
    const double width = static_cast<double>(*width_mm) / 1000.0;
    ErrorBar bar;
    bar.buoy = b;
    bar.mean = {bounded(graph_x(mean)), bounded(graph_y(position))};
    // Positive deviations plot to the left, so mean plus width is the left end. A mean of 0.05 m
    // with a width of 0.03 m gives left 7560 and right 7740.
    bar.left = bounded(graph_x(mean + width));
    bar.right = bounded(graph_x(mean - width));
    // Only a NaN survives bounding as non-finite, and a bar with a NaN position is dropped.
    if (!std::isfinite(bar.mean.y)) continue;
    bars.push_back(bar);
  }
  return bars;
}

}  // namespace pathvane

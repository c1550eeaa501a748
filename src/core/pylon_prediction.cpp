#include "core/pylon_prediction.h"

#include <cmath>

namespace pathvane {

std::optional<PredictedPylon> predict_pylon(const Coefficients& mapping,
                                            const std::vector<PlacedLine>& placed, int frame) {
  if (placed.empty() || !is_mapping(mapping)) return std::nullopt;
  const PlacedLine& last = placed.back();
  const auto b = screen_to_course(mapping, last.screen_x, last.screen_y);
  if (!b) return std::nullopt;
  double x = b->x, y = b->y;
  if (placed.size() >= 2) {
    const PlacedLine& before = placed[placed.size() - 2];
    const auto a = screen_to_course(mapping, before.screen_x, before.screen_y);
    if (!a || before.frame == last.frame) return std::nullopt;
    const double frames = static_cast<double>(frame - last.frame) / (last.frame - before.frame);
    x += (b->x - a->x) * frames;
    y += (b->y - a->y) * frames;
  }
  const auto at = course_to_screen(mapping, x, y);
  const auto left = course_to_screen(mapping, x - 0.5, y);
  const auto right = course_to_screen(mapping, x + 0.5, y);
  if (!at || !left || !right) return std::nullopt;
  PredictedPylon p;
  p.screen_x = at->x;
  p.screen_y = at->y;
  p.twips_per_metre = std::hypot(right->x - left->x, right->y - left->y);
  if (!std::isfinite(p.twips_per_metre)) return std::nullopt;
  return p;
}

}  // namespace pathvane

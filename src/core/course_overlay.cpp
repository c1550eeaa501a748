#include "core/course_overlay.h"

namespace pathvane {

std::vector<CoursePosition> boat_guide_positions(const Coefficients& c) {
  std::vector<CoursePosition> positions;
  for (double x = 0.15; x <= 2.35; x += 2.1) {
    for (double y = -27; y >= -232; y += -41) {
      const std::optional<MappedPoint> screen = course_to_screen(c, x, y);
      if (!screen) continue;
      positions.push_back({x, y, screen->x, screen->y});
    }
  }
  return positions;
}

}  // namespace pathvane

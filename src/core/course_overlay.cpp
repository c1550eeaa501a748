#include "core/course_overlay.h"

#include "core/course_geometry.h"

namespace pathvane {

std::vector<CoursePosition> boat_guide_positions(const Coefficients& c) {
  std::vector<CoursePosition> positions;
  for (double x : course::kGuideBuoyX) {
    for (double y : course::kBuoyRowY) {
      const std::optional<MappedPoint> screen = course_to_screen(c, x, y);
      if (!screen) continue;
      positions.push_back({x, y, screen->x, screen->y});
    }
  }
  return positions;
}

}  // namespace pathvane

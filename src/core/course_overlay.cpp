/*
 * Lists the boat-guide buoys and the measurement crosses in course metres, and maps the guide
 * buoys onto the screen through the calibration coefficients.
 */
#include "core/course_overlay.h"

#include "core/course_geometry.h"

namespace pathvane {

std::vector<CoursePoint> boat_guide_buoys() {
  std::vector<CoursePoint> points;
  for (double x : course::kGuideBuoyX) {
    for (double y : course::kBuoyRowY) points.push_back({x, y});
  }
  return points;
}

std::vector<CoursePoint> measurement_crosses() {
  std::vector<CoursePoint> points = boat_guide_buoys();
  // After the guide buoys: the reference line at course y 0, the far gate, then at the six skier
  // buoy levels.
  points.push_back({course::kReferenceLineX, 0});
  for (double y : course::kBuoyRowY) points.push_back({course::kReferenceLineX, y});
  return points;
}

std::vector<CoursePosition> boat_guide_positions(const Coefficients& c) {
  std::vector<CoursePosition> positions;
  for (const CoursePoint& p : boat_guide_buoys()) {
    const std::optional<MappedPoint> screen = course_to_screen(c, p.x, p.y);
    if (!screen) continue;
    positions.push_back({p.x, p.y, screen->x, screen->y});
  }
  return positions;
}

}  // namespace pathvane

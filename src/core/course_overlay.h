#pragma once
// The boat-guide buoys of a standard slalom course, placed on the picture through the
// calibration: two lines of six, at 27 m and then every 41 m along the course.
#include <vector>

#include "core/projective.h"

namespace pathvane {

// A place on the course, metres.
struct CoursePoint {
  double x = 0, y = 0;
};

// The twelve boat-guide buoys: course x 0.15 then 2.25, course y -27 to -232 within each.
std::vector<CoursePoint> boat_guide_buoys();

// The crosses over a frame to be measured: the boat-guide buoys, then the boat's
// reference line at the far gate and level with each skier buoy.
std::vector<CoursePoint> measurement_crosses();

struct CoursePosition {
  double course_x = 0, course_y = 0;  // metres
  double screen_x = 0, screen_y = 0;  // twips
};

// The twelve positions in drawing order (course x 0.15 then 2.25; course y -27 to -232
// within each), each with its screen position. A position with no image is left out.
std::vector<CoursePosition> boat_guide_positions(const Coefficients& c);

}  // namespace pathvane

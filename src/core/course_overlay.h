#pragma once
// The boat-guide buoys of a standard slalom course, placed on the picture through the
// calibration: two lines of six, at 27 m and then every 41 m along the course.
#include <vector>

#include "core/projective.h"

namespace pathvane {

struct CoursePosition {
  double course_x = 0, course_y = 0;  // metres
  double screen_x = 0, screen_y = 0;  // twips
};

// The twelve positions in drawing order (course x 0.15 then 2.25; course y -27 to -232
// within each), each with its screen position. A position with no image is left out.
std::vector<CoursePosition> boat_guide_positions(const Coefficients& c);

}  // namespace pathvane

#pragma once
// The slalom course in the survey frame the standard setup file uses, the boat's lateral
// path and the measurement windows of the six skier buoys.
//
// Frame (metres): course x runs across the course, to the right as the camera behind the
// near gate sees it; course y runs along it, the far gate at y = 0 and the near gate at
// y = -259; z is the height above the water. The gate buoys stand at x = 0 and 2.5, the
// boat-guide buoys at x = 0.15 and 2.25 at y = -27, -68, ..., -232, and the reference line
// of the boat at x = 1.25. The skier buoys lie 11.5 m from that line: at y = -27 on the
// side of positive x, then alternating.
//
// Distances along the course ("distance") are counted from the gate where the boat
// enters: the far gate for a boat coming toward the camera, the near gate for one going
// away. Negative distances lie before the entrance gate, distances above 259 after the
// exit gate.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/course_geometry.h"

namespace pathvane::render {

inline constexpr double kCourseLength = course::kLength;
inline constexpr double kFirstBuoy = course::kFirstBuoy;
inline constexpr double kBuoySpacing = course::kBuoySpacing;
inline constexpr double kSkierBuoyOffset = course::kSkierBuoyOffset;
inline constexpr double kReferenceX = course::kReferenceLineX;
inline constexpr double kWindowLength = course::kMeasurementWindow;
inline constexpr double kGateLeftX = course::kGateLeftX;
inline constexpr double kGateRightX = course::kGateRightX;
inline constexpr double kGuideLeftX = course::kGuideBuoyX[0];
inline constexpr double kGuideRightX = course::kGuideBuoyX[1];
inline constexpr int kBuoys = course::kSkierBuoys;

enum class Direction { toward, away };

struct Point2 {
  double x = 0;
  double y = 0;
};

// Course y of a distance along the course for the direction of travel.
double course_y_at(double distance, Direction direction);

// The six skier buoys in the order the skier meets them (buoy 1 first).
std::array<Point2, kBuoys> skier_buoys(Direction direction);

// The four gate buoys, points 1..4 of a setup (index 0 unused): 1 upper right (far gate,
// x 2.5), 2 lower right (near gate, x 2.5), 3 upper left, 4 lower left.
std::array<Point2, 5> gate_buoys();

// The twelve boat-guide buoys.
std::vector<Point2> guide_buoys();

// A line-length option: its caption and the rope reach used to time the windows.
struct LineLength {
  const char* caption;
  double reach;
};
inline constexpr std::array<LineLength, 10> kLineLengths{{
    {"18.25", 18.25},
    {"16.00", 16.0},
    {"14.25", 14.25},
    {"13.00", 13.0},
    {"12.00", 12.75},
    {"11.25", 12.5},
    {"10.75", 12.25},
    {"10.25", 12.0},
    {"9.75", 11.75},
    {"9.25", 11.65},
}};

// The option whose caption has the value of text ("11.25", "16", "9.250"); nothing else.
std::optional<LineLength> find_line_length(const std::string& text);

// Along-course distance between boat and skier when the skier is level with a buoy.
double boat_lead(double reach);

// The boat's lateral offset (course x - 1.25) as a function of the distance: knots joined
// by a monotone cubic (no overshoot between knots, flat between equal knots), constant
// before the first knot and after the last.
class LateralPath {
 public:
  struct Knot {
    double distance;
    double offset;
  };
  LateralPath() = default;
  explicit LateralPath(std::vector<Knot> knots);  // knots sorted by distance, distinct
  double offset(double distance) const;
  double slope(double distance) const;  // d offset / d distance
  const std::vector<Knot>& knots() const { return knots_; }

 private:
  std::vector<Knot> knots_;
  std::vector<double> tangents_;
};

// The skier's lateral position (course x) at a distance of the skier along the course:
// out at each buoy's side, in the middle at the gates, joined by half cosine waves.
double skier_course_x(double skier_distance, Direction direction);

}  // namespace pathvane::render

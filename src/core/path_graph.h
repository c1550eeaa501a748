#pragma once
// The path graph of the results screen, in twips from the window's top-left corner
// (15 twips to a pixel, y downwards): a box 20 cm either side of the boat's reference
// line over the 259 m of the course, a line at each skier buoy reaching out to the buoy's
// side, and the recorded samples joined in order into a path.
#include <array>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/uncertainty.h"

namespace pathvane {

struct GraphLine {
  const char* name;
  int x1, y1, x2, y2;
  bool dotted;
};

inline constexpr std::array<GraphLine, 13> kGraphLines{{
    {"Line1", 7200, 300, 7200, 6135, false},    // 20 cm left edge
    {"Line2", 7800, 300, 7800, 6135, false},    // reference line
    {"Line3", 8400, 300, 8400, 6135, false},    // 20 cm right edge
    {"Line4", 7200, 300, 8400, 300, false},     // top, course position 0
    {"Line5", 7200, 6135, 8400, 6135, false},   // bottom
    {"Line6", 8400, 900, 6600, 900, false},     // buoy at 26.7 m, reaching left
    {"Line7", 7200, 1830, 9000, 1830, false},   // buoy at 68 m, reaching right
    {"Line8", 8400, 2760, 6600, 2760, false},   // buoy at 109.3 m, reaching left
    {"Line9", 7200, 3675, 9000, 3675, false},   // buoy at 150 m, reaching right
    {"Line10", 8400, 4605, 6600, 4605, false},  // buoy at 191.3 m, reaching left
    {"Line11", 7200, 5520, 9000, 5520, false},  // buoy at 232 m, reaching right
    {"Line12", 7500, 300, 7500, 6135, true},    // 10 cm left
    {"Line13", 8100, 300, 8100, 6135, true},    // 10 cm right
}};

// The buoy number labels: name and top-left corner. Left side first, top to bottom, then
// the right side top to bottom.
struct GraphLabel {
  const char* name;
  int x, y;
};
inline constexpr std::array<GraphLabel, 6> kBuoyLabels{{
    {"Label8", 6240, 720},
    {"Label6", 6240, 2640},
    {"Label4", 6240, 4440},
    {"Label7", 9120, 1680},
    {"Label5", 9120, 3480},
    {"Label3", 9120, 5400},
}};

inline constexpr const char* kScaleText = "20   10    0   10   20";
inline constexpr int kScaleX = 7080;
inline constexpr int kScaleY = 6240;

struct TwipPoint {
  double x = 0, y = 0;
  bool operator==(const TwipPoint&) const = default;
};

// x of a deviation in metres (course x - 1.25): positive plots to the left.
double graph_x(double deviation);
// y of an along-course position in metres, 0 at the top.
double graph_y(double position);

// Where the pen starts: the top of the reference line when the boat comes toward the
// camera, its bottom when it goes away.
TwipPoint pen_start(bool towards_camera);

// The texts of Label3..Label8 (index 0..5) for the direction.
std::array<std::string, 6> buoy_label_texts(bool towards_camera);

// The path: the pen start followed by every stored sample, buoy 1 to 6, in recorded
// order, using the raw deviations. A sample whose position or deviation is not a finite
// number is left out; points far outside the window are kept within a bounded range so
// they can be drawn.
std::vector<TwipPoint> path_points(const BuoySamples& samples, bool towards_camera);

struct TwipSegment {
  TwipPoint from, to;
  bool operator==(const TwipSegment&) const = default;
};

// Half the height of the ticks that end an error bar, twips.
inline constexpr double kErrorBarCap = 60;

// A buoy's mean deviation with its uncertainty: a horizontal bar through the mean from
// the mean plus the uncertainty to the mean minus it, with a tick at each end. Like the
// path it uses the raw deviation (positive to the left).
struct ErrorBar {
  int buoy = 0;
  TwipPoint mean;              // the report's mean, at the mean position of the buoy's samples
  double left = 0, right = 0;  // x of the bar's ends
  // The bar and its two end ticks.
  std::vector<TwipSegment> segments() const;
};

// The error bar of every buoy that has a mean and a known uncertainty, buoy 1 to 6; the
// uncertainty as the report prints it (rounded up to whole centimetres).
std::vector<ErrorBar> error_bars(const BuoySamples& samples, const PassUncertainty& uncertainty);

}  // namespace pathvane

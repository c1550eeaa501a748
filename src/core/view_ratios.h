#pragma once
// The view-ratio check run after a setup file is loaded: how much of the screen width the
// two near (lower) and the two far (upper) gate buoys span, in percent.
#include <optional>
#include <string>
#include <string_view>

#include "core/calibration.h"

namespace pathvane {

struct ViewRatios {
  double front_ratio = 0;  // lower buoys
  double back_ratio = 0;   // upper buoys
  // The warning shown when the far buoys span less than a sixth of the screen.
  std::optional<std::string> warning;
};

// screen_width_px is the screen width in pixels as text; the box texts are the screen x
// boxes of the four buoys (twips). A screen width that does not read as a positive number
// gives ratios of 0.
ViewRatios check_view_ratios(std::string_view screen_width_px, std::string_view lower_left_x,
                             std::string_view lower_right_x, std::string_view upper_left_x,
                             std::string_view upper_right_x);

// The same check on the marks of a calibration (its points, twips), so that the ratios
// follow whichever set-up is in use: loaded from a file or marked by hand.
ViewRatios check_view_ratios(double screen_width_px, const Calibration& calibration);

}  // namespace pathvane

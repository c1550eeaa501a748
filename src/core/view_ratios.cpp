/*
 * Measures how much of the screen width the near and far gate buoy pairs span, and builds a
 * warning when the far pair spans less than a sixth. Both entry points reduce their inputs to
 * numbers and hand them to ratios_of: one takes calibration points, and the other reads box texts
 * through number_value.
 */
#include "core/view_ratios.h"

#include <cmath>

#include "core/number_text.h"
#include "core/twips.h"

namespace pathvane {
namespace {

double share(double a, double b, double width_px) {
  // The pixel width is converted to twips so that both sides are in one unit, and a non-finite
  // ratio becomes 0.
  const double ratio = std::fabs(a - b) * 100 / twips::from_pixels(width_px);
  return std::isfinite(ratio) ? ratio : 0.0;
}

std::string whole_digits(double value) {
  const double whole = int_floor(value);
  // Non-finite values and values beyond 1e15 print as "0", which keeps the cast to long long in
  // range.
  if (!std::isfinite(whole) || std::fabs(whole) > 1e15) return "0";
  return std::to_string(static_cast<long long>(whole));
}

ViewRatios ratios_of(double width, double lower_left_x, double lower_right_x, double upper_left_x,
                     double upper_right_x) {
  ViewRatios r;
  // A width of zero or below leaves both ratios at 0, and that still raises the warning.
  if (width > 0) {
    r.front_ratio = share(lower_right_x, lower_left_x, width);
    r.back_ratio = share(upper_right_x, upper_left_x, width);
  }
  constexpr double minimum = 100.0 / 6;
  if (minimum > r.back_ratio) {
    r.warning = "Warning - back ratio is " + whole_digits(r.back_ratio) + "%" + " where " +
                whole_digits(minimum) + "% minimum is required";
  }
  return r;
}

}  // namespace

ViewRatios check_view_ratios(double screen_width_px, const Calibration& calibration) {
  return ratios_of(screen_width_px, calibration.point(GateBuoy::LowerLeft).screen_x,
                   calibration.point(GateBuoy::LowerRight).screen_x,
                   calibration.point(GateBuoy::UpperLeft).screen_x,
                   calibration.point(GateBuoy::UpperRight).screen_x);
}

ViewRatios check_view_ratios(std::string_view screen_width_px, std::string_view lower_left_x,
                             std::string_view lower_right_x, std::string_view upper_left_x,
                             std::string_view upper_right_x) {
  return ratios_of(number_value(screen_width_px), number_value(lower_left_x),
                   number_value(lower_right_x), number_value(upper_left_x),
                   number_value(upper_right_x));
}

}  // namespace pathvane

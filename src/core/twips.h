#pragma once
// Twips, the unit of positions on the setup, measurement and results screens: 15 to a
// pixel, from the top-left corner of a screen's client area (and of the capture picture
// shown there). The one place that converts between twips and pixels.
#include <cmath>

namespace pathvane::twips {

inline constexpr double kPerPixel = 15.0;

// Exact pixel positions, for drawing.
constexpr double to_pixels(double twips) {
  return twips / kPerPixel;
}
constexpr double from_pixels(double pixels) {
  return pixels * kPerPixel;
}

// Capture pixel j shows twips 15 j, its centre: the position in pixel coordinates (from
// the picture's corner) where a mark at the given twips is drawn, 15 j at j + 0.5.
constexpr double to_pixel_centre(double twips) {
  return to_pixels(twips) + 0.5;
}
// The twips of the pixel under a mouse position in pixel coordinates.
inline double pixel_under(double pixels) {
  return from_pixels(std::floor(pixels));
}

// The nearest whole pixel, for placing controls.
inline int nearest_pixel(double twips) {
  return static_cast<int>(std::lround(to_pixels(twips)));
}

// The whole pixel a position falls in, rounded down.
inline int pixel_floor(double twips) {
  return static_cast<int>(std::floor(to_pixels(twips)));
}

}  // namespace pathvane::twips

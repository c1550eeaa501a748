/*
 * Computes the picture's on-screen size: the display size is multiplied by the zoom, then both
 * sides are shrunk by one common factor, never above 1, so the picture fits the room, and each
 * side is rounded to a whole pixel.
 */
#include "core/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace pathvane {

PictureSize fitted_picture_size(PictureSize display, int zoom_percent, PictureSize room) {
  if (display.width <= 0 || display.height <= 0 || zoom_percent <= 0) return {};
  const double w = display.width * (zoom_percent / 100.0);
  const double h = display.height * (zoom_percent / 100.0);
  double scale = 1.0;
  if (room.width > 0 && room.height > 0) {
    // Example: a 1000x500 display at 200% in an 800x800 room is 2000x1000, and scale = min(1, 0.4,
    // 0.8) = 0.4, giving 800x400.
    scale = std::min({1.0, room.width / w, room.height / h});
  }
  const auto side = [](double v, int bound) {
    const int rounded = std::max(1, static_cast<int>(std::lround(v)));
    return bound > 0 ? std::min(rounded, bound) : rounded;
  };
  // Rounding can push a scaled side one pixel past the room, so sides are clamped to the room only
  // when the picture was actually shrunk.
  const bool bounded = scale < 1.0;
  return {side(w * scale, bounded ? room.width : 0), side(h * scale, bounded ? room.height : 0)};
}

}  // namespace pathvane

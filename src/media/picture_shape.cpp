/*
 * Reads a display matrix into a clockwise quarter turn and a sample aspect ratio into a display
 * width.
 */
#include "media/picture_shape.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/rational.h>
}

#include <cmath>

namespace pathvane {

int upright_turn(const std::int32_t* matrix) {
  if (!matrix) return 0;
  // The first two columns in 16.16 fixed point: a mirror turns the determinant negative.
  const double determinant = static_cast<double>(matrix[0]) * matrix[4] -
                             static_cast<double>(matrix[1]) * matrix[3];
  // A zero determinant (no proper picture) is refused along with mirrors.
  if (!(determinant > 0)) return -1;
  const double counterclockwise = av_display_rotation_get(matrix);
  if (!std::isfinite(counterclockwise)) return -1;
  // A counterclockwise 90 becomes -90, wrapped to a clockwise 270.
  double clockwise = std::fmod(-counterclockwise, 360.0);
  if (clockwise < 0) clockwise += 360.0;
  const double quarter = std::round(clockwise / 90.0);
  // Within 1 degree of a quarter: 359.5 rounds to quarter 4, and % 4 makes it 0.
  if (std::abs(clockwise - quarter * 90.0) > 1.0) return -1;
  return static_cast<int>(quarter) % 4 * 90;
}

PixelShape pixel_shape(int width, int height, int num, int den) {
  PixelShape shape;
  if (num > 0 && den > 0) {
    AVRational reduced{1, 1};
    // Reduced with terms up to 1 << 20; 64:45 on a 720-pixel width gives 1024.
    av_reduce(&reduced.num, &reduced.den, num, den, 1 << 20);
    const double display = std::round(static_cast<double>(width) * reduced.num / reduced.den);
    const double ratio = static_cast<double>(reduced.num) / reduced.den;
    if (ratio >= 0.125 && ratio <= 8 && display >= 1 && display <= kMaxPictureSide) {
      shape.num = reduced.num;
      shape.den = reduced.den;
      shape.display_width = static_cast<int>(display);
    } else {
      shape.absurd = true;
    }
  }
  // Unknown or absurd shapes keep the stored width.
  if (shape.display_width == 0) shape.display_width = width;
  shape.display_height = height;
  return shape;
}

}  // namespace pathvane

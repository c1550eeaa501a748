#pragma once
// The shape a video is meant to be seen in, from what its file says: the shape of a
// stored pixel (sample aspect ratio) and the turn that stands the picture upright
// (display matrix). Files say odd things (0/0, 0/1, 1000:1, 37 degrees); these read
// them into something the player can show, or say that they cannot be right.
#include <cstdint>

namespace pathvane {

// A picture's largest side, stored or as seen, that the program shows.
inline constexpr int kMaxPictureSide = 8192;

struct PixelShape {
  int num = 1;  // pixel width over height, reduced; 1/1 when not known or absurd
  int den = 1;
  int display_width = 0;  // the stored width scaled by num / den, rounded
  int display_height = 0;
  bool absurd = false;  // the file gave a shape that cannot be right; taken as square
};

// The shape of pixels the file gives as num:den for a width x height picture. Unknown
// (either part 0 or below) is square and not absurd; a shape beyond 1:8 or 8:1, or one
// that would make the picture wider than kMaxPictureSide, is absurd.
PixelShape pixel_shape(int width, int height, int num, int den);

// The clockwise turn in degrees (0, 90, 180, 270) that stands the picture upright, from a
// display matrix of 9 numbers (null: no matrix, no turn); -1 when the matrix turns by
// another angle, mirrors or cannot be read.
int upright_turn(const std::int32_t* matrix);

}  // namespace pathvane

#pragma once
// The pictures the vision routines work on: 8-bit grey, held by a cv::Mat that owns its
// pixels. A decoded frame or a capture comes in as a plain pixel buffer (the layers above
// keep their pictures in their own types) and is copied once into grey.
#include <cstddef>
#include <opencv2/core.hpp>

namespace pathvane::vision {

enum class PixelLayout {
  Grey8,   // one byte a pixel
  Bgrx32,  // four bytes a pixel, blue first (a 32-bit 0xffRRGGBB word on a little-endian machine)
  Rgb24,   // three bytes a pixel, red first
};

struct PixelBuffer {
  const unsigned char* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // bytes from one row to the next
  PixelLayout layout = PixelLayout::Grey8;
};

// The buffer as an 8-bit grey picture of its own (luma with the Rec. 601 weights); an empty
// matrix when the buffer is not a usable picture (no data, a size below 1, a stride shorter
// than a row).
cv::Mat grey_picture(const PixelBuffer& buffer);

}  // namespace pathvane::vision

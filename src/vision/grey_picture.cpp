/*
 * Converts a caller's pixel buffer into an 8-bit grey cv::Mat that owns its pixels. The buffer is
 * checked against its layout's byte count, then a header laid over the caller's memory is either
 * cloned (grey) or colour-converted into a new matrix.
 */
#include "vision/grey_picture.h"

#include <opencv2/imgproc.hpp>

namespace pathvane::vision {

namespace {

// A layout not listed gives 0, which grey_picture treats as an unusable buffer.
int bytes_per_pixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Grey8:
      return 1;
    case PixelLayout::Bgrx32:
      return 4;
    case PixelLayout::Rgb24:
      return 3;
  }
  return 0;
}

}  // namespace

cv::Mat grey_picture(const PixelBuffer& buffer) {
  const int bytes = bytes_per_pixel(buffer.layout);
  if (buffer.data == nullptr || buffer.width < 1 || buffer.height < 1 || bytes == 0 ||
      buffer.stride < static_cast<std::ptrdiff_t>(buffer.width) * bytes) {
    return {};
  }
  // A header over the caller's pixels; cvtColor and clone write into memory of our own.
  auto* pixels = const_cast<unsigned char*>(buffer.data);
  // The stride becomes the header's step, so row padding is skipped.
  const auto step = static_cast<std::size_t>(buffer.stride);
  cv::Mat grey;
  switch (buffer.layout) {
    case PixelLayout::Grey8:
      grey = cv::Mat(buffer.height, buffer.width, CV_8UC1, pixels, step).clone();
      break;
    case PixelLayout::Bgrx32:
      cv::cvtColor(cv::Mat(buffer.height, buffer.width, CV_8UC4, pixels, step), grey,
                   cv::COLOR_BGRA2GRAY);
      break;
    case PixelLayout::Rgb24:
      cv::cvtColor(cv::Mat(buffer.height, buffer.width, CV_8UC3, pixels, step), grey,
                   cv::COLOR_RGB2GRAY);
      break;
  }
  return grey;
}

}  // namespace pathvane::vision

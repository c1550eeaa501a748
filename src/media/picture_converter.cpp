/*
 * Converts one decoded frame into packed RGB in a buffer from the converter's own pool, through a
 * cached swscale context. plain_format renames full-range YUV formats and passes the range on to
 * the colourspace setup. convert pads rows to a 64-byte multiple, takes a buffer, credits the
 * pool's counter changes to the caller's counters, and fills out only after scaling succeeds.
 */
#include "media/picture_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace pathvane {
namespace {

// Rows of a converted picture start on this boundary, as SIMD conversion wants.
constexpr int kRowAlign = 64;

// The full-range YUV formats that swscale wants named by their plain counterpart.
AVPixelFormat plain_format(AVPixelFormat format, bool& full_range) {
  // Only sets full_range to true; other formats keep the flag the caller took from the frame's
  // colour range.
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      full_range = true;
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      full_range = true;
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      full_range = true;
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      full_range = true;
      return AV_PIX_FMT_YUV440P;
    default:
      return format;
  }
}

}  // namespace

bool PictureConverter::convert(const AVFrame& frame, RgbPicture& out, DecoderCounters& counters) {
  const AVFrame* picture = &frame;
  bool full_range = picture->color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat source =
      plain_format(static_cast<AVPixelFormat>(picture->format), full_range);
  const bool wide = layout_ == PixelLayout::Xrgb32;
  // AV_PIX_FMT_RGB32 is 0xAARRGGBB in the machine's byte order; a picture without alpha
  // comes out opaque.
  const AVPixelFormat target = wide ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_RGB24;
  // release hands the old context to sws_getCachedContext, which reuses it when the parameters
  // match and otherwise frees it and makes a new one; reset owns the result.
  sws_.reset(sws_getCachedContext(sws_.release(), picture->width, picture->height, source,
                                 picture->width, picture->height, target, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr));
  if (!sws_) return false;
  const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
  // Source range as the file says, destination full range; brightness 0, contrast and saturation 1
  // << 16 (1.0 in 16.16).
  sws_setColorspaceDetails(sws_.get(), coefficients, full_range ? 1 : 0, coefficients, 1, 0, 1 << 16,
                           1 << 16);
  const int row_bytes = picture->width * (wide ? 4 : 3);
  // A 1000-pixel row in Rgb24 is 3000 bytes, rounded up to 3008.
  const int stride = (row_bytes + kRowAlign - 1) / kRowAlign * kRowAlign;
  const PicturePool::Counters before = pool_->counters();
  PooledBuffer buffer = pool_->take(static_cast<std::size_t>(stride) * picture->height);
  // The counters' change across the take shows whether the buffer was reused or newly allocated.
  const PicturePool::Counters after = pool_->counters();
  counters.buffers_allocated += after.allocated - before.allocated;
  counters.buffers_reused += after.reused - before.reused;
  if (!buffer) return false;
  uint8_t* planes[4] = {buffer.data(), nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  if (sws_scale(sws_.get(), picture->data, picture->linesize, 0, picture->height, planes, strides) <=
      0) {
    // Returning here drops `buffer`, which goes back to the pool; out is untouched.
    return false;
  }
  ++counters.frames_converted;
  out.width = picture->width;
  out.height = picture->height;
  out.stride = stride;
  out.layout = layout_;
  out.pixels = std::move(buffer);
  return true;
}

}  // namespace pathvane

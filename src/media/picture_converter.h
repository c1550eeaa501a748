#pragma once
// Turns a decoded picture into the RGB layout the program shows, in memory from a pool
// of its own (media/picture_pool.h), so that one conversion after another reuses the
// same buffers. Not thread-safe: its owner serialises the calls.
#include <memory>

#include "media/av_handles.h"
#include "media/picture_pool.h"
#include "media/video_decoder.h"

namespace pathvane {

class PictureConverter {
 public:
  explicit PictureConverter(PixelLayout layout = PixelLayout::Rgb24) : layout_(layout) {}
  void set_layout(PixelLayout layout) { layout_ = layout; }

  // Converts picture into out, counting the conversion and the buffers it took in
  // counters. False when it cannot be converted (out is then left unchanged).
  bool convert(const AVFrame& picture, RgbPicture& out, DecoderCounters& counters);

 private:
  PixelLayout layout_;
  av::SwsPtr sws_;
  std::shared_ptr<PicturePool> pool_ = PicturePool::make();
};

}  // namespace pathvane

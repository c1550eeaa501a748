#include "media/frame_cache.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace pathvane {
namespace {

// Rows of a kept picture start on this boundary, as SIMD conversion wants.
constexpr int kRowAlign = 64;

}  // namespace

std::size_t FrameCache::picture_bytes(const AVFrame& picture) {
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(picture.format),
                                            picture.width, picture.height, 1);
  return size > 0 ? static_cast<std::size_t>(size) : 1;
}

void FrameCache::put(long long slot, const AVFrame& picture) {
  if (kept_.count(slot)) return;
  const std::size_t size = picture_bytes(picture);
  if (size > limit_) return;
  // Room first, so that the memory of a picture let go of is taken again at once.
  shrink_to(limit_ - size);
  Kept kept;
  if (!copy(picture, kept)) return;  // out of memory: the picture is simply not kept
  kept.bytes = size;
  order_.push_back(slot);
  kept.place = std::prev(order_.end());
  kept_.emplace(slot, std::move(kept));
  bytes_ += size;
}

bool FrameCache::copy(const AVFrame& picture, Kept& into) {
  const auto format = static_cast<AVPixelFormat>(picture.format);
  const int bytes = av_image_get_buffer_size(format, picture.width, picture.height, kRowAlign);
  if (bytes <= 0) return false;
  into.memory = pool_->take(static_cast<std::size_t>(bytes));
  into.picture.reset(av_frame_alloc());
  if (!into.memory || !into.picture || av_frame_copy_props(into.picture.get(), &picture) < 0) {
    return false;
  }
  AVFrame& kept = *into.picture;
  kept.format = picture.format;
  kept.width = picture.width;
  kept.height = picture.height;
  if (av_image_fill_arrays(kept.data, kept.linesize, into.memory.data(), format, picture.width,
                           picture.height, kRowAlign) < 0) {
    return false;
  }
  const std::uint8_t* from[4] = {picture.data[0], picture.data[1], picture.data[2], picture.data[3]};
  av_image_copy(kept.data, kept.linesize, from, picture.linesize, format, picture.width,
                picture.height);
  return true;
}

const AVFrame* FrameCache::find(long long slot) {
  auto it = kept_.find(slot);
  if (it == kept_.end()) return nullptr;
  order_.splice(order_.end(), order_, it->second.place);
  return it->second.picture.get();
}

void FrameCache::set_limit(std::size_t bytes) {
  limit_ = bytes;
  shrink_to(limit_);
}

void FrameCache::clear() {
  kept_.clear();
  order_.clear();
  bytes_ = 0;
}

void FrameCache::shrink_to(std::size_t bytes) {
  while (bytes_ > bytes && !order_.empty()) {
    auto oldest = kept_.find(order_.front());
    bytes_ -= oldest->second.bytes;
    kept_.erase(oldest);
    order_.pop_front();
  }
}

}  // namespace pathvane

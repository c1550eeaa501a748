/*
 * Keeps decoded pictures within a byte limit, dropping the least recently used first. A map from
 * slot to the picture reference and its byte count pairs with a list ordering slots by use; put
 * evicts from the list's front, and find moves a slot to its back.
 */
#include "media/frame_cache.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace pathvane {

std::size_t FrameCache::picture_bytes(const AVFrame& picture) {
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(picture.format),
                                            picture.width, picture.height, 1);
  // A zero size or an error code counts as one byte, so every kept picture adds to bytes_.
  return size > 0 ? static_cast<std::size_t>(size) : 1;
}

void FrameCache::put(long long slot, const AVFrame& picture) {
  if (kept_.count(slot)) return;
  const std::size_t size = picture_bytes(picture);
  if (size > limit_) return;
  av::FramePtr reference(av_frame_clone(&picture));
  if (!reference) return;  // out of memory: the picture is simply not kept
  // Checked above that size <= limit_, so limit_ - size cannot wrap around.
  shrink_to(limit_ - size);
  order_.push_back(slot);
  kept_.emplace(slot, Kept{std::move(reference), size, std::prev(order_.end())});
  bytes_ += size;
}

const AVFrame* FrameCache::find(long long slot) {
  auto it = kept_.find(slot);
  if (it == kept_.end()) return nullptr;
  // splice moves the node itself, so the iterator stored in Kept stays valid.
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

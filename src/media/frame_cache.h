#pragma once
// Decoded pictures kept by frame number, in the decoder's own pixel format, so that a
// step back onto a picture decoded a moment ago costs no decoding. The least recently
// used picture goes first once the pictures kept would take more bytes than the limit;
// the bytes kept never exceed it. A picture is held by reference (av_frame_ref), not
// copied. Not thread-safe: its owner serialises the calls.
#include <cstddef>
#include <list>
#include <unordered_map>

#include "media/av_handles.h"

namespace pathvane {

class FrameCache {
 public:
  static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;

  explicit FrameCache(std::size_t limit_bytes = kDefaultLimit) : limit_(limit_bytes) {}

  // Keeps picture as the one of this slot, the most recently used. Nothing changes when
  // the slot is already kept, or when the picture alone is larger than the limit.
  void put(long long slot, const AVFrame& picture);
  // The picture of this slot, made the most recently used; nullptr when not kept. The
  // pointer stays valid until the next put, set_limit or clear.
  const AVFrame* find(long long slot);
  bool contains(long long slot) const { return kept_.count(slot) != 0; }

  // Lowers or raises the limit, letting go of the least recently used pictures as needed.
  void set_limit(std::size_t bytes);
  std::size_t limit() const { return limit_; }
  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return kept_.size(); }
  void clear();

  // What a picture counts for against the limit: its pixel planes.
  static std::size_t picture_bytes(const AVFrame& picture);

 private:
  struct Kept {
    av::FramePtr picture;
    std::size_t bytes = 0;
    std::list<long long>::iterator place;  // in order_
  };
  void shrink_to(std::size_t bytes);

  std::unordered_map<long long, Kept> kept_;
  std::list<long long> order_;  // least recently used first
  std::size_t bytes_ = 0;
  std::size_t limit_;
};

}  // namespace pathvane

/*
 * Hands out av_malloc'd buffers shared through a shared_ptr whose deleter returns the memory to
 * the pool, which keeps at most keep_ free buffers of the one size last asked for. take reuses a
 * free buffer under the mutex or allocates outside it; the deleter holds only a weak_ptr, so a
 * buffer released after the pool is gone is freed directly.
 */
#include "media/picture_pool.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace pathvane {

void PicturePool::Free::operator()(std::uint8_t* p) const {
  av_free(p);
}

std::shared_ptr<PicturePool> PicturePool::make(std::size_t keep) {
  // new, not make_shared, since the constructor is private.
  return std::shared_ptr<PicturePool>(new PicturePool(keep));
}

PooledBuffer PicturePool::take(std::size_t bytes) {
  std::unique_ptr<std::uint8_t, Free> memory;
  {
    const std::lock_guard lock(mutex_);
    // A different size drops every free buffer, so alternating sizes never reuse one.
    if (bytes != bytes_) {
      free_.clear();
      bytes_ = bytes;
    }
    if (!free_.empty()) {
      memory = std::move(free_.back());
      free_.pop_back();
      ++counters_.reused;
    }
  }
  if (!memory) {
    // Allocated outside the lock, so other threads are not held up by it.
    memory.reset(static_cast<std::uint8_t*>(av_malloc(bytes)));
    if (!memory) return {};
    const std::lock_guard lock(mutex_);
    ++counters_.allocated;
  }
  // The holder's last copy hands the memory back; the pool may be gone by then.
  std::weak_ptr<PicturePool> pool = weak_from_this();
  // From here the deleter owns the memory, even when making the shared count throws.
  std::uint8_t* raw = memory.release();
  std::shared_ptr<std::uint8_t> shared(raw, [pool, bytes](std::uint8_t* p) {
    if (const std::shared_ptr<PicturePool> owner = pool.lock()) {
      owner->give_back(p, bytes);
    } else {
      av_free(p);
    }
  });
  return PooledBuffer(std::move(shared), bytes);
}

void PicturePool::give_back(std::uint8_t* memory, std::size_t bytes) {
  std::unique_ptr<std::uint8_t, Free> owned(memory);
  const std::lock_guard lock(mutex_);
  // A buffer of an older size, or one beyond keep_, is freed as `owned` goes out of scope.
  if (bytes == bytes_ && free_.size() < keep_) free_.push_back(std::move(owned));
}

PicturePool::Counters PicturePool::counters() const {
  const std::lock_guard lock(mutex_);
  return counters_;
}

std::size_t PicturePool::free_buffers() const {
  const std::lock_guard lock(mutex_);
  return free_.size();
}

}  // namespace pathvane

#pragma once
// Memory for converted pictures, reused from one picture to the next. A fresh buffer the
// size of an HD or 4K picture costs thousands of page faults the first time it is
// written; a buffer from the pool has been written before. A buffer goes back to its pool
// when the last holder lets go of it, from any thread; the pool keeps a few free buffers
// of the size last asked for and frees the rest. Buffers may outlive the pool.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pathvane {

// One buffer from a pool, shared by its holders: copies share it, and the memory goes
// back to the pool once the last copy is gone. Empty when default-made.
class PooledBuffer {
 public:
  PooledBuffer() = default;
  std::uint8_t* data() { return memory_.get(); }
  const std::uint8_t* data() const { return memory_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return !memory_; }
  explicit operator bool() const { return memory_ != nullptr; }
  // How many holders share the memory (for tests and diagnostics).
  long use_count() const { return memory_.use_count(); }

 private:
  friend class PicturePool;
  PooledBuffer(std::shared_ptr<std::uint8_t> memory, std::size_t size)
      : memory_(std::move(memory)), size_(size) {}
  std::shared_ptr<std::uint8_t> memory_;
  std::size_t size_ = 0;
};

class PicturePool : public std::enable_shared_from_this<PicturePool> {
 public:
  struct Counters {
    long long allocated = 0;  // buffers made afresh
    long long reused = 0;     // buffers handed out again from the free ones
  };

  // A pool keeping at most `keep` free buffers.
  static std::shared_ptr<PicturePool> make(std::size_t keep = 4);

  // A buffer of exactly `bytes` (aligned for SIMD): a free one of that size when there is
  // one, else a new one (its contents are then undefined, not zeroed). Asking for another
  // size lets go of the free buffers of the old size. Empty when out of memory.
  PooledBuffer take(std::size_t bytes);

  Counters counters() const;
  std::size_t free_buffers() const;

 private:
  explicit PicturePool(std::size_t keep) : keep_(keep) {}
  struct Free {
    void operator()(std::uint8_t* p) const;
  };
  void give_back(std::uint8_t* memory, std::size_t bytes);

  mutable std::mutex mutex_;
  std::size_t keep_;
  std::size_t bytes_ = 0;  // the size of the free buffers
  std::vector<std::unique_ptr<std::uint8_t, Free>> free_;
  Counters counters_;
};

}  // namespace pathvane

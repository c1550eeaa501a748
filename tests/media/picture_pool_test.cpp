// Converted pictures take their memory from a pool: a buffer let go is handed out again,
// a buffer still held never is, and buffers may outlive their pool.
#include "media/picture_pool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace pathvane {
namespace {

TEST(PicturePool, ABufferLetGoIsHandedOutAgain) {
  auto pool = PicturePool::make(4);
  const std::uint8_t* first = nullptr;
  {
    PooledBuffer a = pool->take(1000);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.size(), 1000u);
    first = a.data();
  }
  EXPECT_EQ(pool->free_buffers(), 1u);
  PooledBuffer b = pool->take(1000);
  EXPECT_EQ(b.data(), first);
  EXPECT_EQ(pool->counters().allocated, 1);
  EXPECT_EQ(pool->counters().reused, 1);
}

TEST(PicturePool, ABufferStillHeldIsNeverHandedOut) {
  auto pool = PicturePool::make(4);
  std::vector<PooledBuffer> held;
  std::set<const std::uint8_t*> seen;
  for (int i = 0; i < 6; ++i) {
    held.push_back(pool->take(64));
    held.back().data()[0] = static_cast<std::uint8_t>(i);
    seen.insert(held.back().data());
  }
  EXPECT_EQ(seen.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(held[static_cast<std::size_t>(i)].data()[0], i);
  // A copy shares the buffer: it goes back only when both are gone.
  PooledBuffer copy = held[0];
  held.clear();
  EXPECT_EQ(pool->free_buffers(), 4u);  // no more than `keep` are kept
  const PooledBuffer next = pool->take(64);
  EXPECT_NE(next.data(), copy.data());
  EXPECT_EQ(pool->counters().allocated, 6);
  EXPECT_EQ(pool->counters().reused, 1);
}

TEST(PicturePool, AnotherSizeLetsGoOfTheOldBuffers) {
  auto pool = PicturePool::make(4);
  { PooledBuffer a = pool->take(100); }
  EXPECT_EQ(pool->free_buffers(), 1u);
  PooledBuffer b = pool->take(200);
  EXPECT_EQ(pool->free_buffers(), 0u);
  EXPECT_EQ(pool->counters().allocated, 2);
  EXPECT_EQ(pool->counters().reused, 0);
  { PooledBuffer old = pool->take(100); }  // a buffer of the old size...
  b = PooledBuffer();                      // ...and of the new one come back
  EXPECT_EQ(pool->free_buffers(), 1u);     // only the size last asked for is kept
}

TEST(PicturePool, BuffersOutliveThePoolAndComeBackFromAnyThread) {
  PooledBuffer kept;
  {
    auto pool = PicturePool::make(2);
    kept = pool->take(32);
    PooledBuffer elsewhere = pool->take(32);
    std::thread([b = std::move(elsewhere)]() mutable { b = PooledBuffer(); }).join();
    EXPECT_EQ(pool->free_buffers(), 1u);
  }
  kept.data()[31] = 7;  // still valid; freed when let go, with no pool to go back to
  EXPECT_EQ(kept.data()[31], 7);
}

}  // namespace
}  // namespace pathvane

// The decoded pictures kept for stepping back: least recently used out first, never more
// bytes than the limit, a lookup makes a picture recent again.
#include "media/frame_cache.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace pathvane {
namespace {

// A grey picture of width x height bytes whose first pixel holds tag.
av::FramePtr picture(int width, int height, int tag) {
  av::FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_GRAY8;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  frame->data[0][0] = static_cast<std::uint8_t>(tag);
  return frame;
}

std::vector<long long> kept(const FrameCache& cache, std::initializer_list<long long> slots) {
  std::vector<long long> found;
  for (long long s : slots) {
    if (cache.contains(s)) found.push_back(s);
  }
  return found;
}

TEST(FrameCache, LetsGoOfTheLeastRecentlyUsedFirst) {
  FrameCache cache(300);
  for (int s : {1, 2, 3}) cache.put(s, *picture(10, 10, s));
  EXPECT_EQ(cache.bytes(), 300u);
  cache.put(4, *picture(10, 10, 4));
  EXPECT_EQ(kept(cache, {1, 2, 3, 4}), (std::vector<long long>{2, 3, 4}));
  cache.put(5, *picture(20, 10, 5));  // two pictures' worth: 2 and 3 go
  EXPECT_EQ(kept(cache, {1, 2, 3, 4, 5}), (std::vector<long long>{4, 5}));
  EXPECT_EQ(cache.bytes(), 300u);
}

TEST(FrameCache, ALookupMakesAPictureRecent) {
  FrameCache cache(300);
  for (int s : {1, 2, 3}) cache.put(s, *picture(10, 10, s));
  const AVFrame* one = cache.find(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->data[0][0], 1);
  cache.put(4, *picture(10, 10, 4));
  EXPECT_EQ(kept(cache, {1, 2, 3, 4}), (std::vector<long long>{1, 3, 4}));
  EXPECT_EQ(cache.find(2), nullptr);
  // contains() asks without touching the order: 3 is still the oldest.
  EXPECT_TRUE(cache.contains(3));
  cache.put(5, *picture(10, 10, 5));
  EXPECT_EQ(kept(cache, {1, 3, 4, 5}), (std::vector<long long>{1, 4, 5}));
}

TEST(FrameCache, NeverHoldsMoreBytesThanItsLimit) {
  FrameCache cache(1000);
  const int sides[] = {10, 17, 5, 30, 12, 1, 22, 31, 8};
  for (int k = 0; k < 60; ++k) {
    const int side = sides[k % 9];
    cache.put(k, *picture(side, side, k));
    EXPECT_LE(cache.bytes(), 1000u) << "after " << k;
    std::size_t sum = 0;
    for (int s = 0; s <= k; ++s) {
      if (const AVFrame* p = cache.find(s)) {
        EXPECT_EQ(p->data[0][0], static_cast<std::uint8_t>(s));
        sum += FrameCache::picture_bytes(*p);
      }
    }
    EXPECT_EQ(cache.bytes(), sum);
  }
  // A picture larger than the limit is not kept and pushes nothing out.
  const std::size_t before = cache.size();
  cache.put(100, *picture(40, 40, 100));
  EXPECT_FALSE(cache.contains(100));
  EXPECT_EQ(cache.size(), before);
}

TEST(FrameCache, ALowerLimitLetsGoOfTheOldest) {
  FrameCache cache(1000);
  for (int s : {1, 2, 3, 4}) cache.put(s, *picture(10, 10, s));
  cache.find(1);
  cache.set_limit(250);
  EXPECT_EQ(kept(cache, {1, 2, 3, 4}), (std::vector<long long>{1, 4}));
  cache.set_limit(0);
  EXPECT_EQ(cache.size(), 0u);
  cache.put(5, *picture(1, 1, 5));
  EXPECT_EQ(cache.size(), 0u);  // a limit of 0 keeps nothing
}

TEST(FrameCache, ClearLetsGoOfEverything) {
  FrameCache cache(1000);
  for (int s : {1, 2, 3}) cache.put(s, *picture(10, 10, s));
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(cache.find(1), nullptr);
  cache.put(1, *picture(10, 10, 7));
  ASSERT_NE(cache.find(1), nullptr);
  EXPECT_EQ(cache.find(1)->data[0][0], 7);
}

TEST(FrameCache, KeepsTheDecodersPictureWithoutCopyingIt) {
  FrameCache cache(1000);
  av::FramePtr original = picture(10, 10, 9);
  const std::uint8_t* pixels = original->data[0];
  cache.put(1, *original);
  cache.put(1, *picture(10, 10, 3));  // the slot is kept already: nothing changes
  original.reset();                   // the decoder lets go of its frame
  const AVFrame* kept_picture = cache.find(1);
  ASSERT_NE(kept_picture, nullptr);
  EXPECT_EQ(kept_picture->data[0], pixels);
  EXPECT_EQ(kept_picture->data[0][0], 9);
  EXPECT_EQ(cache.bytes(), 100u);
}

}  // namespace
}  // namespace pathvane

// The decoder's memory (its picture pool, opaque 32-bit pictures, the cache budget) and
// the progress it tells on the way to a frame.
#include "media/video_decoder.h"

#include "media/memory_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "decoder_test_support.h"
#include "support/fixture_video.h"
#include "support/standard_fixtures.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::FixtureKind;
using testing::FixtureOptions;
using testing::FixtureVideo;

// Converted pictures come from the decoder's pool: stepping through a stretch with one
// picture at a time allocates two buffers and reuses them from then on.
TEST(DecoderMemory, ConvertedPicturesReuseTheirBuffers) {
  const FixtureVideo& video = testing::standard_fixture(FixtureKind::H264BframesMp4);
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  RgbPicture picture;
  for (long long n = 0; n < 40; ++n) {
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    ASSERT_EQ(number_on(picture), n);
  }
  for (long long n = 39; n >= 10; --n) {
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    ASSERT_EQ(number_on(picture), n);
  }
  const DecoderCounters c = decoder->counters();
  EXPECT_EQ(c.frames_converted, 70);
  EXPECT_LE(c.buffers_allocated, 2);
  EXPECT_EQ(c.buffers_allocated + c.buffers_reused, 70);

  // Pictures still held keep their own memory: the pool never hands out a buffer in use.
  std::vector<RgbPicture> held(5);
  for (long long n = 0; n < 5; ++n) {
    ASSERT_TRUE(decoder->picture(50 + n, held[static_cast<std::size_t>(n)], error)) << error;
  }
  for (long long n = 0; n < 5; ++n) {
    EXPECT_EQ(number_on(held[static_cast<std::size_t>(n)]), 50 + n);
  }
}

// The screen's layout: one opaque 32-bit word a pixel.
TEST(DecoderMemory, ThirtyTwoBitPicturesAreOpaque) {
  for (FixtureKind kind : {FixtureKind::MjpegAvi, FixtureKind::H264BframesMp4, FixtureKind::Ffv1Avi}) {
    std::string error;
    DecoderOptions options;
    options.layout = PixelLayout::Xrgb32;
    auto decoder = VideoDecoder::open(testing::standard_fixture(kind).path.string(), error, options);
    ASSERT_NE(decoder, nullptr) << error;
    RgbPicture picture;
    ASSERT_TRUE(decoder->picture(37, picture, error)) << error;
    ASSERT_EQ(picture.layout, PixelLayout::Xrgb32);
    ASSERT_GE(picture.stride, 64 * 4);
    std::vector<std::uint8_t> rgb(64 * 48 * 3);
    bool opaque = true;
    for (int y = 0; y < 48; ++y) {
      const auto* words = reinterpret_cast<const std::uint32_t*>(picture.row(y));
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t w = words[x];
        opaque = opaque && (w >> 24) == 0xFF;
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 64 + x) * 3];
        p[0] = static_cast<std::uint8_t>(w >> 16);
        p[1] = static_cast<std::uint8_t>(w >> 8);
        p[2] = static_cast<std::uint8_t>(w);
      }
    }
    EXPECT_TRUE(opaque) << testing::fixture_name(kind);
    EXPECT_EQ(testing::read_frame_number(rgb.data(), 64, 48, 64 * 3), 37)
        << testing::fixture_name(kind);
  }
}

TEST(DecoderMemory, TheCacheBudgetFollowsTheRule) {
  struct Case {
    FixtureKind kind;
    long long interval;
  } cases[] = {{FixtureKind::MjpegAvi, 1}, {FixtureKind::H264BframesMp4, 12},
               {FixtureKind::Mpeg4BframesAvi, 12}};
  const std::uint64_t memory = std::uint64_t{1} << 30;
  for (const Case& c : cases) {
    std::string error;
    DecoderOptions options;
    options.physical_memory = memory;
    auto decoder = VideoDecoder::open(testing::standard_fixture(c.kind).path.string(), error, options);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(decoder->keyframe_interval(), c.interval) << testing::fixture_name(c.kind);
    EXPECT_EQ(decoder->cache_limit(), cache_budget(64 * 48 * 3 / 2, c.interval, memory));
  }
  // Where memory is short the share rules: a quarter of 64 MiB is below the least.
  std::string error;
  DecoderOptions options;
  options.physical_memory = std::uint64_t{512} << 20;
  auto decoder = VideoDecoder::open(
      testing::standard_fixture(FixtureKind::MjpegAvi).path.string(), error, options);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->cache_limit(), std::size_t{128} << 20);
}

// Progress: after every picture, how many have come out of how many the frame needs.
TEST(DecoderProgress, CountsThePicturesUpToTheFrame) {
  struct Case {
    FixtureKind kind;
    long long from, to;  // landed on from, then asked for to
    long long needed;
  } cases[] = {
      {FixtureKind::H264BframesMp4, 95, 11, 12},  // back to keyframe 0: pictures 0..11
      {FixtureKind::H264BframesMp4, 95, 30, 7},   // keyframe 24: pictures 24..30
      {FixtureKind::H264BframesMp4, 30, 34, 4},   // on from 30: pictures 31..34
      {FixtureKind::Mpeg4BframesAvi, 95, 47, 12},
      {FixtureKind::MjpegAvi, 95, 47, 1},         // pictures stand alone
  };
  for (const Case& c : cases) {
    std::string error;
    DecoderOptions options;
    options.threads = 1;
    auto decoder = VideoDecoder::open(testing::standard_fixture(c.kind).path.string(), error, options);
    ASSERT_NE(decoder, nullptr) << error;
    decoder->set_cache_limit(0);
    RgbPicture picture;
    ASSERT_TRUE(decoder->picture(c.from, picture, error)) << error;
    std::vector<DecodeProgress> told;
    ASSERT_TRUE(decoder->picture(
        c.to, picture, error, [] { return false; },
        [&](const DecodeProgress& p) { told.push_back(p); }))
        << error;
    EXPECT_EQ(number_on(picture), c.to);
    ASSERT_FALSE(told.empty()) << c.to;
    for (std::size_t i = 0; i < told.size(); ++i) {
      EXPECT_EQ(told[i].needed, c.needed) << testing::fixture_name(c.kind) << " " << c.to;
      EXPECT_EQ(told[i].decoded, std::min<long long>(static_cast<long long>(i) + 1, c.needed));
    }
    EXPECT_EQ(told.back().decoded, c.needed) << testing::fixture_name(c.kind) << " " << c.to;
  }
}
}  // namespace
}  // namespace pathvane

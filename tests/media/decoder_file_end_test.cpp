// The decoder at the end of a file: a last keyframe interval cut short, a file cut off
// inside one.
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

// A recording stopped part-way through a keyframe interval: its last pictures come out
// when the decoder is told that the stream ends, on any number of threads.
TEST(DecoderFileEnd, ALastIntervalCutShortLandsExactly) {
  testing::TempFolder folder;
  for (FixtureKind kind : {FixtureKind::H264BframesMp4, FixtureKind::HevcMp4}) {
    FixtureOptions options;
    options.kind = kind;
    options.frames = 100;
    options.keyframe_interval = 60;  // the second interval stops after 40 frames
    const FixtureVideo video = testing::write_fixture_video(
        folder / ("end" + testing::fixture_extension(kind)), options);
    for (int threads : {1, 4}) {
      std::string error;
      DecoderOptions decoder_options;
      decoder_options.threads = threads;
      auto decoder = VideoDecoder::open(video.path.string(), error, decoder_options);
      ASSERT_NE(decoder, nullptr) << error;
      EXPECT_EQ(decoder->frame_count(), 100);
      EXPECT_EQ(decoder->keyframe_interval(), 60);
      decoder->set_cache_limit(0);
      RgbPicture picture;
      for (long long n : {99, 98, 60, 59, 99, 75, 96, 97, 98, 99, 0}) {
        ASSERT_TRUE(decoder->picture(n, picture, error)) << "frame " << n << ": " << error;
        EXPECT_EQ(number_on(picture), n) << testing::fixture_name(kind) << " frame " << n;
      }
    }
  }
}

// A Matroska file cut off in the middle of a keyframe interval: it either opens with the
// frames it holds, each landing exactly, or is refused with a message; never a hang.
TEST(DecoderFileEnd, AFileCutInsideAnIntervalGivesItsFramesOrAMessage) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = FixtureKind::H264BframesMkv;
  options.frames = 100;
  options.keyframe_interval = 40;
  options.texture = true;
  const FixtureVideo video = testing::write_fixture_video(folder / "whole.mkv", options);
  for (double part : {0.55, 0.7, 0.9}) {
    const auto cut = folder / "cut.mkv";
    copy_cut(video.path, cut, part);
    std::string error;
    auto decoder = VideoDecoder::open(cut.string(), error);
    if (!decoder) {
      EXPECT_NE(error.find("\"cut.mkv\""), std::string::npos) << error;
      continue;
    }
    const long long last = decoder->frame_count() - 1;
    ASSERT_GT(last, 10);
    ASSERT_LT(last, 99);
    // The B-pictures after the last reference picture are lost: the video ends before
    // them, and says so.
    EXPECT_NE(decoder->warning().find("ends early (it may have been cut short): the pictures "
                                      "after frame " + std::to_string(last) + " are lost."),
              std::string::npos)
        << decoder->warning();
    RgbPicture picture;
    for (long long n : {last, last - 1, last / 2, 0LL, last}) {
      ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
      EXPECT_EQ(number_on(picture), n) << "cut at " << part << ", frame " << n;
    }
  }
}
}  // namespace
}  // namespace pathvane

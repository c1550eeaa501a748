// The decoder lands on exactly frame N however it gets there, in every kind of file the
// program meets, and reports bad files with a message instead of failing.
#include "media/video_decoder.h"

#include "media/memory_budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "decoder_test_support.h"
#include "support/fixture_video.h"
#include "support/standard_fixtures.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::FixtureKind;
using testing::FixtureOptions;
using testing::FixtureVideo;

struct Case {
  FixtureKind kind;
  bool cache;
};

class DecoderLanding : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    video_ = &testing::standard_fixture(GetParam().kind);
    std::string error;
    decoder_ = VideoDecoder::open(video_->path.string(), error);
    ASSERT_NE(decoder_, nullptr) << error;
    if (!GetParam().cache) decoder_->set_cache_limit(0);
  }

  // Lands on n and checks the painted number.
  void expect_frame(long long n) {
    RgbPicture picture;
    std::string error;
    ASSERT_TRUE(decoder_->picture(n, picture, error)) << "frame " << n << ": " << error;
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    EXPECT_EQ(number_on(picture), video_->shown[static_cast<size_t>(n)]) << "frame " << n;
  }

  const FixtureVideo* video_ = nullptr;
  std::unique_ptr<VideoDecoder> decoder_;
};

TEST_P(DecoderLanding, ReportsTheFramesOfTheFile) {
  EXPECT_EQ(decoder_->frame_count(), 100);
  EXPECT_DOUBLE_EQ(decoder_->frame_rate(), 25.0);
  EXPECT_EQ(decoder_->width(), 64);
  EXPECT_EQ(decoder_->height(), 48);
  EXPECT_FALSE(decoder_->codec_name().empty());
  EXPECT_EQ(decoder_->warning(), "");
}

TEST_P(DecoderLanding, StepsForwardThroughEveryFrame) {
  for (long long n = 0; n < 100; ++n) expect_frame(n);
}

TEST_P(DecoderLanding, StepsBackFromTheLastFrame) {
  for (long long n = 99; n >= 0; --n) expect_frame(n);
}

TEST_P(DecoderLanding, LandsOnTwoHundredRandomFrames) {
  std::mt19937 random(GetParam().cache ? 7 : 11);
  std::uniform_int_distribution<long long> frame(0, 99);
  for (int i = 0; i < 200; ++i) expect_frame(frame(random));
}

TEST_P(DecoderLanding, FirstLastAndOnePastTheEnd) {
  expect_frame(99);
  expect_frame(0);
  expect_frame(99);
  RgbPicture picture;
  std::string error;
  EXPECT_FALSE(decoder_->picture(100, picture, error));
  EXPECT_EQ(error, "Frame 100 is outside the video, which ends at frame 99.");
  EXPECT_TRUE(picture.empty());
  EXPECT_FALSE(decoder_->picture(-1, picture, error));
  expect_frame(50);  // still usable afterwards
}

const Case kCases[] = {
    {FixtureKind::MjpegAvi, true},        {FixtureKind::MjpegAvi, false},
    {FixtureKind::Mpeg4BframesAvi, true}, {FixtureKind::Mpeg4BframesAvi, false},
    {FixtureKind::Mpeg4PackedAvi, true},  {FixtureKind::Mpeg4PackedAvi, false},
    {FixtureKind::MjpegDropsAvi, true},   {FixtureKind::MjpegDropsAvi, false},
    {FixtureKind::H264BframesMp4, true},  {FixtureKind::H264BframesMp4, false},
    {FixtureKind::H264BframesMkv, true},  {FixtureKind::H264BframesMkv, false},
    {FixtureKind::Ffv1Avi, true},         {FixtureKind::Ffv1Avi, false},
};

INSTANTIATE_TEST_SUITE_P(AllKinds, DecoderLanding, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return testing::fixture_name(info.param.kind) +
                                  (info.param.cache ? "Cached" : "Uncached");
                         });

TEST(DecoderDrops, AnEmptyChunkRepeatsThePictureBeforeIt) {
  const FixtureVideo& video = testing::standard_fixture(FixtureKind::MjpegDropsAvi);
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  RgbPicture picture;
  for (long long n : {4, 5, 6, 7, 20, 21, 98, 99}) {
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    const int expected = n == 5 || n == 6 ? 4 : n == 20 ? 19 : n == 98 ? 97 : static_cast<int>(n);
    EXPECT_EQ(number_on(picture), expected) << "frame " << n;
  }
}

TEST(DecoderVariableRate, WarnsAndNumbersFramesByTheAverageRate) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = FixtureKind::H264BframesMkv;
  options.frames = 60;
  options.variable_rate = true;
  const FixtureVideo video = testing::write_fixture_video(folder / "vfr.mkv", options);
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_NE(decoder->warning().find("variable frame rate"), std::string::npos);
  const double rate = decoder->frame_rate();
  ASSERT_GT(rate, 0);
  // Frame N shows the last picture whose time, at the average rate, is at or before N.
  for (long long n = 0; n < decoder->frame_count(); ++n) {
    int expected = 0;
    for (size_t k = 0; k < video.seconds.size(); ++k) {
      if (std::llround(video.seconds[k] * rate) <= n) expected = static_cast<int>(k);
    }
    RgbPicture picture;
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    EXPECT_EQ(number_on(picture), expected) << "frame " << n;
  }
  EXPECT_GT(decoder->frame_count(), 60);  // the slow half spans more frame times
}

// An AVI file with stretches of 64 KiB zeroed in the middle, as a damaged disk or a broken
// copy leaves it. Frame N stays the N-th chunk of the file's index; a frame whose chunk
// lies in a damaged stretch is refused with a message naming it, and is never shown as
// another frame.
struct DamageCase {
  FixtureKind kind;
  bool pictures_stand_alone;  // then exactly the frames of damaged chunks are missing
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << testing::fixture_name(c.kind);
}

class DecoderDamagedAvi : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DecoderDamagedAvi, KeepsItsNumberingAndRefusesTheDamagedFrames) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = GetParam().kind;
  options.width = 320;
  options.height = 240;
  options.frames = 160;
  options.texture = true;  // chunks of some 10-30 KiB, as in a filmed pass
  const FixtureVideo video = testing::write_fixture_video(folder / "whole.avi", options);
  std::string bytes = testing::file_bytes(video.path);
  const std::vector<AviChunk> chunks = avi_video_chunks(bytes);
  ASSERT_EQ(chunks.size(), 160u);

  // Three stretches, each starting half-way into the data of a chunk.
  std::vector<bool> damaged(chunks.size(), false);
  for (std::size_t k : {40u, 80u, 120u}) {
    const std::size_t from = chunks[k].pos + 8 + chunks[k].size / 2;
    const std::size_t to = from + 64 * 1024;
    ASSERT_LT(to, chunks.back().pos);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
              bytes.begin() + static_cast<std::ptrdiff_t>(to), '\0');
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      if (chunks[c].pos < to && chunks[c].pos + 8 + chunks[c].size > from) damaged[c] = true;
    }
  }
  const auto file = folder / "damaged.avi";
  std::ofstream(file, std::ios::binary) << bytes;

  std::string error;
  auto decoder = VideoDecoder::open(file.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  ASSERT_EQ(decoder->frame_count(), 160);

  std::vector<long long> missing;
  for (long long n = 0; n < 160; ++n) {
    if (decoder->frame_missing(n)) missing.push_back(n);
  }
  long long damaged_count = 0;
  for (std::size_t c = 0; c < damaged.size(); ++c) {
    if (!damaged[c]) continue;
    ++damaged_count;
    if (GetParam().pictures_stand_alone) {
      EXPECT_TRUE(decoder->frame_missing(static_cast<long long>(c))) << "frame " << c;
    }
  }
  ASSERT_GE(damaged_count, 6);  // each stretch spans at least two chunks
  EXPECT_GE(static_cast<long long>(missing.size()), damaged_count);
  if (GetParam().pictures_stand_alone) {
    EXPECT_EQ(static_cast<long long>(missing.size()), damaged_count);
  }
  // The note names the damaged frames, stretch by stretch.
  std::string stretches;
  for (std::size_t k = 0; k < missing.size(); ++k) {
    const bool starts = k == 0 || missing[k - 1] != missing[k] - 1;
    const bool ends = k + 1 == missing.size() || missing[k + 1] != missing[k] + 1;
    if (starts && k > 0) stretches += ", ";
    if (starts) stretches += std::to_string(missing[k]);
    if (ends && !starts) stretches += "-" + std::to_string(missing[k]);
  }
  const std::size_t last_comma = stretches.rfind(", ");
  ASSERT_NE(last_comma, std::string::npos);
  stretches.replace(last_comma, 2, " and ");
  EXPECT_NE(decoder->warning().find("The video file is damaged: frames " + stretches +
                                    " cannot be read."),
            std::string::npos)
      << decoder->warning();

  // Every frame, stepping forward, stepping back and landing at random: its own picture,
  // or for a missing frame a message naming it.
  auto expect_frame = [&](long long n) {
    RgbPicture picture;
    error.clear();
    const bool shown = decoder->picture(n, picture, error);
    if (decoder->frame_missing(n)) {
      EXPECT_FALSE(shown) << "frame " << n;
      EXPECT_EQ(error, "Frame " + std::to_string(n) +
                           " of \"damaged.avi\" cannot be read: the file is damaged there.");
    } else {
      ASSERT_TRUE(shown) << "frame " << n << ": " << error;
      EXPECT_EQ(number_on(picture), n) << "frame " << n;
    }
  };
  for (long long n = 0; n < 160; ++n) expect_frame(n);
  for (long long n = 159; n >= 0; --n) expect_frame(n);
  decoder->set_cache_limit(0);
  std::mt19937 random(5);
  std::uniform_int_distribution<long long> frame(0, 159);
  for (int i = 0; i < 100; ++i) expect_frame(frame(random));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderDamagedAvi,
                         ::testing::Values(DamageCase{FixtureKind::MjpegAvi, true},
                                           DamageCase{FixtureKind::Mpeg4BframesAvi, false}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           return testing::fixture_name(info.param.kind);
                         });

// A chunk that is read whole but holds no picture: the decoder refuses it, that frame
// gives a message, and the frames around it decode as before.
TEST(DecoderDamagedChunk, APacketTheDecoderRefusesIsSkipped) {
  testing::TempFolder folder;
  std::string bytes = testing::file_bytes(testing::standard_fixture(FixtureKind::MjpegAvi).path);
  const std::vector<AviChunk> chunks = avi_video_chunks(bytes);
  ASSERT_EQ(chunks.size(), 100u);
  const AviChunk& chunk = chunks[30];
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(chunk.pos + 8), chunk.size, '\0');
  const auto file = folder / "blank.avi";
  std::ofstream(file, std::ios::binary) << bytes;

  std::string error;
  auto decoder = VideoDecoder::open(file.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->frame_count(), 100);
  EXPECT_FALSE(decoder->frame_missing(30));  // nothing tells when opening
  RgbPicture picture;
  for (long long n : {28, 29, 30, 31, 32, 30, 12, 30, 31}) {
    decoder->reset_counters();
    const bool shown = decoder->picture(n, picture, error);
    if (n == 30) {
      EXPECT_FALSE(shown);
      EXPECT_EQ(error, "Frame 30 of \"blank.avi\" cannot be decoded.");
      EXPECT_GE(decoder->counters().packets_refused, 1);
    } else {
      ASSERT_TRUE(shown) << "frame " << n << ": " << error;
      EXPECT_EQ(number_on(picture), n);
    }
  }
}

// The cost of each way of moving, in decoder work.
class DecoderWork : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(DecoderWork, StepsCostOneFrameAndStepsBackAreKept) {
  const FixtureVideo& video = testing::standard_fixture(GetParam());
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  RgbPicture picture;
  ASSERT_TRUE(decoder->picture(40, picture, error)) << error;

  // One step forward: one more picture, no seek.
  for (long long n = 41; n < 46; ++n) {
    decoder->reset_counters();
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    EXPECT_EQ(number_on(picture), n);
    EXPECT_EQ(decoder->counters().seeks, 0) << "frame " << n;
    EXPECT_LE(decoder->counters().frames_decoded, 1) << "frame " << n;
    EXPECT_EQ(decoder->counters().frames_converted, 1);
  }
  // A jump of a few frames inside the stretch decodes forward without seeking.
  decoder->reset_counters();
  ASSERT_TRUE(decoder->picture(46 + 3, picture, error)) << error;
  EXPECT_EQ(number_on(picture), 49);
  EXPECT_EQ(decoder->counters().seeks, 0);
  EXPECT_LE(decoder->counters().frames_decoded, 4);

  // Far back, then step back through three stretches: each stretch is decoded once, on
  // the first step back into it; every other step back decodes nothing.
  ASSERT_TRUE(decoder->picture(90, picture, error)) << error;
  decoder->clear_cache();
  long long decoded = 0;
  int decoding_steps = 0;
  for (long long n = 89; n >= 60; --n) {
    decoder->reset_counters();
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    EXPECT_EQ(number_on(picture), n);
    EXPECT_EQ(decoder->counters().frames_converted, 1);
    decoded += decoder->counters().frames_decoded;
    if (decoder->counters().frames_decoded > 1) ++decoding_steps;
  }
  EXPECT_LE(decoding_steps, 3);
  EXPECT_LE(decoded, 30 + 12);
}

TEST_P(DecoderWork, LandingSeeksToTheKeyframeAtOrBefore) {
  const FixtureVideo& video = testing::standard_fixture(GetParam());
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  decoder->set_cache_limit(0);
  RgbPicture picture;
  ASSERT_TRUE(decoder->picture(95, picture, error)) << error;
  decoder->reset_counters();
  ASSERT_TRUE(decoder->picture(30, picture, error)) << error;
  EXPECT_EQ(number_on(picture), 30);
  EXPECT_EQ(decoder->counters().seeks, 1);
  // Keyframes every 12 frames: no more than two stretches are decoded.
  EXPECT_LE(decoder->counters().frames_decoded, 26);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderWork,
                         ::testing::Values(FixtureKind::MjpegAvi, FixtureKind::Mpeg4BframesAvi,
                                           FixtureKind::Mpeg4PackedAvi, FixtureKind::H264BframesMp4,
                                           FixtureKind::Ffv1Avi),
                         [](const ::testing::TestParamInfo<FixtureKind>& info) {
                           return testing::fixture_name(info.param);
                         });

TEST(DecoderCache, StaysWithinItsLimit) {
  const FixtureVideo& video = testing::standard_fixture(FixtureKind::Ffv1Avi);
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  const std::size_t one_picture = 64 * 48 * 3 / 2;
  decoder->set_cache_limit(10 * one_picture);
  RgbPicture picture;
  for (long long n = 0; n < 100; ++n) {
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    EXPECT_LE(decoder->cache_bytes(), 10 * one_picture);
  }
  EXPECT_GT(decoder->cache_bytes(), 0u);
}

// Bad files: each gives a message that names the trouble, and no decoder.
struct BadFile {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  const char* message_part;
};

void replace_all(std::string& bytes, const std::string& from, const std::string& to) {
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
  }
}

class DecoderBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(DecoderBadFile, IsRefusedWithAMessage) {
  testing::TempFolder folder;
  const auto file = folder / GetParam().name;
  GetParam().make(file);
  std::string error;
  auto decoder = VideoDecoder::open(file.string(), error);
  EXPECT_EQ(decoder, nullptr);
  EXPECT_NE(error.find(GetParam().message_part), std::string::npos) << error;
}

const BadFile kBadFiles[] = {
    {"missing.avi", [](const auto&) {}, "does not exist"},
    {"empty.avi", [](const auto& f) { std::ofstream(f, std::ios::binary); }, "is empty"},
    {"notes.avi",
     [](const auto& f) {
       std::ofstream(f) << "Skier: A. Example\r\nThis is a text file, not a video.\r\n";
     },
     "is not a video this program can read"},
    {"cut.avi",
     [](const auto& f) { copy_cut(testing::standard_fixture(FixtureKind::MjpegAvi).path, f, 0.6); },
     "is incomplete: it ends at frame"},
    {"cut.mp4",
     [](const auto& f) {
       copy_cut(testing::standard_fixture(FixtureKind::H264BframesMp4).path, f, 0.5);
     },
     "\"cut.mp4\""},
    {"unknown.avi",
     [](const auto& f) {
       std::string bytes =
           testing::file_bytes(testing::standard_fixture(FixtureKind::Ffv1Avi).path);
       replace_all(bytes, "FFV1", "QZ9X");
       std::ofstream(f, std::ios::binary) << bytes;
     },
     "uses the codec QZ9X, which is not supported"},
    {"noframes.avi", [](const auto& f) { testing::write_empty_video(f); }, "holds no video frames"},
    {"sound.wav", [](const auto& f) { testing::write_sound_only(f); }, "holds no pictures"},
    {"folder.avi", [](const auto& f) { std::filesystem::create_directory(f); }, "is a folder"},
    // A pipe would wait for ever for a writer.
    {"pipe.avi", [](const auto& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
     "is not a regular file"},
    // Every picture at time 0: opened as one frame, it would show the last picture as
    // frame 0.
    {"zero.mkv",
     [](const auto& f) {
       FixtureOptions options;
       options.kind = FixtureKind::H264BframesMkv;
       options.frames = 30;
       options.zero_timestamps = true;
       testing::write_fixture_video(f, options);
     },
     "has unusable timestamps: 29 of its pictures carry the time of another picture"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, DecoderBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(DecoderFixture, ThePaintedNumberSurvivesARoundTrip) {
  std::vector<std::uint8_t> rgb(64 * 48 * 3);
  for (int n : {0, 1, 2, 5, 100, 2047, 4095}) {
    testing::paint_frame_number(n, rgb.data(), 64, 48, 64 * 3);
    EXPECT_EQ(testing::read_frame_number(rgb.data(), 64, 48, 64 * 3), n);
  }
  std::fill(rgb.begin(), rgb.end(), std::uint8_t{128});
  EXPECT_EQ(testing::read_frame_number(rgb.data(), 64, 48, 64 * 3), -1);
}

// Work that is no longer wanted stops between pictures, and the decoder goes on from there.
TEST(DecoderCancel, GivesUpBetweenPicturesAndGoesOnFromThere) {
  const FixtureVideo& video = testing::standard_fixture(FixtureKind::H264BframesMp4);
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  RgbPicture picture;

  // Cancelled before it starts: nothing is read, decoded or converted.
  EXPECT_FALSE(decoder->picture(11, picture, error, [] { return true; }));
  EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
  EXPECT_TRUE(picture.empty());
  EXPECT_EQ(decoder->counters().packets_read, 0);
  EXPECT_EQ(decoder->counters().frames_decoded, 0);

  // Frame 11 lies 11 pictures past the keyframe; cancelled on the third question, after
  // two pictures came out.
  int asked = 0;
  EXPECT_FALSE(decoder->picture(11, picture, error, [&] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(decoder->counters().seeks, 1);
  EXPECT_EQ(decoder->counters().frames_decoded, 2);
  EXPECT_EQ(decoder->counters().frames_converted, 0);
  EXPECT_TRUE(picture.empty());

  // Asked again without cancelling, it goes on from where it stopped: no second seek.
  asked = 0;
  ASSERT_TRUE(decoder->picture(11, picture, error, [&] { return ++asked > 100; })) << error;
  EXPECT_EQ(number_on(picture), 11);
  EXPECT_EQ(decoder->counters().seeks, 1);
  EXPECT_EQ(decoder->counters().frames_decoded, 12);
  EXPECT_EQ(decoder->counters().frames_converted, 1);
  EXPECT_EQ(asked, 1 + 9);  // once before, then after each of pictures 2 to 10
}

}  // namespace
}  // namespace pathvane

namespace pathvane {
namespace {

// Decoding on several threads numbers and lands exactly as on one, in every kind of file:
// the frame numbers come from the packets, never from the order in which pictures finish.
struct ThreadCase {
  FixtureKind kind;
  int threads;
};

class DecoderThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(DecoderThreads, LandsExactlyWhicheverWayItGetsThere) {
  const FixtureVideo& video = testing::standard_fixture(GetParam().kind);
  std::string error;
  DecoderOptions options;
  options.threads = GetParam().threads;
  auto decoder = VideoDecoder::open(video.path.string(), error, options);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->threads(), GetParam().threads);
  EXPECT_EQ(decoder->frame_count(), 100);
  auto expect_frame = [&](long long n) {
    RgbPicture picture;
    ASSERT_TRUE(decoder->picture(n, picture, error)) << "frame " << n << ": " << error;
    EXPECT_EQ(number_on(picture), video.shown[static_cast<std::size_t>(n)]) << "frame " << n;
  };
  for (long long n = 0; n < 100; ++n) expect_frame(n);
  for (long long n = 99; n >= 0; n -= 3) expect_frame(n);
  decoder->set_cache_limit(0);
  std::mt19937 random(GetParam().threads);
  std::uniform_int_distribution<long long> frame(0, 99);
  for (int i = 0; i < 60; ++i) expect_frame(frame(random));
  for (long long n : {99, 98, 97, 0, 1, 99}) expect_frame(n);
}

std::vector<ThreadCase> thread_cases() {
  std::vector<ThreadCase> cases;
  for (FixtureKind kind :
       {FixtureKind::MjpegAvi, FixtureKind::Mpeg4BframesAvi, FixtureKind::Mpeg4PackedAvi,
        FixtureKind::MjpegDropsAvi, FixtureKind::H264BframesMp4, FixtureKind::H264BframesMkv,
        FixtureKind::Ffv1Avi, FixtureKind::HevcMp4}) {
    for (int threads : {1, 3, 8}) cases.push_back({kind, threads});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DecoderThreads, ::testing::ValuesIn(thread_cases()),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) {
                           return testing::fixture_name(info.param.kind) + "Threads" +
                                  std::to_string(info.param.threads);
                         });


}  // namespace
}  // namespace pathvane

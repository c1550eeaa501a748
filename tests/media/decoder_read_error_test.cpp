// A video file that cannot be read further while it is open is told as a read error of
// the file, naming it and the frame, not as a frame that cannot be decoded or as the end
// of the video.
#include "media/video_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixture_video.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::FixtureKind;

class DecoderReadError : public ::testing::TestWithParam<FixtureKind> {};

// The file shrinks to a third of its size after opening (another program cut it, or the
// disk holding it went away): a frame beyond what is left cannot be read, and the message
// says so; a frame still in the file lands as before.
TEST_P(DecoderReadError, AFileThatShrinksAfterOpeningIsToldAsAReadError) {
  testing::TempFolder folder;
  const auto file = folder / ("shrinks" + testing::fixture_extension(GetParam()));
  // Large enough that what is left after frame 1 lies well beyond the file's read buffer.
  testing::FixtureOptions options;
  options.kind = GetParam();
  options.width = 320;
  options.height = 240;
  options.texture = true;
  testing::write_fixture_video(file, options);
  ASSERT_GT(std::filesystem::file_size(file), 400'000u);
  std::string error;
  auto decoder = VideoDecoder::open(file.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  decoder->set_cache_limit(0);
  RgbPicture picture;
  ASSERT_TRUE(decoder->picture(1, picture, error)) << error;
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);

  EXPECT_FALSE(decoder->picture(90, picture, error));
  EXPECT_NE(error.find("The video file \"" + file.filename().string() +
                       "\" could not be read at frame 90: "),
            std::string::npos)
      << error;
  EXPECT_EQ(error.find("cannot be decoded"), std::string::npos) << error;
  // Nothing is kept from the failed read: asking again tells the same.
  std::string again;
  EXPECT_FALSE(decoder->picture(90, picture, again));
  EXPECT_EQ(again, error);
  ASSERT_TRUE(decoder->picture(0, picture, error)) << error;
  EXPECT_EQ(testing::read_frame_number(picture.pixels.data(), picture.width, picture.height,
                                       picture.stride),
            0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderReadError,
                         ::testing::Values(FixtureKind::MjpegAvi, FixtureKind::Mpeg4BframesAvi,
                                           FixtureKind::H264BframesMp4,
                                           FixtureKind::H264BframesMkv),
                         [](const ::testing::TestParamInfo<FixtureKind>& info) {
                           return testing::fixture_name(info.param);
                         });

}  // namespace
}  // namespace pathvane

// What a file says about the shape of its picture, read into something the player can
// show: the pixel shape, the turn that stands the picture upright, and sizes the program
// refuses, each with a clear message and never a crash.
#include "media/picture_shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>

#include "media/video_decoder.h"
#include "support/fixture_video.h"
#include "support/standard_fixtures.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::FixtureKind;
using testing::FixtureOptions;

TEST(PixelShape, ReadsWhatTheFileSaysOrTakesSquarePixels) {
  struct Case {
    int width, height, num, den;
    int shape_num, shape_den, display_width;
    bool absurd;
  } cases[] = {
      {720, 480, 8, 9, 8, 9, 640, false},        // NTSC seen at 4:3
      {720, 576, 16, 15, 16, 15, 768, false},    // PAL seen at 4:3
      {1440, 1080, 4, 3, 4, 3, 1920, false},     // HDV
      {1920, 1080, 1, 1, 1, 1, 1920, false},
      {1920, 1080, 2, 2, 1, 1, 1920, false},     // reduced
      {1920, 1080, 0, 0, 1, 1, 1920, false},     // 0/0: not known
      {1920, 1080, 0, 1, 1, 1, 1920, false},     // 0/1: not known
      {1920, 1080, 1, 0, 1, 1, 1920, false},     // 1/0: not known
      {1920, 1080, -4, 3, 1, 1, 1920, false},
      {1920, 1080, 1000, 1, 1, 1, 1920, true},   // cannot be right
      {640, 480, 1, 100, 1, 1, 640, true},
      {4096, 2160, 3, 1, 1, 1, 4096, true},      // would be 12288 wide
      {8192, 4320, 1, 1, 1, 1, 8192, false},
  };
  for (const Case& c : cases) {
    const PixelShape s = pixel_shape(c.width, c.height, c.num, c.den);
    EXPECT_EQ(s.num, c.shape_num) << c.width << " " << c.num << ":" << c.den;
    EXPECT_EQ(s.den, c.shape_den) << c.width << " " << c.num << ":" << c.den;
    EXPECT_EQ(s.display_width, c.display_width) << c.width << " " << c.num << ":" << c.den;
    EXPECT_EQ(s.display_height, c.height);
    EXPECT_EQ(s.absurd, c.absurd) << c.width << " " << c.num << ":" << c.den;
  }
}

TEST(UprightTurn, ReadsTheDisplayMatrix) {
  EXPECT_EQ(upright_turn(nullptr), 0);
  constexpr std::int32_t one = 1 << 16;  // 1.0 in the matrix's 16.16 fixed point
  const double pi = std::acos(-1.0);
  const auto turned = [&](double degrees) {
    std::array<std::int32_t, 9> m{};
    m[0] = static_cast<std::int32_t>(std::lround(one * std::cos(degrees * pi / 180)));
    m[1] = static_cast<std::int32_t>(std::lround(one * std::sin(degrees * pi / 180)));
    m[3] = -m[1];
    m[4] = m[0];
    m[8] = 1 << 30;
    return m;
  };
  struct Case {
    const char* what;
    std::array<std::int32_t, 9> matrix;
    int clockwise;
  } cases[] = {
      {"identity", {one, 0, 0, 0, one, 0, 0, 0, 1 << 30}, 0},
      // What a phone filming upright writes: a = 0, b = 1, c = -1, d = 0.
      {"phone upright", {0, one, 0, -one, 0, 0, 0, 0, 1 << 30}, 90},
      {"upside down", {-one, 0, 0, 0, -one, 0, 0, 0, 1 << 30}, 180},
      {"the other way", {0, -one, 0, one, 0, 0, 0, 0, 1 << 30}, 270},
      {"scaled, turned", {0, 2 * one, 0, -2 * one, 0, 0, 0, 0, 1 << 30}, 90},
      {"within a degree", turned(90.6), 90},
      {"37 degrees", turned(37), -1},
      {"135 degrees", turned(135), -1},
      {"mirrored", {-one, 0, 0, 0, one, 0, 0, 0, 1 << 30}, -1},
      {"all zero", {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(upright_turn(c.matrix.data()), c.clockwise) << c.what;
}

int number_on(const RgbPicture& picture) {
  return testing::read_frame_number(picture.pixels.data(), picture.width, picture.height,
                                    picture.stride);
}

// Files that say the picture is turned: the decoder reports the turn and the size as
// seen, and numbers and decodes the frames as any other file.
class TurnedVideo : public ::testing::TestWithParam<int> {};

TEST_P(TurnedVideo, ReportsTheTurnAndLandsExactly) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = FixtureKind::H264BframesMp4;
  options.width = 96;
  options.height = 48;
  options.frames = 30;
  options.rotation = GetParam();
  const auto video = testing::write_fixture_video(folder / "turned.mp4", options);
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->rotation(), GetParam());
  EXPECT_EQ(decoder->width(), 96);  // the pictures come out as stored
  EXPECT_EQ(decoder->height(), 48);
  const bool across = GetParam() % 180 != 0;
  EXPECT_EQ(decoder->display_width(), across ? 48 : 96);
  EXPECT_EQ(decoder->display_height(), across ? 96 : 48);
  EXPECT_EQ(decoder->warning(), "");
  RgbPicture picture;
  for (long long n : {29, 3, 17, 18, 0}) {
    ASSERT_TRUE(decoder->picture(n, picture, error)) << error;
    EXPECT_EQ(picture.width, 96);
    EXPECT_EQ(number_on(picture), n);
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedVideo, ::testing::Values(0, 90, 180, 270));

struct AspectCase {
  const char* name;
  FixtureKind kind;
  int num, den;       // written into the file
  int shape_num, shape_den;
  bool noted;
};

class AspectVideo : public ::testing::TestWithParam<AspectCase> {};

TEST_P(AspectVideo, ReportsThePixelShape) {
  const AspectCase& c = GetParam();
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = c.kind;
  options.frames = 20;
  options.sample_aspect_num = c.num;
  options.sample_aspect_den = c.den;
  const auto video =
      testing::write_fixture_video(folder / (std::string("v") + testing::fixture_extension(c.kind)),
                                   options);
  std::string error;
  auto decoder = VideoDecoder::open(video.path.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->sample_aspect_num(), c.shape_num);
  EXPECT_EQ(decoder->sample_aspect_den(), c.shape_den);
  EXPECT_EQ(decoder->display_width(), std::lround(64.0 * c.shape_num / c.shape_den));
  EXPECT_EQ(decoder->warning().find("shape that cannot be right") != std::string::npos, c.noted)
      << decoder->warning();
  RgbPicture picture;
  ASSERT_TRUE(decoder->picture(13, picture, error)) << error;
  EXPECT_EQ(number_on(picture), 13);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AspectVideo,
    ::testing::Values(AspectCase{"none_mp4", FixtureKind::H264BframesMp4, 0, 0, 1, 1, false},
                      AspectCase{"zero_over_zero_mkv", FixtureKind::H264BframesMkv, 0, 0, 1, 1, false},
                      AspectCase{"wide_mp4", FixtureKind::H264BframesMp4, 4, 3, 4, 3, false},
                      AspectCase{"narrow_avi", FixtureKind::MjpegAvi, 8, 9, 8, 9, false},
                      AspectCase{"absurd_mp4", FixtureKind::H264BframesMp4, 1000, 1, 1, 1, true}),
    [](const ::testing::TestParamInfo<AspectCase>& info) { return std::string(info.param.name); });

std::uint32_t be32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// An MP4 whose "pasp" box says 0:0, as some cameras write it, and whose track header
// gives the stored width: nothing says the pixels are other than square.
TEST(AspectVideoBytes, ZeroOverZeroInTheFileIsSquare) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = FixtureKind::H264BframesMp4;
  options.frames = 20;
  options.sample_aspect_num = 4;
  options.sample_aspect_den = 3;
  const auto video = testing::write_fixture_video(folder / "v.mp4", options);
  std::string bytes = testing::file_bytes(video.path);
  const std::size_t at = bytes.find("pasp");
  ASSERT_NE(at, std::string::npos);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), 8, '\0');
  // The track header ends in the display width and height, 16.16 fixed point.
  const std::size_t tkhd = bytes.find("tkhd");
  ASSERT_NE(tkhd, std::string::npos);
  const std::size_t width_at = tkhd - 4 + be32(bytes, tkhd - 4) - 8;
  for (int i = 0; i < 4; ++i) bytes[width_at + i] = static_cast<char>((64u << 16) >> (24 - 8 * i));
  const auto zeroed = folder / "zeroed.mp4";
  std::ofstream(zeroed, std::ios::binary) << bytes;
  std::string error;
  auto decoder = VideoDecoder::open(zeroed.string(), error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->sample_aspect_num(), 1);
  EXPECT_EQ(decoder->sample_aspect_den(), 1);
  EXPECT_EQ(decoder->display_width(), 64);
  EXPECT_EQ(decoder->warning(), "");
}

// The 32-bit little-endian number at `at`.
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An AVI file whose stream header gives the picture size `width` x `height`.
std::filesystem::path avi_of_size(const testing::TempFolder& folder, const char* name,
                                  std::uint32_t width, std::uint32_t height) {
  std::string bytes = testing::file_bytes(testing::standard_fixture(FixtureKind::Ffv1Avi).path);
  const std::size_t strf = bytes.find("strf");
  EXPECT_NE(strf, std::string::npos);
  // The chunk's size, then BITMAPINFOHEADER: its own size, the width, the height.
  put_le32(bytes, strf + 12, width);
  put_le32(bytes, strf + 16, height);
  const auto file = folder / name;
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

TEST(PictureSize, NoSizeOrAnAbsurdOneIsRefusedWithAMessage) {
  testing::TempFolder folder;
  struct Case {
    const char* name;
    std::uint32_t width, height;
    const char* message;
  } cases[] = {
      {"nowidth.avi", 0, 48, "The video in \"nowidth.avi\" gives no picture size"},
      {"noheight.avi", 64, 0, "The video in \"noheight.avi\" gives no picture size"},
      {"wide.avi", 9000, 48,
       "The video in \"wide.avi\" is 9000 x 48 pixels; this program shows videos of at most "
       "8192 pixels a side."},
      {"tall.avi", 64, 40000,
       "The video in \"tall.avi\" is 64 x 40000 pixels; this program shows videos of at most "
       "8192 pixels a side."},
  };
  for (const Case& c : cases) {
    const auto file = avi_of_size(folder, c.name, c.width, c.height);
    std::string error;
    auto decoder = VideoDecoder::open(file.string(), error);
    EXPECT_EQ(decoder, nullptr) << c.name;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace pathvane

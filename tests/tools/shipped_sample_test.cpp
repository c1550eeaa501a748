// The sample the build places next to the program, read through the program's own player
// decoder: every frame is there and the boat is where its truth file says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/setup_file.h"
#include "media/video_decoder.h"
#include "render_pass/output.h"

namespace pathvane::render {
namespace {

const std::filesystem::path kSamples = std::filesystem::path(PATHVANE_BINARY_DIR) / "samples";

std::vector<std::vector<std::string>> csv(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream f(line);
    std::string field;
    while (std::getline(f, field, ',')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

TEST(ShippedSample, PlaysInTheProgramAsItsTruthSays) {
  const std::filesystem::path video = kSamples / "SamplePass.avi";
  ASSERT_TRUE(std::filesystem::exists(video)) << "the build renders " << video;
  std::string error;
  const auto decoder = VideoDecoder::open(video.string(), error);
  ASSERT_TRUE(decoder) << error;
  const auto frames = csv(frames_file(video));
  ASSERT_EQ(decoder->frame_count() + 1, static_cast<long long>(frames.size()));
  EXPECT_EQ(decoder->frame_count(), 573);
  EXPECT_EQ(decoder->width(), 720);
  EXPECT_EQ(decoder->height(), 480);
  EXPECT_DOUBLE_EQ(decoder->frame_rate(), 30.0);

  // The pylon in the start frame, at buoy 3 and in the end frame. The skier's rope may
  // cross the pylon's top, so the dark pixels are taken from the post's middle rows.
  for (long long f : {45LL, 252LL, 527LL}) {
    RgbPicture picture;
    ASSERT_TRUE(decoder->picture(f, picture, error)) << error;
    const auto& row = frames.at(static_cast<std::size_t>(f) + 1);
    const double x = std::stod(row.at(6));
    const double foot_y = std::stod(row.at(7));
    const double top_y = std::stod(row.at(11));
    double sum = 0;
    int count = 0;
    const int y0 = static_cast<int>(top_y + 0.3 * (foot_y - top_y));
    const int y1 = static_cast<int>(top_y + 0.4 * (foot_y - top_y));
    for (int y = y0; y <= y1; ++y) {
      for (int xx = 0; xx < picture.width; ++xx) {
        const std::uint8_t* p = picture.row(y) + static_cast<std::size_t>(xx) * 3;
        if (p[0] < 50 && p[1] < 50 && p[2] < 50) sum += xx + 0.5, ++count;
      }
    }
    ASSERT_GT(count, 3) << "frame " << f;
    EXPECT_NEAR(sum / count, x, 1.0) << "frame " << f;
  }

  const SetupFileRead setup = read_setup_file(kSamples / "SlalomOK.ipt");
  ASSERT_TRUE(setup.setup) << setup.error;
  EXPECT_EQ(setup.setup->points[1].survey_y, 0);
  EXPECT_EQ(setup.setup->points[2].survey_y, -259);
}

}  // namespace
}  // namespace pathvane::render

/*
 * Tests grey_picture on hand-built 3 x 2 buffers. Each buffer is filled with 0xEE first, so any
 * padding byte that leaks into the result shows up as a wrong grey. The tests check that every
 * layout gives each pixel's luma within one level, that the returned picture keeps its values
 * after the source bytes are overwritten, and that an impossible buffer description gives an empty
 * picture.
 */
#include "vision/grey_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace pathvane::vision {
namespace {

// A 3 x 2 picture in each layout with a padded stride: pure red, green, blue, white,
// black and a mid grey; the grey values are the Rec. 601 luma of each.
struct Colour {
  unsigned char r, g, b;
  int grey;
};
constexpr std::array<Colour, 6> kColours{{{255, 0, 0, 76},
                                          {0, 255, 0, 150},
                                          {0, 0, 255, 29},
                                          {255, 255, 255, 255},
                                          {0, 0, 0, 0},
                                          {128, 128, 128, 128}}};

std::vector<unsigned char> buffer_of(PixelLayout layout, int stride) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(stride) * 2, 0xEE);
  for (int i = 0; i < 6; ++i) {
    // Pixel i sits at row i / 3 and column i % 3. For example, i = 4 (black) starts on row 1, and
    // the cases below then step to its column.
    unsigned char* p = bytes.data() + (i / 3) * stride;
    const Colour& c = kColours[static_cast<std::size_t>(i)];
    switch (layout) {
      case PixelLayout::Grey8:
        p[i % 3] = static_cast<unsigned char>(c.grey);
        break;
      case PixelLayout::Bgrx32:
        p += (i % 3) * 4;
        // Bgrx32 stores blue first; the fourth byte is set to 0xFF.
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0xFF;
        break;
      case PixelLayout::Rgb24:
        p += (i % 3) * 3;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        break;
    }
  }
  return bytes;
}

TEST(GreyPicture, EveryLayoutGivesTheLumaOfEachPixelAndIgnoresThePadding) {
  // Each stride is longer than a row's bytes (5 > 3, 16 > 12, 11 > 9), so every row ends in
  // padding.
  const std::array<std::pair<PixelLayout, int>, 3> layouts{
      {{PixelLayout::Grey8, 5}, {PixelLayout::Bgrx32, 16}, {PixelLayout::Rgb24, 11}}};
  for (const auto& [layout, stride] : layouts) {
    const std::vector<unsigned char> bytes = buffer_of(layout, stride);
    const cv::Mat grey = grey_picture({bytes.data(), 3, 2, stride, layout});
    ASSERT_EQ(grey.type(), CV_8UC1);
    ASSERT_EQ(grey.cols, 3);
    ASSERT_EQ(grey.rows, 2);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(grey.at<unsigned char>(i / 3, i % 3), kColours[static_cast<std::size_t>(i)].grey,
                  1)
          << "layout " << static_cast<int>(layout) << ", pixel " << i;
    }
  }
}

TEST(GreyPicture, TheCopyOwnsItsPixels) {
  std::vector<unsigned char> bytes = buffer_of(PixelLayout::Grey8, 3);
  const cv::Mat grey = grey_picture({bytes.data(), 3, 2, 3, PixelLayout::Grey8});
  // Grey8 with stride 3 has no padding, so pixel 0 keeps its grey of 76 only if the picture holds
  // its own copy.
  bytes.assign(bytes.size(), 0);
  EXPECT_EQ(grey.at<unsigned char>(0, 0), 76);
}

TEST(GreyPicture, ABufferThatIsNoPictureGivesNothing) {
  const std::vector<unsigned char> bytes(64, 0);
  EXPECT_TRUE(grey_picture({nullptr, 3, 2, 12, PixelLayout::Bgrx32}).empty());
  EXPECT_TRUE(grey_picture({bytes.data(), 0, 2, 12, PixelLayout::Bgrx32}).empty());
  EXPECT_TRUE(grey_picture({bytes.data(), 3, -1, 12, PixelLayout::Bgrx32}).empty());
  // A stride of 11 is shorter than the 3 x 4 = 12 bytes one Bgrx32 row needs.
  EXPECT_TRUE(grey_picture({bytes.data(), 3, 2, 11, PixelLayout::Bgrx32}).empty());
}

}  // namespace
}  // namespace pathvane::vision

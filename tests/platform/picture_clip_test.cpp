#include "platform/picture_clip.h"

#include <gtest/gtest.h>

#include <QImage>

namespace pathvane::testing {
namespace {

QImage quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.setPixel(x, y, qRgb(x < w / 2 ? 255 : 0, y < h / 2 ? 255 : 0, 40));
    }
  }
  return image;
}

TEST(PictureClip, CutsAndScales) {
  PictureClip clip;
  EXPECT_FALSE(clip.has_picture());
  ASSERT_FALSE(clip.set_picture(quadrants(100, 80)));
  EXPECT_EQ(clip.width(), 100);
  EXPECT_EQ(clip.height(), 80);
  // The lower right quarter, kept at its size.
  ASSERT_FALSE(clip.set_clip(50, 40, 50, 40));
  QImage out;
  ASSERT_FALSE(clip.clipped(out));
  EXPECT_EQ(out.size(), QSize(50, 40));
  EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 40));
  EXPECT_EQ(out.pixel(49, 39), qRgb(0, 0, 40));
  // The whole picture's middle, stretched to twice its size: the quadrants stay in place.
  ASSERT_FALSE(clip.set_clip(25, 20, 50, 40));
  ASSERT_FALSE(clip.set_output_size(200, 160));
  ASSERT_FALSE(clip.clipped(out));
  EXPECT_EQ(out.size(), QSize(200, 160));
  EXPECT_EQ(out.pixel(10, 10), qRgb(255, 255, 40));
  EXPECT_EQ(out.pixel(190, 10), qRgb(0, 255, 40));
  EXPECT_EQ(out.pixel(10, 150), qRgb(255, 0, 40));
  EXPECT_EQ(out.pixel(190, 150), qRgb(0, 0, 40));
  // The picture's size is still reported, not the cut-out's.
  EXPECT_EQ(clip.width(), 100);
}

// The stretch keeps pixel centres where they were: output pixel x shows the picture at
// (x + 0.5) * w / ow - 0.5, interpolated between its neighbours, so a measurement on the
// stretched picture means the same point of the scene as on the original.
TEST(PictureClip, StretchKeepsPixelCentres) {
  // Red rises across, green down, so that both directions (and the rows drawn by each of
  // the threads that share the work) are checked.
  QImage ramps(10, 10, QImage::Format_RGB32);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) ramps.setPixel(x, y, qRgb(20 * x + 10, 20 * y + 10, 0));
  }
  PictureClip clip;
  ASSERT_FALSE(clip.set_picture(ramps));
  ASSERT_FALSE(clip.set_clip(0, 0, 10, 10));
  ASSERT_FALSE(clip.set_output_size(40, 40));
  QImage out;
  ASSERT_FALSE(clip.clipped(out));
  ASSERT_EQ(out.size(), QSize(40, 40));
  const auto source = [](int i) { return (i + 0.5) * 10 / 40 - 0.5; };
  for (int y = 2; y < 38; ++y) {  // away from the edges, which repeat the last pixel
    for (int x = 2; x < 38; ++x) {
      const QRgb p = out.pixel(x, y);
      ASSERT_NEAR(qRed(p), 20 * source(x) + 10, 1.0) << "x " << x << " y " << y;
      ASSERT_NEAR(qGreen(p), 20 * source(y) + 10, 1.0) << "x " << x << " y " << y;
    }
  }
}

TEST(PictureClip, RefusesWhatItCannotDo) {
  PictureClip clip;
  QImage out;
  EXPECT_EQ(clip.set_picture(QImage()).number, PictureClip::kNoPicture);
  EXPECT_EQ(clip.set_clip(0, 0, 1, 1).number, PictureClip::kNoPicture);
  EXPECT_EQ(clip.clipped(out).number, PictureClip::kNoPicture);
  ASSERT_FALSE(clip.set_picture(quadrants(100, 80)));
  EXPECT_EQ(clip.clipped(out).number, PictureClip::kInvalidValue);  // nothing chosen yet
  // Outside the picture, empty, or not whole.
  for (const auto& r : {std::array<double, 4>{0, 20, 100, 80},
                        {60, 0, 41, 80},
                        {-1, 0, 10, 10},
                        {0, 0, 0, 10},
                        {0, 0, 10.5, 10},
                        {100, 0, 1, 1}}) {
    const ClipError e = clip.set_clip(r[0], r[1], r[2], r[3]);
    EXPECT_EQ(e.number, PictureClip::kInvalidValue) << r[0] << " " << r[1] << " " << r[2];
    EXPECT_FALSE(e.description.empty());
  }
  EXPECT_EQ(clip.set_output_size(0, 600).number, PictureClip::kInvalidValue);
  EXPECT_EQ(clip.set_output_size(1e9, 600).number, PictureClip::kInvalidValue);
}

}  // namespace
}  // namespace pathvane::testing

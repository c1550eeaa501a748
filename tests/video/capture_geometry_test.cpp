#include "video/capture_geometry.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/picture_clip.h"

namespace pathvane::testing {
namespace {

TEST(CaptureCrop, CutsTheVideoAreaOutOfTheScreenPicture) {
  const struct {
    WindowBox window;
    ScreenSize screen;
    CropBox crop;
  } cases[] = {
      // The player at its place with a 320 x 240 video and the 30-pixel strip.
      {{120, 0, 320, 270}, {1024, 768}, {120, 20, 320, 240}},
      // A window taller than the screen: the crop is as high as the screen.
      {{120, 0, 640, 1200}, {1024, 768}, {120, 20, 640, 768}},
      // Wider than the screen: as wide as the screen.
      {{120, 0, 2000, 510}, {1280, 1024}, {120, 20, 1280, 480}},
      // Left of and above the screen: x and y not below 0.
      {{-15, -50, 320, 270}, {800, 600}, {0, 0, 320, 240}},
      // Halves go to the even neighbour, other fractions to the nearest.
      {{120.5, 0.5, 320.5, 270.5}, {800, 600}, {120, 20, 320, 240}},
      {{121.5, 1.5, 321.5, 271.5}, {800, 600}, {122, 22, 322, 242}},
      {{120.4, 0.6, 319.6, 269.4}, {800, 600}, {120, 21, 320, 239}},
      // A screen size with a fraction is compared once rounded.
      {{0, 0, 900, 700}, {799.5, 600.5}, {0, 20, 800, 600}},
  };
  for (const auto& c : cases) {
    const CropBox crop = capture_crop(c.window, c.screen);
    EXPECT_EQ(crop.x, c.crop.x) << c.window.left;
    EXPECT_EQ(crop.y, c.crop.y) << c.window.top;
    EXPECT_EQ(crop.w, c.crop.w) << c.window.width;
    EXPECT_EQ(crop.h, c.crop.h) << c.window.height;
  }
}

TEST(CaptureCrop, OutputSizeFromTheResolutionBoxesLargestFirst) {
  const CropBox crop{120, 20, 320, 240};
  const struct {
    bool b1024, b800, b640;
    double w, h;
  } cases[] = {
      {true, false, false, 1024, 768}, {false, true, false, 800, 600},
      {false, false, true, 640, 480},  {false, false, false, 320, 240},
      {true, true, true, 1024, 768},   {false, true, true, 800, 600},
  };
  for (const auto& c : cases) {
    const OutputSize out = capture_output_size(c.b1024, c.b800, c.b640, crop);
    EXPECT_EQ(out.width, c.w);
    EXPECT_EQ(out.height, c.h);
  }
}

TEST(CaptureLog, LinesInPrintZones) {
  const WindowBox window{120, 0, 320, 270};
  const ScreenSize screen{1024, 768};
  const std::vector<std::string> head =
      capture_log_head(window, screen, capture_crop(window, screen));
  const std::vector<std::string> expected_head = {"ezAVI x,y,w,h",
                                                  " 120           0             320           270 ",
                                                  " ",
                                                  "Screen Size w, h",
                                                  " 1024          768 ",
                                                  " ",
                                                  "Calculated Clip Patameters x,y,w,h",
                                                  " 120           20            320           240 ",
                                                  " "};
  EXPECT_EQ(head, expected_head);
  const std::vector<std::string> tail = capture_log_tail({800, 600}, 1024, 768);
  const std::vector<std::string> expected_tail = {"Clip Size w,h",
                                                  " 1024          768 ",
                                                  " ",
                                                  "Clip Size after stretch stretch-x,stretch-y,w,h",
                                                  " 800           600           1024          768 ",
                                                  " "};
  EXPECT_EQ(tail, expected_tail);
}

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

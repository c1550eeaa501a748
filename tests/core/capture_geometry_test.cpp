#include "core/capture_geometry.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pathvane::testing

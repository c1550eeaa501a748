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

// The crop mapped onto the decoded frame: the frame's own pixels under the part of the
// window the crop covers, whatever size the frame is shown at.
TEST(CaptureCrop, MappedOntoTheFramesOwnPixels) {
  const struct {
    const char* what;
    CropBox crop;
    WindowBox window;
    ShownFrame shown;
    bool on_frame;
    CropBox box;
  } cases[] = {
      {"shown at its own size: the whole frame", {120, 20, 720, 480}, {120, 0, 720, 510},
       {720, 480, 720, 480}, true, {0, 0, 720, 480}},
      {"a 4K frame shown a third as large", {120, 20, 1280, 720}, {120, 0, 1280, 750},
       {3840, 2160, 1280, 720}, true, {0, 0, 3840, 2160}},
      {"a 1080p frame shown at 2/3, its lower part off the screen", {120, 20, 1280, 500},
       {120, 0, 1280, 750}, {1920, 1080, 1280, 720}, true, {0, 0, 1920, 750}},
      {"shown twice as large (Zoom)", {120, 20, 640, 480}, {120, 0, 640, 510},
       {320, 240, 640, 480}, true, {0, 0, 320, 240}},
      {"a window wider than the frame: the frame alone", {120, 20, 800, 480},
       {120, 0, 800, 510}, {720, 480, 720, 480}, true, {0, 0, 720, 480}},
      {"a window left of the screen: the frame's part on the screen", {0, 20, 300, 240},
       {-20, 0, 320, 270}, {320, 240, 320, 240}, true, {20, 0, 300, 240}},
      {"a window beside the frame: nothing of it", {900, 20, 100, 100}, {120, 0, 1000, 510},
       {720, 480, 720, 480}, false, {780, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameCrop f = frame_crop(c.crop, c.window, c.shown);
    EXPECT_EQ(f.on_frame, c.on_frame);
    EXPECT_EQ(f.box.x, c.box.x);
    EXPECT_EQ(f.box.y, c.box.y);
    EXPECT_EQ(f.box.w, c.box.w);
    EXPECT_EQ(f.box.h, c.box.h);
  }
  // No frame shown: nothing to cut.
  EXPECT_FALSE(frame_crop({120, 20, 320, 240}, {120, 0, 320, 270}, {0, 0, 0, 0}).on_frame);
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

// An upright picture keeps its shape inside the output size; a landscape one fills it.
TEST(CaptureGeometry, AnUprightPictureKeepsItsShape) {
  const struct {
    CropBox crop;
    OutputSize output;
    OutputSize expected;
  } cases[] = {
      {{0, 0, 608, 1080}, {800, 600}, {338, 600}},  // a phone filming upright
      {{0, 0, 1080, 1920}, {1024, 768}, {432, 768}},
      {{0, 0, 180, 320}, {640, 480}, {270, 480}},
      {{0, 0, 1920, 1080}, {800, 600}, {800, 600}},  // landscape: as ticked
      {{0, 0, 720, 480}, {800, 600}, {800, 600}},
      {{0, 0, 300, 300}, {800, 600}, {800, 600}},  // square counts as landscape
      {{0, 0, 1, 4000}, {800, 600}, {1, 600}},     // never narrower than a pixel
  };
  for (const auto& c : cases) {
    const OutputSize got = shaped_output_size(c.output, c.crop);
    EXPECT_EQ(got.width, c.expected.width) << c.crop.w << " x " << c.crop.h;
    EXPECT_EQ(got.height, c.expected.height) << c.crop.w << " x " << c.crop.h;
  }
}

}  // namespace
}  // namespace pathvane::testing

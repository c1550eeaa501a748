#include "core/picture_fit.h"

#include <gtest/gtest.h>

namespace pathvane::testing {
namespace {

TEST(PictureFit, NaturalSizeWhenItFitsScaledDownKeepingItsShapeWhenNot) {
  const struct {
    PictureSize display;
    int zoom;
    PictureSize room;
    PictureSize shown;
  } cases[] = {
      // The sample pass fits any screen: natural size, also when zoomed and still fitting.
      {{720, 480}, 100, {1160, 950}, {720, 480}},
      {{720, 480}, 200, {1600, 1000}, {1440, 960}},
      // Exactly the room's size is natural.
      {{1160, 950}, 100, {1160, 950}, {1160, 950}},
      // HD on a 1280 x 1024 desktop: the width binds, 16:9 kept.
      {{1920, 1080}, 100, {1160, 900}, {1160, 653}},
      // 4K on a full-HD desktop: the height binds.
      {{3840, 2160}, 100, {1800, 950}, {1689, 950}},
      // A phone video filmed upright (display already turned): tall and narrow.
      {{1080, 1920}, 100, {1160, 900}, {506, 900}},
      // Zoom 200 on a video that fitted at 100: scaled back to the room.
      {{720, 480}, 200, {1000, 800}, {1000, 667}},
      // No room given: natural size whatever it is.
      {{3840, 2160}, 100, {0, 0}, {3840, 2160}},
      {{3840, 2160}, 50, {0, 900}, {1920, 1080}},
      // A room one pixel wide: a sliver, never an empty picture.
      {{1920, 1080}, 100, {1, 900}, {1, 1}},
      // Nothing to show.
      {{0, 480}, 100, {800, 600}, {0, 0}},
      {{720, 480}, 0, {800, 600}, {0, 0}},
  };
  for (const auto& c : cases) {
    const PictureSize shown = fitted_picture_size(c.display, c.zoom, c.room);
    EXPECT_EQ(shown.width, c.shown.width) << c.display.width << "x" << c.display.height;
    EXPECT_EQ(shown.height, c.shown.height) << c.display.width << "x" << c.display.height;
    if (c.room.width > 0 && c.room.height > 0) {
      EXPECT_LE(shown.width, c.room.width);
      EXPECT_LE(shown.height, c.room.height);
    }
  }
}

}  // namespace
}  // namespace pathvane::testing

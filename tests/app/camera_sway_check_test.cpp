#include "app/camera_sway_check.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

namespace pathvane {
namespace {

// What lblCameraShift says for a shift: one decimal, the direction in words, a roll only
// when it shows at two decimals of a degree.
TEST(CameraShiftText, OneDecimalAndTheDirectionInWords) {
  constexpr double kDegree = 3.14159265358979323846 / 180;
  const struct {
    MeasuredShift shift;
    const char* text;
  } cases[] = {
      {{1.44, 0.66, 0, 0}, "Camera shift: 1.4 px right, 0.7 px down"},
      {{-1.44, -0.66, 0, 0}, "Camera shift: 1.4 px left, 0.7 px up"},
      {{0, 0, 0, 0}, "Camera shift: 0.0 px right, 0.0 px down"},
      // Less than a twentieth of a pixel to the left shows as no move, not "0.0 px left".
      {{-0.04, 1.25, 0, 0}, "Camera shift: 0.0 px right, 1.3 px down"},
      {{2, -3, 0.05 * kDegree, 0},
       "Camera shift: 2.0 px right, 3.0 px up, roll 0.05 degrees clockwise"},
      {{2, -3, -0.12 * kDegree, 0},
       "Camera shift: 2.0 px right, 3.0 px up, roll 0.12 degrees anticlockwise"},
      {{2, -3, 0.004 * kDegree, 0}, "Camera shift: 2.0 px right, 3.0 px up"},
  };
  for (const auto& c : cases) EXPECT_EQ(camera_shift_text(c.shift), c.text);
}

// A 720 x 480 frame captured whole into 800 x 600: a video pixel is 800 / 720 capture
// pixels across and 600 / 480 down; points go to the frame and back.
TEST(CameraSwayCheck, ShiftsAndPointsGoBetweenTheFrameAndTheCapture) {
  CapturedFrame f;
  f.picture = QImage(800, 600, QImage::Format_RGB32);
  f.frame = QImage(720, 480, QImage::Format_RGB32);
  f.frame_area = QRectF(0, 0, 720, 480);
  const CameraShift t = CameraSwayCheck::to_twips({0.9, 0.8, 0.001, 0}, f);
  EXPECT_NEAR(t.dx, 0.9 * 800 / 720 * 15, 1e-12);
  EXPECT_NEAR(t.dy, 0.8 * 600 / 480 * 15, 1e-12);
  EXPECT_EQ(t.roll, 0.001);
  // The centre of capture pixel 0 (twips 0) is the first 0.9 of a video pixel's middle.
  const PicturePoint2 v = CameraSwayCheck::video_of_twips(f, 0, 0);
  EXPECT_NEAR(v.x, 0.5 * 720 / 800, 1e-12);
  EXPECT_NEAR(v.y, 0.5 * 480 / 600, 1e-12);
  const PicturePoint2 back = CameraSwayCheck::twips_of_video(f, 123.4, 56.7);
  const PicturePoint2 again = CameraSwayCheck::video_of_twips(f, back.x, back.y);
  EXPECT_NEAR(again.x, 123.4, 1e-9);
  EXPECT_NEAR(again.y, 56.7, 1e-9);
}

}  // namespace
}  // namespace pathvane

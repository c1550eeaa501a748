// A set-up counts as complete only on the video and the picture size it was made on.
#include "core/setup_binding.h"

#include <gtest/gtest.h>

namespace pathvane {
namespace {

Calibration completed() {
  Calibration c;
  c.points[1] = {6000, 2000, 2.5, 0};
  c.coefficients.c[0] = 1.5;
  c.complete = true;
  return c;
}

TEST(SetupBinding, AnotherVideoKeepsTheSetupButNotItsCompletion) {
  SetupBinding binding;
  Calibration c;
  binding.video_opened(c, "a.avi");
  binding.picture_captured(c, {800, 600});
  c = completed();  // Complete on that picture
  binding.bind(c);
  binding.video_opened(c, "b.mp4");
  EXPECT_FALSE(c.complete);
  EXPECT_EQ(c.points[1].screen_x, 6000);  // kept
  binding.picture_captured(c, {800, 600});
  EXPECT_FALSE(c.complete);
  binding.video_opened(c, "a.avi");
  EXPECT_TRUE(c.complete);  // back on its own video, unchanged
}

TEST(SetupBinding, ChangedMeanwhileOrAnotherSizeIsNotCompleteAgain) {
  SetupBinding binding;
  Calibration c;
  binding.video_opened(c, "a.avi");
  binding.picture_captured(c, {800, 600});
  c = completed();  // Complete on that picture
  binding.bind(c);
  binding.picture_captured(c, {640, 480});
  EXPECT_FALSE(c.complete);
  binding.picture_captured(c, {800, 600});
  EXPECT_TRUE(c.complete);
  binding.video_opened(c, "b.mp4");
  c.points[1].screen_x = 6015;  // marked again, not completed
  binding.video_opened(c, "a.avi");
  EXPECT_FALSE(c.complete);
}

TEST(SetupBinding, ASetupNeverCompletedHereIsNotCompleteOnAVideo) {
  SetupBinding binding;
  Calibration c = completed();  // e.g. a pass shown from its file
  binding.video_opened(c, "a.avi");
  EXPECT_FALSE(c.complete);
  // Completed now on this video: it stays so on its next capture.
  c.complete = true;
  binding.bind(c);
  binding.picture_captured(c, {800, 600});
  EXPECT_TRUE(c.complete);
}

}  // namespace
}  // namespace pathvane

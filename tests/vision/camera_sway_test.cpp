#include "vision/camera_sway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace pathvane::vision {
namespace {

constexpr int kWidth = 720, kHeight = 480;
constexpr double kShoreBottom = 150;  // the shore band ends here on the set-up frame
const PictureFrame kFrame = PictureFrame::of_picture(kWidth, kHeight, 8.0 / 9.0);

// What the set-up frame shows at a continuous picture point: a textured shore band at the
// top, four buoys on flat water.
double scene(double x, double y) {
  double v = 90;
  if (y < kShoreBottom) {
    v = 120 + 30 * std::sin(x * 0.21 + 0.3 * std::sin(y * 0.13)) +
        25 * std::sin(y * 0.37 + x * 0.05) +
        18 * std::sin((x + 2 * y) * 0.09) * std::sin(x * 0.031);
  }
  for (const auto& [bx, by] : {std::pair{250.0, 300.0}, std::pair{470.0, 300.0},
                               std::pair{120.0, 420.0}, std::pair{600.0, 420.0}}) {
    v += 120 * std::exp(-((x - bx) * (x - bx) + (y - by) * (y - by)) / 18.0);
  }
  return v;
}

// The frame a camera moved by `shift` since the set-up frame shows: every pixel the mean
// of the scene over it (4 x 4 samples), plus moving water noise below the shore.
cv::Mat frame_of(const CameraShift& shift, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> ripple(0, 2.0);
  cv::Mat grey(kHeight, kWidth, CV_8UC1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double sum = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          const PicturePoint2 at = shift.remove(kFrame, {x + (i + 0.5) / 4, y + (j + 0.5) / 4});
          sum += scene(at.x, at.y);
        }
      }
      const double water = y > kShoreBottom + 10 ? ripple(random) : 0.0;
      grey.at<unsigned char>(y, x) = cv::saturate_cast<unsigned char>(sum / 16 + water);
    }
  }
  return grey;
}

CameraSway sway_on(const cv::Mat& reference) {
  std::vector<cv::Rect> patches = shore_patches(reference, kShoreBottom, 64, 6);
  const std::vector<cv::Rect> buoys =
      patches_around(reference, {{250, 300}, {470, 300}, {120, 420}, {600, 420}}, 32);
  patches.insert(patches.end(), buoys.begin(), buoys.end());
  return CameraSway(reference, patches, kFrame);
}

// The largest disagreement between the estimated and the true move over the picture.
double worst_error(const CameraShift& estimated, const CameraShift& truth) {
  double worst = 0;
  for (double x : {0.0, 360.0, 720.0}) {
    for (double y : {0.0, 240.0, 480.0}) {
      const PicturePoint2 a = estimated.apply(kFrame, {x, y});
      const PicturePoint2 b = truth.apply(kFrame, {x, y});
      worst = std::max(worst, std::hypot(a.x - b.x, a.y - b.y));
    }
  }
  return worst;
}

TEST(CameraSway, EveryShiftAndASmallRollIsMeasuredWithinFiveHundredthsOfAPixel) {
  const cv::Mat reference = frame_of({}, 1);
  const CameraSway sway = sway_on(reference);
  ASSERT_GE(sway.patches().size(), 6u);
  struct Case {
    CameraShift truth;
  };
  const std::vector<CameraShift> cases{{0, 0, 0},           {0.1, 0, 0},        {0, 0.25, 0},
                                       {0.5, -0.5, 0},      {1.0, 0.3, 0},      {-3.0, 1.0, 0},
                                       {0.4, -0.2, 0.0015}, {-1.2, 0.7, -0.001}};
  unsigned seed = 10;
  for (const CameraShift& truth : cases) {
    const SwayEstimate e = sway.estimate(frame_of(truth, ++seed));
    ASSERT_TRUE(e.measured()) << truth.dx << ", " << truth.dy << ": " << e.reason;
    EXPECT_LE(worst_error(e.shift, truth), 0.05)
        << "true " << truth.dx << ", " << truth.dy << ", " << truth.roll << "; measured "
        << e.shift.dx << ", " << e.shift.dy << ", " << e.shift.roll;
    EXPECT_LE(e.error, 0.05) << truth.dx << ", " << truth.dy;
  }
}

TEST(CameraSway, AStillCameraIsNotReportedAsMoved) {
  const CameraSway sway = sway_on(frame_of({}, 1));
  for (unsigned seed : {2u, 3u, 4u}) {
    const SwayEstimate e = sway.estimate(frame_of({}, seed));
    ASSERT_TRUE(e.measured()) << e.reason;
    // Shown to a tenth of a pixel, it reads 0.0.
    EXPECT_LT(std::hypot(e.shift.dx, e.shift.dy), 0.05);
    EXPECT_LT(std::abs(e.shift.roll) * 400, 0.05);
  }
}

TEST(CameraSway, AMoveTooLargeOrAPictureWithoutTheSceneIsRefused) {
  const CameraSway sway = sway_on(frame_of({}, 1));
  const SwayEstimate large = sway.estimate(frame_of({6.0, 0, 0}, 5));
  EXPECT_EQ(large.status, SwayEstimate::Status::TooLarge);
  cv::Mat noise(kHeight, kWidth, CV_8UC1);
  cv::randu(noise, 0, 255);
  const SwayEstimate lost = sway.estimate(noise);
  EXPECT_EQ(lost.status, SwayEstimate::Status::NotMeasurable);
  EXPECT_FALSE(lost.reason.empty());
  // A picture of flat water has nothing to register.
  EXPECT_TRUE(
      patches_around(cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(90)), {{360, 240}}, 32).empty());
}

// The set-up frame's still parts keep room for the largest move inside the picture: a
// patch at the picture's edge is lost as soon as the camera moves it a fraction of a pixel
// out, and with it the sway of a frame whose other still parts the boat covers.
TEST(CameraSway, StillPatchesAtThePicturesEdgeAreFollowedEveryWayTheCameraMoves) {
  const cv::Mat reference = frame_of({}, 1);
  const std::vector<cv::Rect> patches = still_patches(
      reference, {{250, 300}, {470, 300}, {120, 420}, {600, 420}, {20, 300}}, kShoreBottom + 32);
  ASSERT_GE(patches.size(), 4u);
  const SwayLimits limits;
  const int room = static_cast<int>(std::ceil(limits.largest_shift)) + 1;
  const cv::Rect inside(room, room, kWidth - 2 * room, kHeight - 2 * room);
  for (const cv::Rect& r : patches) {
    EXPECT_EQ(r & inside, r) << r.x << ", " << r.y << " " << r.width << " x " << r.height;
  }
  const CameraSway sway(reference, patches, kFrame);
  unsigned seed = 20;
  for (const CameraShift& truth : {CameraShift{-0.4, -0.4, 0}, CameraShift{0.4, 0.4, 0},
                                   CameraShift{-0.3, 0.3, 0}, CameraShift{0.3, -0.3, 0}}) {
    const SwayEstimate e = sway.estimate(frame_of(truth, ++seed));
    ASSERT_TRUE(e.measured()) << truth.dx << ", " << truth.dy << ": " << e.reason;
    EXPECT_EQ(e.patches_used, static_cast<int>(patches.size())) << truth.dx << ", " << truth.dy;
    EXPECT_LE(worst_error(e.shift, truth), 0.05) << truth.dx << ", " << truth.dy;
  }
}

}  // namespace
}  // namespace pathvane::vision

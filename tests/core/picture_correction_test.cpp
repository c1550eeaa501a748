#include "core/picture_correction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pathvane {
namespace {

// A 720 x 480 video seen at 4:3: pixels 8/9 as wide as tall.
const PictureFrame kVideo = PictureFrame::of_picture(720, 480, 8.0 / 9.0);

TEST(PictureCorrection, TheCornerLiesAtRadiusOneAndTheCaptureCentreAtItsMiddlePixels) {
  const PicturePoint2 corner = kVideo.to_normal({720, 480});
  EXPECT_NEAR(std::hypot(corner.x, corner.y), 1.0, 1e-12);
  // Equal lengths both ways: a video pixel across is 8/9 of one down.
  EXPECT_NEAR(kVideo.to_normal({361, 240}).x / kVideo.to_normal({360, 241}).y, 8.0 / 9.0, 1e-12);
  const PictureFrame twips = PictureFrame::of_capture_twips();
  EXPECT_DOUBLE_EQ(twips.centre_x, 15 * 399.5);
  EXPECT_DOUBLE_EQ(twips.centre_y, 15 * 299.5);
  EXPECT_DOUBLE_EQ(twips.unit_x, 15 * 500.0);
  EXPECT_DOUBLE_EQ(twips.unit_y, 15 * 500.0);
}

TEST(PictureCorrection, BarrelDrawsTheCornersInAndPincushionPushesThemOutAndBothGoBack) {
  struct Case {
    double k;
    double least_ratio, most_ratio;  // seen radius over ideal radius near the corner
  };
  for (const Case& c : {Case{-0.05, 0.95, 0.96}, Case{0.0, 1.0, 1.0}, Case{0.05, 1.04, 1.06}}) {
    const DivisionLens lens{c.k};
    const PicturePoint2 ideal{715, 6};
    const auto seen = lens.distort(kVideo, ideal);
    ASSERT_TRUE(seen);
    const PicturePoint2 n_ideal = kVideo.to_normal(ideal), n_seen = kVideo.to_normal(*seen);
    const double rd = std::hypot(n_seen.x, n_seen.y), ru = std::hypot(n_ideal.x, n_ideal.y);
    EXPECT_NEAR(ru, rd / (1 + c.k * rd * rd), 1e-12);
    EXPECT_GE(rd / ru, c.least_ratio - 1e-12) << c.k;
    EXPECT_LE(rd / ru, c.most_ratio + 1e-12) << c.k;
    const PicturePoint2 back = lens.undistort(kVideo, *seen);
    EXPECT_NEAR(back.x, ideal.x, 1e-9);
    EXPECT_NEAR(back.y, ideal.y, 1e-9);
    // The centre does not move.
    const auto centre = lens.distort(kVideo, {360, 240});
    EXPECT_NEAR(centre->x, 360, 1e-12);
    EXPECT_NEAR(centre->y, 240, 1e-12);
  }
  EXPECT_FALSE(DivisionLens{2.0}.distort(kVideo, {720, 480}));
}

TEST(PictureCorrection, AShiftAndRollAreTakenBackExactly) {
  const CameraShift shift{1.7, -0.6, 0.002};
  const PicturePoint2 p{650, 30};
  const PicturePoint2 moved = shift.apply(kVideo, p);
  // A roll of 2 mrad moves a point 290 px right of the centre by about 0.58 px of
  // picture height down (0.65 px across being 8/9 as long).
  EXPECT_NEAR(moved.y - p.y, -0.6 + 0.002 * (290 * 8.0 / 9.0), 0.01);
  const PicturePoint2 back = shift.remove(kVideo, moved);
  EXPECT_NEAR(back.x, p.x, 1e-9);
  EXPECT_NEAR(back.y, p.y, 1e-9);
}

TEST(PictureCorrection, TheMappingThroughLensAndShiftFindsTheCourseThatAPlainMappingMisses) {
  // Coefficients of a tower-like view in twips.
  std::array<CalibrationPoint, 5> points{};
  points[1] = {6300, 1500, 2.5, 0};
  points[2] = {9500, 8200, 2.5, -259};
  points[3] = {5700, 1500, 0, 0};
  points[4] = {2500, 8200, 0, -259};
  const SolveResult solved = solve_calibration(points);
  ASSERT_TRUE(solved.solved);
  PictureCorrection correction;
  correction.frame = PictureFrame::of_capture_twips();
  correction.lens.k = -0.05;
  correction.shift = {15 * 1.7, 15 * 0.4, 0.001};
  for (const auto& [x, y] :
       {std::pair{1.25, -100.0}, std::pair{2.25, -27.0}, std::pair{-10.25, -68.0}}) {
    const auto seen = corrected_course_to_picture(solved.coefficients, correction, x, y);
    ASSERT_TRUE(seen);
    const auto course = corrected_picture_to_course(solved.coefficients, correction, *seen);
    ASSERT_TRUE(course);
    EXPECT_NEAR(course->x, x, 1e-6);
    EXPECT_NEAR(course->y, y, 1e-6);
    const auto plain = screen_to_course(solved.coefficients, seen->x, seen->y);
    ASSERT_TRUE(plain);
    EXPECT_GT(std::abs(plain->x - x), 0.01) << x << " " << y;
  }
}

}  // namespace
}  // namespace pathvane

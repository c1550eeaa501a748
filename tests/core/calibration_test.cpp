#include "core/calibration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/course_buoys.h"

namespace pathvane {
namespace {

// An ideal camera behind the near gate (its mapping from the course to ideal twips), seen
// through a barrel lens of k = -0.05 about the 800 x 600 capture's centre.
struct LensCamera {
  Coefficients ideal;  // ideal picture twips -> course
  PictureCorrection correction{PictureFrame::of_capture_twips(4.0 / 3.0), {-0.05}, {}};

  LensCamera() {
    std::array<CalibrationPoint, 5> p{};
    p[1] = {7400, 1400, 2.5, 0};
    p[2] = {11200, 7900, 2.5, -259};
    p[3] = {4600, 1400, 0, 0};
    p[4] = {800, 7900, 0, -259};
    ideal = solve_calibration(p).coefficients;
  }
  PicturePoint2 seen(double x, double y) const {
    const auto i = course_to_screen(ideal, x, y);
    return *correction.to_seen({i->x, i->y});
  }
  Calibration marked() const {
    Calibration c;
    for (int k = 1; k <= 4; ++k) {
      const course::SurveyedBuoy b = course::surveyed_buoys()[static_cast<std::size_t>(k - 1)];
      const PicturePoint2 s = seen(b.x, b.y);
      c.points[static_cast<std::size_t>(b.number)] = {s.x, s.y, b.x, b.y};
    }
    c.coefficients = solve_calibration(c.points).coefficients;
    return c;
  }
  SetupLens lens() const {
    SetupLens l;
    l.state = SetupLens::State::Corrected;
    l.k = correction.lens.k;
    l.k_error = 0.002;
    l.centre_x = correction.frame.centre_x;
    l.centre_y = correction.frame.centre_y;
    l.unit_x = correction.frame.unit_x;
    l.unit_y = correction.frame.unit_y;
    return l;
  }
};

// The largest miss, metres, of every surveyed buoy seen by the camera and mapped back.
double worst_miss(const Calibration& c, const LensCamera& camera) {
  double worst = 0;
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    const PicturePoint2 s = camera.seen(b.x, b.y);
    const auto mapped = c.picture_to_course(s.x, s.y);
    EXPECT_TRUE(mapped);
    if (!mapped) return 1e9;
    worst = std::max(worst, std::hypot(mapped->x - b.x, mapped->y - b.y));
    const auto back = c.course_to_picture(b.x, b.y);
    EXPECT_TRUE(back);
    if (c.lens_corrected() && back) {
      EXPECT_NEAR(back->x, s.x, 1e-6);
      EXPECT_NEAR(back->y, s.y, 1e-6);
    }
  }
  return worst;
}

TEST(CalibrationLens, EveryBuoyMapsThroughTheLensAndMissesWithoutIt) {
  const LensCamera camera;
  Calibration c = camera.marked();
  EXPECT_GT(worst_miss(c, camera), 0.05);  // the marks' mapping alone bends every row
  ASSERT_TRUE(c.set_lens(camera.lens()));
  EXPECT_LT(worst_miss(c, camera), 0.001);
  // The marks' own coefficients (what a setup file stores) are untouched.
  EXPECT_EQ(c.coefficients, camera.marked().coefficients);
}

TEST(CalibrationLens, GridsKeepTheirLensAndALensNotCorrectedMapsAsBefore) {
  const LensCamera camera;
  Calibration c = camera.marked();
  ASSERT_TRUE(c.set_lens(camera.lens()));
  c.store_grid(1);
  SetupLens none;
  none.state = SetupLens::State::NoCorrection;
  c.set_lens(none);
  const auto plain = c.picture_to_course(5000, 3000);
  const auto today = screen_to_course(c.coefficients, 5000, 3000);
  ASSERT_TRUE(plain && today);
  EXPECT_EQ(plain->x, today->x);
  c.restore_grid(1);
  EXPECT_TRUE(c.lens_corrected());
  EXPECT_LT(worst_miss(c, camera), 0.001);
}

TEST(CalibrationLens, TheMarkStepIsTheCoarsestOfTheFourMarks) {
  Calibration c;
  EXPECT_EQ(c.mark_step_twips(), 15);  // nothing recorded: whole pixels, as placed by a click
  for (int k = 1; k <= 4; ++k) c.mark_steps[static_cast<std::size_t>(k)] = 15.0 / 8;
  EXPECT_EQ(c.mark_step_twips(), 15.0 / 8);
  c.mark_steps[3] = 15.0 / 4;
  EXPECT_EQ(c.mark_step_twips(), 15.0 / 4);
}

}  // namespace
}  // namespace pathvane

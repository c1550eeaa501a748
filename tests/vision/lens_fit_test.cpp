#include "vision/lens_fit.h"

#include <gtest/gtest.h>

#include <random>

#include "core/course_buoys.h"
#include "render_pass/pass.h"

namespace pathvane::vision {
namespace {

// The surveyed buoys as an end-course tower camera on a 720 x 480 picture (seen at 4:3)
// shows them through a lens of distortion k, each found within a twentieth of a pixel.
struct View {
  std::vector<BuoyObservation> buoys;
  PictureFrame frame;
};

View tower_view(double k, bool skier_buoys, render::Vec3 camera = render::kTowerCamera,
                render::Vec3 aim = render::kTowerAim) {
  const render::Camera tower(camera, aim, render::kTowerFov, 720, 480);
  View view{{}, PictureFrame::of_picture(720, 480, 4.0 / 3.0 * 480 / 720)};
  std::mt19937 random(7);
  std::normal_distribution<double> error(0, 0.05);
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    if (b.kind == course::BuoyKind::Skier && !skier_buoys) continue;
    const auto p = tower.project({b.x, b.y, 0});
    if (!p) continue;
    const auto seen = DivisionLens{k}.distort(view.frame, {p->x, p->y});
    if (!seen || seen->x < 0 || seen->y < 0 || seen->x > 720 || seen->y > 480) continue;
    view.buoys.push_back({{seen->x + error(random), seen->y + error(random)}, b.x, b.y});
  }
  return view;
}

TEST(LensFit, NoLensBarrelAndPincushionAreFoundWithTheirErrorAndTheResidualsShrink) {
  for (const double k : {0.0, -0.05, -0.02, 0.04}) {
    const View view = tower_view(k, true);
    ASSERT_GE(view.buoys.size(), 20u);
    const LensFit fit = fit_lens(view.buoys, view.frame);
    ASSERT_TRUE(fit.determinable) << k << ": " << fit.reason << " " << fit.k_error;
    EXPECT_NEAR(fit.k, k, std::max(3 * fit.k_error, 0.002)) << "k_error " << fit.k_error;
    EXPECT_LT(fit.k_error, 0.005);
    EXPECT_LT(fit.rms_with_lens, 0.1) << k;
    if (k != 0) {
      EXPECT_GT(fit.rms_without_lens, 3 * fit.rms_with_lens) << k;
    }
    // Every buoy lands on its survey within two centimetres (a twentieth of a pixel is 1.2 cm at
    // the far gate) through the fitted lens.
    for (const BuoyResidual& r : fit.residuals_with_lens) {
      EXPECT_LT(std::abs(r.course_x), 0.02) << k;
    }
  }
}

TEST(LensFit, RowsThroughTheCentreOrTooFewBuoysLeaveTheLensNotDeterminable) {
  // The gate and boat-guide rows of a camera on the course's centre line run nearly
  // through the picture's centre: a bent lens looks like a tilted course.
  const View rows = tower_view(-0.05, false);
  const LensFit radial = fit_lens(rows.buoys, rows.frame);
  EXPECT_FALSE(radial.determinable) << "k " << radial.k << " +/- " << radial.k_error;
  EXPECT_NE(radial.reason.find("centre"), std::string::npos) << radial.reason;
  EXPECT_EQ(radial.k, 0);

  View few = tower_view(-0.05, true);
  few.buoys.resize(5);
  const LensFit too_few = fit_lens(few.buoys, few.frame);
  EXPECT_FALSE(too_few.determinable);
  EXPECT_NE(too_few.reason.find("too few"), std::string::npos) << too_few.reason;
}

}  // namespace
}  // namespace pathvane::vision

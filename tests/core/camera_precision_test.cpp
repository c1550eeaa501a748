#include "core/camera_precision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pathvane {
namespace {

// A set-up solved from the gate marks: the far gate (course y 0) at picture y 2000, the
// near gate (course y -259) at picture y 6000, far and near gate widths in twips.
Calibration setup(double far_width, double near_width) {
  Calibration c;
  c.points[1] = {5000 + far_width / 2, 2000, 2.5, 0};      // upper right
  c.points[2] = {5000 + near_width / 2, 6000, 2.5, -259};  // lower right
  c.points[3] = {5000 - far_width / 2, 2000, 0, 0};        // upper left
  c.points[4] = {5000 - near_width / 2, 6000, 0, -259};    // lower left
  const SolveResult solved = solve_calibration(c.points);
  EXPECT_TRUE(solved.solved);
  c.coefficients = solved.coefficients;
  c.complete = true;
  return c;
}

std::string line(double buoy1_cm, double buoy6_cm) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Camera precision: one capture pixel spans %.1f cm across the course at buoy 1 "
                "and %.1f cm at buoy 6",
                buoy1_cm, buoy6_cm);
  return text;
}

TEST(CameraPrecisionTest, PixelSpanInCentimetresAtTheFirstAndLastBuoy) {
  const std::string warning =
      "this camera cannot settle a 20 cm limit reliably: film with a longer lens or a higher "
      "resolution";
  const struct {
    const char* what;
    double far_width, near_width;
    bool towards;
    std::vector<std::string> lines;
  } cases[] = {
      // Gates 2500 twips wide both: 1 mm a twip everywhere, 1.5 cm a pixel.
      {"parallel gates", 2500, 2500, true, {line(1.5, 1.5)}},
      // 375 twips for 2.5 m: 10 cm a pixel; half a pixel is 5 cm, not more.
      {"10 cm a pixel: no warning", 375 * 1.0001, 375 * 1.0001, true, {line(10.0, 10.0)}},
      {"10.2 cm a pixel", 367.6, 367.6, true, {line(10.2, 10.2), warning}},
      // A far gate 16 pixels wide: 2.5 m / 16 = 15.6 cm a pixel at the far gate.
      {"far camera", 240, 2400, true, {line(14.2, 3.0), warning}},
      {"far camera, boat going away", 240, 2400, false, {line(3.0, 14.2), warning}},
  };
  for (const auto& c : cases) {
    const CameraPrecision p = camera_precision(setup(c.far_width, c.near_width), c.towards);
    EXPECT_EQ(camera_precision_lines(p), c.lines) << c.what;
  }
}

// The far camera worked by hand: course x at a fixed picture height is linear in the
// picture's x; the gate rectangle seen as a trapezoid 240 twips wide at y 2000 and 2400 at
// y 6000 has its rows at course y -27 (buoy 1 coming toward the camera) where 1/width
// grows linearly with the course: 1/w(y) = 1/240 + (1/2400 - 1/240) * 27/259 ... in
// twips per metre across: width(y) = 2.5 m spread over 1 / (a + b t), t = 27/259.
TEST(CameraPrecisionTest, FarCameraSpanMatchesTheProjectiveRowWidth) {
  const Calibration c = setup(240, 2400);
  const CameraPrecision p = camera_precision(c, true);
  ASSERT_TRUE(p.buoy1 && p.buoy6 && p.farthest);
  // Under a projective mapping of the gate rectangle, 1 / (picture width of a row) is
  // linear in course y: between 1/240 at y 0 and 1/2400 at y -259.
  const auto width_at = [](double distance) {
    const double t = distance / 259;
    return 1 / ((1 - t) / 240 + t / 2400);
  };
  EXPECT_NEAR(*p.buoy1, 2.5 * 15 / width_at(27), 1e-9);
  EXPECT_NEAR(*p.buoy6, 2.5 * 15 / width_at(232), 1e-9);
  EXPECT_DOUBLE_EQ(*p.farthest, *p.buoy1);
  EXPECT_TRUE(p.too_coarse());
}

TEST(CameraPrecisionTest, NoMappingNoFigures) {
  Calibration c;
  const CameraPrecision p = camera_precision(c, true);
  EXPECT_FALSE(p.buoy1);
  EXPECT_FALSE(p.too_coarse());
  EXPECT_EQ(camera_precision_lines(p),
            std::vector<std::string>{
                "Camera precision: this set-up does not place the skier buoys on the picture"});
}

}  // namespace
}  // namespace pathvane

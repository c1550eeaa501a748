#include "core/uncertainty.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/report.h"
#include "core/verdict.h"

namespace pathvane {
namespace {

// Points 1..4 (upper right, lower right, upper left, lower left) from picture twips and
// survey metres.
std::array<CalibrationPoint, 5> gate(std::array<CalibrationPoint, 4> p) {
  return {CalibrationPoint{}, p[0], p[1], p[2], p[3]};
}

// An affine set-up: the gate rectangle 2.5 m by 259 m seen as a rectangle 2500 by 2590
// twips, so that course x = (sx - 1000) / 1000 (one twip is 1 mm across the course) and
// course y = (1000 - sy) / 10 (one twip is 10 cm along it).
const std::array<CalibrationPoint, 5> kAffine = gate(
    {{{3500, 1000, 2.5, 0}, {3500, 3590, 2.5, -259}, {1000, 1000, 0, 0}, {1000, 3590, 0, -259}}});
// Its centre: course (1.25, -129.5).
constexpr PicturePoint kCentre{2250, 2295};

// A camera behind the near gate: the far gate (course y 0) 2000 twips wide at sy 2000,
// the near gate (course y -259) 8000 twips wide at sy 6000. The solve gives
// course x = (13.75 - 0.0025 sx - 0.001875 sy) / (1 - 0.0015 sy): at a fixed sy, course x
// changes by 0.0025 / |1 - 0.0015 sy| metres per twip across the picture.
const std::array<CalibrationPoint, 5> kTrapezoid = gate(
    {{{6000, 2000, 2.5, 0}, {9000, 6000, 2.5, -259}, {4000, 2000, 0, 0}, {1000, 6000, 0, -259}}});

Coefficients solved(const std::array<CalibrationPoint, 5>& points) {
  const SolveResult r = solve_calibration(points);
  EXPECT_TRUE(r.solved);
  return r.coefficients;
}

TEST(UncertaintyTest, HalfAStepAcrossTheCourseIsTheCalibrationsScaleThere) {
  const Coefficients affine = solved(kAffine);
  const Coefficients trapezoid = solved(kTrapezoid);
  const struct {
    const char* what;
    const Coefficients& c;
    PicturePoint p;
    double step;
    double expected;
  } cases[] = {
      {"affine, whole-pixel step", affine, kCentre, 15, 0.0075},
      {"affine, an eighth of a pixel", affine, kCentre, 1.875, 0.0009375},
      {"affine, anywhere", affine, {1400, 3000}, 15, 0.0075},
      // 7.5 twips x 0.0025 / |w|: far gate w = -2, halfway w = -5, near gate w = -8.
      {"trapezoid at the far gate", trapezoid, {5000, 2000}, 15, 0.009375},
      {"trapezoid at sy 4000", trapezoid, {5000, 4000}, 15, 0.00375},
      {"trapezoid at the near gate", trapezoid, {5000, 6000}, 15, 0.00234375},
      {"trapezoid, fine step at the far gate", trapezoid, {5000, 2000}, 1.875, 0.001171875},
  };
  for (const auto& c : cases) {
    const auto span = half_step_span(c.c, c.p, c.step);
    ASSERT_TRUE(span) << c.what;
    EXPECT_NEAR(*span, c.expected, 1e-12) << c.what;
  }
}

TEST(UncertaintyTest, LateralSpanOfAPixelOnTheCourse) {
  const Coefficients trapezoid = solved(kTrapezoid);
  // 15 twips x 0.0025 / |w|.
  EXPECT_NEAR(*lateral_span(trapezoid, 1.25, 0, 15), 0.01875, 1e-12);
  EXPECT_NEAR(*lateral_span(trapezoid, 1.25, -259, 15), 0.0046875, 1e-12);
  EXPECT_NEAR(*lateral_span(solved(kAffine), 1.25, -100, 15), 0.015, 1e-12);
  // No mapping, no span.
  EXPECT_FALSE(lateral_span(Coefficients{}, 1.25, 0, 15));
  EXPECT_FALSE(half_step_span(Coefficients{}, kCentre, 15));
}

// The four parts for one buoy read at the centre of the affine set-up.
//  (a) half of a 15-twip step is 7.5 mm;
//  (b) a gate mark moved by d twips across the picture moves the picture point of the
//      rectangle's centre (where its diagonals cross) by d/4 across: 7.5/4 twips, so
//      1.875 mm of course x; moved by d twips along the picture, by d/4 of the picture
//      height in the other direction, that is 7.5/4 x 2500/2590 twips across: 1.8098 mm.
//      Four marks, each both ways: the root of the sum of squares is
//      2 sqrt(1.875^2 + 1.8098^2) = 5.2119 mm (to first order in d);
//  (c) 5 mm of stored centimetres and 0.5 mm of printed millimetres;
//  (d) stored 0.10, 0.12, 0.14: standard deviation 0.02, over sqrt(3): 11.547 mm.
TEST(UncertaintyTest, FourPartsOfABuoyWorkedByHand) {
  const double b = 2 * std::sqrt(0.001875 * 0.001875 + std::pow(7.5 / 4 * 2.5 / 2590, 2));
  const double spread3 = 0.02 / std::sqrt(3.0);
  const struct {
    const char* what;
    std::vector<double> stored;
    double spread;
  } cases[] = {
      {"three different samples", {0.10, 0.12, 0.14}, spread3},
      {"three equal samples", {0.10, 0.10, 0.10}, 0},
      {"two samples: no spread", {0.10, 0.14}, 0},
      {"one sample", {0.3}, 0},
      {"four samples", {0.0, 0.02, 0.0, 0.02}, std::sqrt(4 * 0.01 * 0.01 / 3) / 2},
  };
  for (const auto& c : cases) {
    std::array<BuoyReadings, kBuoyCount> readings;
    readings[2].points.assign(c.stored.size(), kCentre);
    readings[2].stored = c.stored;
    const PassUncertainty u = pass_uncertainty(kAffine, solved(kAffine), readings, true, 15);
    const BuoyUncertainty& buoy3 = u.buoys[2];
    ASSERT_TRUE(buoy3.known) << c.what;
    EXPECT_NEAR(buoy3.placing, 0.0075, 1e-12) << c.what;
    EXPECT_NEAR(buoy3.calibration, b, b * 0.005) << c.what;
    EXPECT_DOUBLE_EQ(buoy3.rounding, 0.0055) << c.what;
    EXPECT_NEAR(buoy3.spread, c.spread, 1e-12) << c.what;
    EXPECT_NEAR(buoy3.total, 0.0075 + buoy3.calibration + 0.0055 + c.spread, 1e-12) << c.what;
    // The other buoys have nothing to weigh.
    EXPECT_FALSE(u.buoys[0].known);
    EXPECT_FALSE(u.buoys[5].known);
  }
  // Half the step, half the placing and calibration parts.
  std::array<BuoyReadings, kBuoyCount> readings;
  readings[0].points = {kCentre};
  readings[0].stored = {0.1};
  const BuoyUncertainty fine =
      pass_uncertainty(kAffine, solved(kAffine), readings, true, 7.5).buoys[0];
  EXPECT_NEAR(fine.placing, 0.00375, 1e-12);
  EXPECT_NEAR(fine.calibration, b / 2, b * 0.005);
}

TEST(UncertaintyTest, PlacingTakesTheCoarsestPointOfTheBuoy) {
  // Read at the far gate and halfway: the far gate's 9.375 mm counts.
  std::array<BuoyReadings, kBuoyCount> readings;
  readings[0].points = {{5000, 4000}, {5000, 2000}};
  readings[0].stored = {0.0, 0.0};
  const PassUncertainty u = pass_uncertainty(kTrapezoid, solved(kTrapezoid), readings, true, 15);
  EXPECT_NEAR(u.buoys[0].placing, 0.009375, 1e-12);
}

// A line read through the camera's measured move is as uncertain as that move: twice its
// standard error, across the course at the point read, the largest over the buoy's
// frames; it adds to the total and to the cumulative figure. Frames read without a
// measured move add nothing.
TEST(UncertaintyTest, TheCameraMovesErrorIsAPartOfTheBuoy) {
  const Coefficients trapezoid = solved(kTrapezoid);
  const struct {
    const char* what;
    std::vector<double> sway_twips;
    double expected;
  } cases[] = {
      {"no move measured", {}, 0},
      {"moves measured without error", {0, 0}, 0},
      // 2 x 3 twips either side at sy 4000: 6 x 0.0025 / 5 metres.
      {"the larger error counts", {1.5, 3}, 0.003},
      {"one frame with a move", {0, 1}, 0.001},
  };
  for (const auto& c : cases) {
    std::array<BuoyReadings, kBuoyCount> readings;
    readings[1].points = {{5000, 4000}, {5000, 4000}};
    readings[1].stored = {0.1, 0.1};
    readings[1].sway_twips = c.sway_twips;
    std::array<BuoyReadings, kBuoyCount> still = readings;
    still[1].sway_twips.clear();
    const PassUncertainty u = pass_uncertainty(kTrapezoid, trapezoid, readings, true, 15);
    const PassUncertainty without = pass_uncertainty(kTrapezoid, trapezoid, still, true, 15);
    ASSERT_TRUE(u.buoys[1].known) << c.what;
    EXPECT_NEAR(u.buoys[1].sway, c.expected, 1e-12) << c.what;
    // The sway and the calibration are measured apart: they join as the root of the sum
    // of their squares, and the limits are added to that.
    const BuoyUncertainty& w = without.buoys[1];
    EXPECT_NEAR(u.buoys[1].total,
                w.placing + w.rounding + w.spread + std::hypot(w.calibration, c.expected), 1e-12)
        << c.what;
    EXPECT_GE(u.buoys[1].total, without.buoys[1].total) << c.what;
    ASSERT_TRUE(u.cumulative[1] && without.cumulative[1]) << c.what;
    EXPECT_NEAR(*u.cumulative[1], *without.cumulative[1] + c.expected, 1e-12) << c.what;
  }
}

TEST(UncertaintyTest, CalibrationMovesAreWorkedFromTheMarksNotFromLoadedCoefficients) {
  // Coefficients loaded with a set-up need not be the marks' own; the calibration part
  // compares the moved marks with the marks, not with them.
  Coefficients in_use = solved(kAffine);
  in_use[1] += 0.3;  // shifts every course x by 0.3 m
  std::array<BuoyReadings, kBuoyCount> readings;
  readings[1].points = {kCentre};
  readings[1].stored = {0.0};
  const PassUncertainty shifted = pass_uncertainty(kAffine, in_use, readings, true, 15);
  const PassUncertainty plain = pass_uncertainty(kAffine, solved(kAffine), readings, true, 15);
  EXPECT_NEAR(shifted.buoys[1].calibration, plain.buoys[1].calibration, 1e-12);
  EXPECT_LT(shifted.buoys[1].calibration, 0.006);
}

// Buoys 1 and 2 read at the same picture point share the calibration's error exactly; a
// boat coming toward the camera has them on opposite sides, so in cum(2) = dev(1) -
// (its mean at buoy 2) the calibration part cancels, while buoys 1 and 3 (same side)
// add it twice. Treated as independent it would be sqrt(2) times the buoy's in both.
TEST(UncertaintyTest, CumulativeCarriesTheSharedCalibrationThroughTheSum) {
  std::array<BuoyReadings, kBuoyCount> readings;
  for (std::size_t b : {0u, 1u, 2u}) {
    readings[b].points = {kCentre, kCentre};
    readings[b].stored = {0.05, 0.05};
  }
  const PassUncertainty u = pass_uncertainty(kAffine, solved(kAffine), readings, true, 15);
  const double own = 0.0075 + 0.0055;  // placing and rounding; no spread with two samples
  const double cal = u.buoys[0].calibration;
  ASSERT_GT(cal, 0.005);
  ASSERT_TRUE(u.cumulative[0] && u.cumulative[1] && u.cumulative[2]);
  EXPECT_NEAR(*u.cumulative[0], u.buoys[0].total, 1e-12);
  EXPECT_NEAR(*u.cumulative[1], std::sqrt(2.0) * own, 1e-12);       // + 0: cancelled
  EXPECT_NEAR(*u.cumulative[2], std::sqrt(3.0) * own + cal, 1e-9);  // +1 -1 +1
  // Buoy 2 missing: buoys 1 and 3 add their calibration parts in full.
  readings[1] = {};
  const PassUncertainty gap = pass_uncertainty(kAffine, solved(kAffine), readings, true, 15);
  EXPECT_NEAR(*gap.cumulative[1], gap.buoys[0].total, 1e-12);
  EXPECT_NEAR(*gap.cumulative[2], std::sqrt(2.0) * own + 2 * cal, 1e-9);
  // Going away from the camera every buoy's sign turns; the sums keep their size.
  const PassUncertainty away = pass_uncertainty(kAffine, solved(kAffine), readings, false, 15);
  EXPECT_NEAR(*away.cumulative[2], *gap.cumulative[2], 1e-12);
}

TEST(UncertaintyTest, CumulativeAtBuoysOnTheSameSideAddsUpToTheSumOfTheBuoys) {
  // On the trapezoid, buoys 1, 3 and 5 read at different depths: cum(5) over the three
  // lies between the independent and the fully added calibration parts.
  std::array<BuoyReadings, kBuoyCount> readings;
  const double sy[3] = {2500, 3500, 4500};
  for (std::size_t i = 0; i < 3; ++i) {
    readings[2 * i].points = {{5000, sy[i]}};
    readings[2 * i].stored = {0.0};
  }
  const PassUncertainty u = pass_uncertainty(kTrapezoid, solved(kTrapezoid), readings, true, 15);
  double own_squares = 0, cal_sum = 0, cal_squares = 0;
  for (std::size_t b : {0u, 2u, 4u}) {
    const BuoyUncertainty& x = u.buoys[b];
    ASSERT_TRUE(x.known);
    own_squares += std::pow(x.placing + x.rounding, 2);
    cal_sum += x.calibration;
    cal_squares += x.calibration * x.calibration;
  }
  ASSERT_TRUE(u.cumulative[4]);
  const double cal_part = *u.cumulative[4] - std::sqrt(own_squares);
  EXPECT_LE(cal_part, cal_sum + 1e-12);
  EXPECT_GT(cal_part, std::sqrt(cal_squares));
}

TEST(UncertaintyTest, WhatCannotBeWeighedIsUnknown) {
  std::array<BuoyReadings, kBuoyCount> readings;
  readings[0].points = {kCentre};
  readings[0].stored = {0.1};
  readings[1].stored = {0.1};  // a stored value without its picture point
  readings[2].points = {kCentre};
  readings[2].stored = {0.1};
  const PassUncertainty u = pass_uncertainty(kAffine, solved(kAffine), readings, true, 15);
  EXPECT_TRUE(u.buoys[0].known);
  EXPECT_FALSE(u.buoys[1].known);
  EXPECT_TRUE(u.buoys[2].known);
  EXPECT_TRUE(u.cumulative[0]);
  EXPECT_FALSE(u.cumulative[1]);
  EXPECT_FALSE(u.cumulative[2]);  // everything after an unknown buoy

  // Marks that cannot be solved again (two at one place): nothing is known.
  std::array<CalibrationPoint, 5> same = kAffine;
  same[1].screen_x = same[3].screen_x;
  same[1].screen_y = same[3].screen_y;
  const PassUncertainty none = pass_uncertainty(same, solved(kAffine), readings, true, 15);
  for (std::size_t b = 0; b < kBuoyCount; ++b) {
    EXPECT_FALSE(none.buoys[b].known) << b;
    EXPECT_FALSE(none.cumulative[b]) << b;
  }
  // A point on the line the mapping cannot cross (w = 0 at sy = 2000 / 3).
  readings[1] = {};
  readings[2].points = {{5000, 2000.0 / 3.0}};
  const PassUncertainty edge = pass_uncertainty(kTrapezoid, solved(kTrapezoid), readings, true, 15);
  EXPECT_TRUE(edge.buoys[0].known);
  EXPECT_FALSE(edge.buoys[2].known);
}

TEST(UncertaintyTest, PrintedUncertaintyIsRoundedUpToWholeCentimetres) {
  const struct {
    double metres;
    long long mm;
  } cases[] = {{0, 0},     {0.0001, 10}, {0.01, 10},    {0.0100000000001, 10}, {0.0123, 20},
               {0.02, 20}, {0.0201, 30}, {0.1451, 150}, {1.2345, 1240}};
  for (const auto& c : cases) {
    const auto mm = uncertainty_mm(c.metres);
    ASSERT_TRUE(mm) << c.metres;
    EXPECT_EQ(*mm, c.mm) << c.metres;
  }
  EXPECT_FALSE(uncertainty_mm(std::nan("")));
  EXPECT_FALSE(uncertainty_mm(-0.01));
  EXPECT_FALSE(uncertainty_mm(1e300));
}

// The run state's own samples: those filed under a buoy are its readings, with the
// stored deviations of the buoy; samples under no buoy count nowhere.
TEST(UncertaintyTest, RunStateReadingsAreTheSamplesFiledUnderEachBuoy) {
  RunState state;
  state.calibration.points = kAffine;
  state.calibration.coefficients = solved(kAffine);
  state.details.towards_camera = true;
  const struct {
    int buoy;
    double x;
    double stored;
  } samples[] = {{0, 9000, 0.5}, {1, 2250, 0.10}, {1, 2250, 0.12}, {1, 2250, 0.14}, {4, 2260, 0.0}};
  for (const auto& s : samples) {
    Sample sample;
    sample.buoy = s.buoy;
    sample.line_x = s.x;
    sample.guide_y = kCentre.y;
    sample.deviation = s.stored;
    state.samples.push_back(sample);
    if (s.buoy > 0) state.buoys.add(s.buoy, s.stored, 129.5);
  }
  const PassUncertainty u = pass_uncertainty(state, 15);
  EXPECT_TRUE(u.buoys[0].known);
  EXPECT_NEAR(u.buoys[0].spread, 0.02 / std::sqrt(3.0), 1e-12);
  EXPECT_TRUE(u.buoys[3].known);
  EXPECT_EQ(u.buoys[3].spread, 0);
  EXPECT_FALSE(u.buoys[1].known);
  // A buoy whose stored values came without recorded samples cannot be weighed.
  state.buoys.add(6, 0.1, 240);
  EXPECT_FALSE(pass_uncertainty(state, 15).buoys[5].known);
}

}  // namespace
}  // namespace pathvane

namespace pathvane {
namespace {

// One buoy read three times near the far gate of the camera behind the near gate.
std::array<BuoyReadings, kBuoyCount> far_readings() {
  std::array<BuoyReadings, kBuoyCount> readings;
  readings[0].points = {{5200, 2600}, {5215, 2600}, {5200, 2615}};
  readings[0].stored = {0.10, 0.11, 0.10};
  return readings;
}

TEST(UncertaintyEvidence, TheCalibrationPartFollowsTheMarkStepAndTheMeasuredResiduals) {
  const auto readings = far_readings();
  const double worst_case =
      pass_uncertainty(kTrapezoid, solved(kTrapezoid), readings, true, 15).buoys[0].calibration;
  ASSERT_GT(worst_case, 0);
  const struct {
    const char* what;
    double mark_step;
    std::optional<double> rms;
    int against_worst_case;  // -1 smaller, 0 the same, +1 larger
  } cases[] = {
      {"nothing measured", 0, std::nullopt, 0},
      {"whole-pixel marks, no buoy found", 15, std::nullopt, 0},
      {"loupe marks on a clean capture, buoys within 0.08 px", 15.0 / 8, 0.08 * 15, -1},
      {"loupe marks, no buoy found", 15.0 / 8, std::nullopt, -1},
      {"whole-pixel marks, buoys 2 px off", 15, 2.0 * 15, +1},
      {"loupe marks, buoys 1 px off", 15.0 / 8, 1.0 * 15, +1},
  };
  for (const auto& c : cases) {
    CalibrationEvidence evidence;
    evidence.mark_step_twips = c.mark_step;
    evidence.buoy_rms_twips = c.rms;
    const BuoyUncertainty u =
        pass_uncertainty(kTrapezoid, solved(kTrapezoid), readings, true, 15, evidence).buoys[0];
    ASSERT_TRUE(u.known) << c.what;
    // Each mark's error is half its step and the residual's share in the direction of the
    // move together; the part scales with it.
    const double move = std::hypot((c.mark_step > 0 ? c.mark_step : 15) / 2,
                                   c.rms.value_or(0) / std::sqrt(2.0));
    EXPECT_NEAR(u.calibration, worst_case * move / 7.5, worst_case * move / 7.5 * 0.01) << c.what;
    if (c.against_worst_case < 0) {
      EXPECT_LT(u.calibration, 0.5 * worst_case) << c.what;
    } else if (c.against_worst_case == 0) {
      EXPECT_NEAR(u.calibration, worst_case, 1e-12) << c.what;
    } else {
      EXPECT_GT(u.calibration, worst_case) << c.what;
    }
    EXPECT_EQ(u.lens, 0) << c.what;
    // The placing of the line keeps its own step.
    EXPECT_NEAR(u.total, u.placing + u.calibration + u.rounding + u.spread, 1e-12) << c.what;
  }
}

TEST(UncertaintyEvidence, ALensAddsTheEffectOfItsStandardErrorAndNothingWithoutOne) {
  const auto readings = far_readings();
  const PictureFrame frame = PictureFrame::of_capture_twips(4.0 / 3.0);
  auto with_lens = [&](SetupLens::State state, double k_error) {
    CalibrationEvidence evidence;
    evidence.lens = {state, -0.05, k_error, frame.centre_x, frame.centre_y, frame.unit_x,
                     frame.unit_y};
    return pass_uncertainty(kTrapezoid, solved(kTrapezoid), readings, true, 15, evidence);
  };
  const PassUncertainty none = with_lens(SetupLens::State::NoCorrection, 0.003);
  const PassUncertainty sure = with_lens(SetupLens::State::Corrected, 0);
  const PassUncertainty one = with_lens(SetupLens::State::Corrected, 0.003);
  const PassUncertainty two = with_lens(SetupLens::State::Corrected, 0.006);
  ASSERT_TRUE(none.buoys[0].known && sure.buoys[0].known && one.buoys[0].known &&
              two.buoys[0].known);
  EXPECT_EQ(none.buoys[0].lens, 0);
  EXPECT_EQ(sure.buoys[0].lens, 0);
  EXPECT_GT(one.buoys[0].lens, 1e-5);  // the lens moves the buoy against the marks
  EXPECT_NEAR(two.buoys[0].lens, 2 * one.buoys[0].lens, 0.1 * one.buoys[0].lens);
  EXPECT_NEAR(one.buoys[0].total - none.buoys[0].total, one.buoys[0].lens, 0.002);
  ASSERT_TRUE(one.cumulative[0] && none.cumulative[0]);
  EXPECT_GT(*one.cumulative[0], *none.cumulative[0]);
}

TEST(UncertaintyEvidence, AMeasuredPassTakesItsEvidenceFromTheCalibration) {
  RunState state;
  state.calibration.points = kTrapezoid;
  state.calibration.coefficients = solved(state.calibration.points);
  state.samples.push_back({});
  Sample& s = state.samples.back();
  s.buoy = 1;
  s.line_x = 5200;
  s.guide_y = 2600;
  state.buoys.add(1, 0.1, 129.5);
  const double whole = pass_uncertainty(state, 15).buoys[0].calibration;
  // Every mark placed with the loupe's fine steps.
  state.calibration.mark_steps = {15, 15.0 / 8, 15.0 / 8, 15.0 / 8, 15.0 / 8};
  const double fine = pass_uncertainty(state, 15).buoys[0].calibration;
  EXPECT_LT(fine, 0.5 * whole);
  state.calibration.buoy_rms_twips = 30;
  EXPECT_GT(pass_uncertainty(state, 15).buoys[0].calibration, whole);
  // A lens corrected with a standard error adds its part.
  const PictureFrame frame = PictureFrame::of_capture_twips(4.0 / 3.0);
  ASSERT_TRUE(state.calibration.set_lens(
      {SetupLens::State::Corrected, -0.05, 0.003, frame.centre_x, frame.centre_y, frame.unit_x,
       frame.unit_y}));
  EXPECT_GT(pass_uncertainty(state, 15).buoys[0].lens, 0);
}

}  // namespace
}  // namespace pathvane

namespace pathvane {
namespace {

// A 720 x 480 tower pass through a barrel lens, the tower swaying by a pixel and a half
// after the set-up frame, as the set-up's check and the measurement left it: the gate
// marks placed in the loupe's eighth-pixel steps where the set-up frame shows the buoys,
// the lens found from the course's rows (k = -0.049 +/- 0.0037), the 15 surveyed buoys
// found 1.29 capture pixels from where the marks and the lens put them (13.1 across, 14.3
// along: about evenly both ways), and the nine frames of buoys 3 and 5 read through each
// frame's measured move (its standard error 0.45 to 0.67 twips). The boat truly passed
// buoy 3 at 0.25 m and buoy 5 at 0.26 m, beyond the 0.20 m limit.
RunState barrel_lens_tower_pass() {
  RunState state;
  state.details.towards_camera = true;
  state.calibration.points = gate({{{6169.6875, 1782.1875, 2.5, 0},
                                    {7294.6875, 7210.3125, 2.5, -259},
                                    {5817.1875, 1782.1875, 0, 0},
                                    {4692.1875, 7210.3125, 0, -259}}});
  state.calibration.coefficients = solved(state.calibration.points);
  state.calibration.mark_steps = {15, 15.0 / 8, 15.0 / 8, 15.0 / 8, 15.0 / 8};
  state.calibration.buoy_rms_twips = 19.41;
  EXPECT_TRUE(state.calibration.set_lens(
      {SetupLens::State::Corrected, -0.04905, 0.003662, 5992.5, 4492.5, 7500, 7500}));
  const struct {
    int buoy;
    double x, y, sway, stored;
  } samples[] = {
      {3, 6074.06, 2284.05, 0.493, 0.25}, {3, 6074.06, 2287.60, 0.552, 0.25},
      {3, 6075.94, 2291.12, 0.493, 0.26}, {3, 6074.06, 2294.42, 0.449, 0.25},
      {3, 6074.06, 2297.78, 0.565, 0.25}, {3, 6074.06, 2300.95, 0.539, 0.25},
      {3, 6074.06, 2304.43, 0.570, 0.25}, {3, 6074.06, 2307.67, 0.597, 0.26},
      {3, 6072.19, 2310.66, 0.464, 0.25}, {5, 6117.19, 3302.69, 0.574, 0.26},
      {5, 6119.06, 3314.35, 0.672, 0.26}, {5, 6119.06, 3325.99, 0.505, 0.26},
      {5, 6120.94, 3337.67, 0.570, 0.26}, {5, 6122.81, 3349.49, 0.660, 0.26},
      {5, 6122.81, 3361.25, 0.523, 0.26}, {5, 6124.69, 3373.12, 0.662, 0.26},
      {5, 6124.69, 3384.96, 0.558, 0.26}, {5, 6124.69, 3396.84, 0.547, 0.26},
  };
  for (const auto& s : samples) {
    Sample sample;
    sample.buoy = s.buoy;
    sample.line_x = s.x;
    sample.guide_y = s.y;
    sample.deviation = s.stored;
    MeasuredShift shift;
    shift.error_twips = s.sway;
    sample.camera_shift = shift;
    state.samples.push_back(sample);
    state.buoys.add(s.buoy, s.stored, s.buoy == 3 ? 109 : 191);
  }
  return state;
}

// The residual, the lens's standard error and each frame's move are measured apart; a
// residual that lies both ways on the picture moves a mark by its share in each. So
// buoy 5's 0.26 m stands out of its 0.20 m limit by more than its uncertainty, and the
// pass is out of tolerance as it truly is, not too close to call. What was measured still
// counts: the found buoys' residual, the lens's error and the sway each widen the figure,
// and it still covers the true deviations.
TEST(UncertaintyEvidence, ABarrelLensTowerPassIsCalledOutOfToleranceAsItTrulyIs) {
  const RunState state = barrel_lens_tower_pass();
  const PassUncertainty u = pass_uncertainty(state, 15);
  const BuoyUncertainty& buoy3 = u.buoys[2];
  const BuoyUncertainty& buoy5 = u.buoys[4];
  ASSERT_TRUE(buoy3.known && buoy5.known);
  EXPECT_GT(buoy5.lens, 0);
  EXPECT_GT(buoy5.sway, 0);
  // Every buoy's mean covers its true deviation.
  const double mean3 = (7 * 0.25 + 2 * 0.26) / 9;
  EXPECT_LE(std::fabs(mean3 - 0.25), buoy3.total);
  EXPECT_LE(std::fabs(0.26 - 0.26), buoy5.total);
  // Buoy 5: 260 mm against 200 mm, out beyond its printed uncertainty.
  const auto printed = uncertainty_mm(buoy5.total);
  ASSERT_TRUE(printed);
  EXPECT_LE(*printed, 50) << "buoy 5: +/- " << buoy5.total << " m";
  const PassVerdict verdict = judge_pass(evaluate_buoys(state.buoys, true), u);
  EXPECT_EQ(verdict.buoys[4].buoy, LimitCall::Exceeded);
  EXPECT_EQ(verdict.call, PassCall::OutOfTolerance) << verdict_text(verdict);

  // What the evidence does not shrink stays: without the found buoys' residual, without
  // the lens's error or without the sway, the figure is smaller.
  RunState clean = state;
  clean.calibration.buoy_rms_twips.reset();
  EXPECT_LT(pass_uncertainty(clean, 15).buoys[4].total, buoy5.total - 0.01);
  RunState exact_lens = state;
  SetupLens lens = exact_lens.calibration.lens;
  lens.k_error = 0;
  ASSERT_TRUE(exact_lens.calibration.set_lens(lens));
  EXPECT_LT(pass_uncertainty(exact_lens, 15).buoys[4].total, buoy5.total);
  RunState still = state;
  for (Sample& s : still.samples) s.camera_shift.reset();
  EXPECT_LT(pass_uncertainty(still, 15).buoys[4].total, buoy5.total);
}

}  // namespace
}  // namespace pathvane

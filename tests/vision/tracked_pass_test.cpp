// A whole pass from the end-course tower measured in plain C++ by an operator who only
// presses Record: the line stands where the pylon tracker suggests it; where the tracker
// finds nothing (the first frame, a frame it cannot read) the operator places the line on
// the boat by hand, and only those placements become templates. Every skier buoy is within
// an eighth of a capture pixel's span and a centimetre of the truth, and the warnings are
// the truth's. The same operator without the tracker records the line where the boat's
// last placements carry it, and misses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/course_buoys.h"
#include "core/projective.h"
#include "core/pylon_prediction.h"
#include "render_pass/pass.h"
#include "render_pass/scene.h"
#include "vision/grey_picture.h"
#include "vision/pylon_tracker.h"

namespace pathvane::vision {
namespace {

using render::Camera;
using render::Pass;
using render::PassOptions;

constexpr double kTwips = 15.0;

struct Measured {
  std::vector<double> error;      // per buoy, metres: measured less truth
  std::vector<double> tolerance;  // an eighth of a capture pixel's span across, plus 1 cm
  std::vector<bool> warning_measured, warning_truth;
  std::vector<double> line_errors;  // capture pixels, every recorded line against the boat
  std::vector<double> suggestion_errors;  // the same, the lines the tracker suggested
  int placed_by_hand = 0, recorded = 0, not_found = 0;
};

Measured measure(bool tracking) {
  PassOptions o;
  o.camera = render::kTowerCamera;
  o.aim = render::kTowerAim;
  o.fov_degrees = render::kTowerFov;
  o.lead_out = 5;
  o.noise = 2;
  const Pass pass(o);
  const Camera camera = render::make_camera(o);
  const render::Scene scene(pass, camera);
  auto twips_of = [&](render::Vec3 p) {
    const auto q = camera.project(p);
    const render::Twips t = camera.to_twips(q->x, q->y);
    return PlacedLine{0, t.x, t.y};
  };

  // The gate marks placed exactly: the calibration.
  std::array<CalibrationPoint, 5> marks{};
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    if (b.kind != course::BuoyKind::Gate) continue;
    const PlacedLine t = twips_of({b.x, b.y, 0});
    marks[static_cast<std::size_t>(b.number)] = {t.screen_x, t.screen_y, b.x, b.y};
  }
  const SolveResult solved = solve_calibration(marks);
  EXPECT_TRUE(solved.solved);
  const Coefficients& mapping = solved.coefficients;

  PylonTrackerOptions options;
  options.half_width = 8;
  options.half_height = 20;
  // The boat's look changes as it comes nearer (the deck is seen from higher up): past 3 %
  // of size from every frame the operator placed, the operator is asked again.
  options.largest_scale_change = 0.03;
  PylonTracker tracker(options);
  std::vector<PlacedLine> placed;
  Measured m;
  std::vector<std::uint8_t> rgb;
  for (const render::BuoyTruth& t : render::buoy_truth(pass)) {
    double sum = 0, span = 0;
    for (int f = t.first_frame; f <= t.last_frame; ++f) {
      PlacedLine exact = twips_of(pass.boat(f).centre);
      exact.frame = f;
      PlacedLine line = exact;
      const auto predicted = predict_pylon(mapping, placed, f);
      scene.render(f, rgb);
      const cv::Mat grey =
          grey_picture({rgb.data(), camera.width(), camera.height(), camera.width() * 3,
                        PixelLayout::Rgb24});
      bool by_hand = !predicted;
      if (predicted && tracking) {
        const PylonSuggestion s = tracker.suggest(
            grey,
            {camera.video_x_of_twips(predicted->screen_x),
             camera.video_y_of_twips(predicted->screen_y)},
            predicted->twips_per_metre);
        if (s.found()) {
          const render::Twips tw = camera.to_twips(s.point.x, s.point.y);
          line = {f, tw.x, tw.y};
        } else {
          ++m.not_found;
          by_hand = true;
        }
      } else if (predicted) {
        line = {f, predicted->screen_x, predicted->screen_y};
      }
      if (by_hand) {
        // The operator places the line on the boat: the program learns the pylon from it.
        ++m.placed_by_hand;
        const auto here = predict_pylon(mapping, {exact}, f);
        tracker.confirm(grey,
                        {camera.video_x_of_twips(exact.screen_x),
                         camera.video_y_of_twips(exact.screen_y)},
                        here ? here->twips_per_metre : 1.0);
      } else {
        ++m.recorded;
      }
      placed.push_back(line);
      m.line_errors.push_back(std::hypot(line.screen_x - exact.screen_x,
                                         line.screen_y - exact.screen_y) /
                              kTwips);
      if (!by_hand && tracking) m.suggestion_errors.push_back(m.line_errors.back());
      const auto c = screen_to_course(mapping, line.screen_x, line.screen_y);
      const auto half = screen_to_course(mapping, line.screen_x + kTwips / 8, line.screen_y);
      EXPECT_TRUE(c && half);
      if (!c || !half) continue;
      sum += c->x - course::kReferenceLineX;
      span = std::max(span, std::abs(half->x - c->x));
    }
    const double mean = sum / (t.last_frame - t.first_frame + 1);
    m.error.push_back(mean - t.frames_mean);
    m.tolerance.push_back(span + 0.01);
    const double towards = t.position.x > course::kReferenceLineX ? 1.0 : -1.0;
    m.warning_measured.push_back(std::lround(towards * mean * 1000) > 200);
    m.warning_truth.push_back(t.buoy_warning);
  }
  return m;
}

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::ceil(q * v.size())) - 1];
}

TEST(TrackedPass, AnOperatorWhoOnlyRecordsMeasuresEveryBuoyWithTheTracker) {
  const Measured m = measure(true);
  std::printf("tracked pass: %d lines recorded as suggested, %d placed by hand (%d not found); "
              "line error median %.3f, 95th percentile %.3f capture px\n",
              m.recorded, m.placed_by_hand, m.not_found, percentile(m.line_errors, 0.5),
              percentile(m.line_errors, 0.95));
  std::printf("  suggestions alone: median %.3f, 95th percentile %.3f capture px\n",
              percentile(m.suggestion_errors, 0.5), percentile(m.suggestion_errors, 0.95));
  // Every line within a sixth of a capture pixel but one in twenty.
  EXPECT_LE(percentile(m.line_errors, 0.95), 0.18);
  EXPECT_LE(percentile(m.line_errors, 0.5), 0.06);
  for (std::size_t b = 0; b < m.error.size(); ++b) {
    std::printf("  buoy %zu: error %.2f cm, tolerance %.2f cm\n", b + 1, 100 * m.error[b],
                100 * m.tolerance[b]);
    EXPECT_LE(std::abs(m.error[b]), m.tolerance[b]) << "buoy " << b + 1;
    EXPECT_EQ(m.warning_measured[b], m.warning_truth[b]) << "buoy " << b + 1;
  }
  EXPECT_GT(m.recorded, 4 * m.placed_by_hand);
}

TEST(TrackedPass, WithoutTheTrackerTheSameOperatorMisses) {
  const Measured m = measure(false);
  bool missed = false;
  for (std::size_t b = 0; b < m.error.size(); ++b) {
    std::printf("  untracked buoy %zu: error %.2f cm, tolerance %.2f cm\n", b + 1,
                100 * m.error[b], 100 * m.tolerance[b]);
    missed = missed || std::abs(m.error[b]) > m.tolerance[b];
  }
  EXPECT_TRUE(missed);
}

}  // namespace
}  // namespace pathvane::vision

// Whole passes filmed through a lens from a swaying tower, measured in plain C++ as the
// program will: the operator's gate marks on the set-up frame, every surveyed buoy found
// and the lens fitted from them, the sway of every measured frame from the still parts of
// the picture, and the line placed exactly on the boat as each picture shows it. With the
// corrections every skier buoy is within half a capture pixel's span and a centimetre of
// the truth, and the verdict is the truth's; without them the same pass is wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/course_buoys.h"
#include "core/report.h"
#include "render_pass/pass.h"
#include "render_pass/scene.h"
#include "vision/buoy_finder.h"
#include "vision/camera_sway.h"
#include "vision/lens_fit.h"

namespace pathvane::vision {
namespace {

using render::Camera;
using render::CameraMotion;
using render::Pass;
using render::PassOptions;

constexpr double kTwips = 15.0;

struct BuoyResult {
  double truth = 0;      // mean offset over the plan's frames, metres
  double corrected = 0;  // measured with lens and sway
  double plain = 0;      // measured as today
  double tolerance = 0;  // half a capture pixel's span across the course there, plus 1 cm
  bool warning_truth = false, warning_corrected = false, warning_plain = false;
  // The running sum of the deviations towards the buoys, as the report prints it, and its
  // warning against the buoy's cumulative limit.
  bool cumulative_warning_truth = false, cumulative_warning_corrected = false;
};

struct PassFigures {
  LensFit lens;
  double rms_gates_only = 0;  // capture pixels: every found buoy against the four gate marks
  int found = 0, out_of_picture = 0, not_found = 0;
  double worst_sway_error = 0;  // px, at the boat where the line is placed, against the truth
  double worst_sway_error_corners = 0;  // px, anywhere in the picture up to its corners
  double largest_sway = 0;              // px
  std::vector<BuoyResult> buoys;
};

class FilmedPass {
 public:
  explicit FilmedPass(const PassOptions& options)
      : pass_(options),
        camera_(render::make_camera(options)),
        motion_(render::make_motion(pass_, camera_)),
        pinhole_(motion_.still() ? camera_ : motion_.margin_camera(camera_)),
        scene_(pass_, pinhole_) {}

  const Pass& pass() const { return pass_; }
  const Camera& camera() const { return camera_; }
  const CameraMotion& motion() const { return motion_; }

  std::vector<std::uint8_t> frame(int f) const {
    std::vector<std::uint8_t> rgb, painted;
    if (motion_.still()) {
      scene_.render(f, rgb);
    } else {
      scene_.render(f, painted);
      motion_.apply(f, painted, rgb);
    }
    return rgb;
  }

  PixelBuffer buffer(const std::vector<std::uint8_t>& rgb) const {
    return {rgb.data(), camera_.width(), camera_.height(), camera_.width() * 3, PixelLayout::Rgb24};
  }

  // Where a course point is seen on frame f, in twips of the capture: where an exact
  // operator puts a mark or the line.
  PicturePoint2 seen_twips(int f, render::Vec3 point) const {
    const auto p = camera_.project(point);
    const auto s = motion_.seen(f, p->x, p->y);
    const render::Twips t = camera_.to_twips(s->x, s->y);
    return {t.x, t.y};
  }

  PicturePoint2 video_of_twips(PicturePoint2 t) const {
    return {camera_.video_x_of_twips(t.x), camera_.video_y_of_twips(t.y)};
  }

 private:
  Pass pass_;
  Camera camera_;
  CameraMotion motion_;
  Camera pinhole_;
  render::Scene scene_;
};

PassOptions tower_pass(double lens_k, double sway_x, double sway_y, double roll_degrees) {
  PassOptions o;
  o.camera = render::kTowerCamera;
  o.aim = render::kTowerAim;
  o.fov_degrees = render::kTowerFov;
  o.lead_out = 5;
  o.motion = {lens_k, sway_x, sway_y, roll_degrees};
  return o;
}

PassFigures measure(const FilmedPass& filmed) {
  PassFigures figures;
  const Camera& camera = filmed.camera();
  const int setup_frame = 0;
  const std::vector<std::uint8_t> setup_rgb = filmed.frame(setup_frame);

  // The operator's marks on the four gate buoys, and the calibration of today.
  std::array<CalibrationPoint, 5> marks{};
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    if (b.kind != course::BuoyKind::Gate) continue;
    const PicturePoint2 t = filmed.seen_twips(setup_frame, {b.x, b.y, 0});
    marks[static_cast<std::size_t>(b.number)] = {t.x, t.y, b.x, b.y};
  }
  const SolveResult today = solve_calibration(marks);
  EXPECT_TRUE(today.solved);

  // Every surveyed buoy searched where today's calibration puts it.
  const PictureFrame video_frame = filmed.motion().frame();
  const PictureFrame capture = PictureFrame::of_capture_twips(4.0 / 3.0);
  std::vector<BuoySearch> searches;
  std::vector<course::SurveyedBuoy> searched;
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    const auto at = course_to_screen(today.coefficients, b.x, b.y);
    const auto left = course_to_screen(today.coefficients, b.x - 0.115, b.y);
    const auto right = course_to_screen(today.coefficients, b.x + 0.115, b.y);
    if (!at || !left || !right) continue;
    const PicturePoint2 v = filmed.video_of_twips({at->x, at->y});
    const double rx = std::abs(filmed.video_of_twips({right->x, right->y}).x -
                               filmed.video_of_twips({left->x, left->y}).x) /
                      2;
    searches.push_back({{v.x, v.y}, rx, rx * video_frame.unit_y / video_frame.unit_x});
    searched.push_back(b);
  }
  const std::vector<FoundBuoy> found =
      find_buoys(warmth_picture(filmed.buffer(setup_rgb)), searches);
  std::vector<BuoyObservation> observations;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i].status == FoundBuoy::Status::OutOfPicture) ++figures.out_of_picture;
    if (found[i].status == FoundBuoy::Status::NotFound) ++figures.not_found;
    if (!found[i].found()) continue;
    ++figures.found;
    const render::Twips t = camera.to_twips(found[i].centre.x, found[i].centre.y);
    observations.push_back({{t.x, t.y}, searched[i].x, searched[i].y});
  }
  double sum = 0;
  for (const BuoyResidual& r :
       buoy_residuals(observations, today.coefficients, {capture, {}, {}})) {
    sum += (r.picture.x * r.picture.x + r.picture.y * r.picture.y) / (kTwips * kTwips);
  }
  figures.rms_gates_only = std::sqrt(sum / std::max<std::size_t>(1, observations.size()));
  figures.lens = fit_lens(observations, capture);

  // The marks seen through the fitted lens give the corrected calibration.
  const DivisionLens lens{figures.lens.determinable ? figures.lens.k : 0.0};
  std::array<CalibrationPoint, 5> ideal_marks = marks;
  for (int k = 1; k <= 4; ++k) {
    CalibrationPoint& m = ideal_marks[static_cast<std::size_t>(k)];
    const PicturePoint2 u = lens.undistort(capture, {m.screen_x, m.screen_y});
    m.screen_x = u.x, m.screen_y = u.y;
  }
  const SolveResult corrected = solve_calibration(ideal_marks);
  EXPECT_TRUE(corrected.solved);

  // The still parts of the set-up frame: the far shore above the far gate and the found
  // buoys' surroundings.
  const cv::Mat reference = grey_picture(filmed.buffer(setup_rgb));
  const PicturePoint2 far_gate = filmed.video_of_twips({marks[3].screen_x, marks[3].screen_y});
  std::vector<cv::Point2d> buoys;
  for (const FoundBuoy& b : found) {
    if (b.found()) buoys.push_back(b.centre);
  }
  const std::vector<cv::Rect> patches = still_patches(reference, buoys, far_gate.y);
  const CameraSway sway(reference, patches, video_frame);

  const double to_twips_x = kTwips * render::kCaptureWidth / camera.width();
  const double to_twips_y = kTwips * render::kCaptureHeight / camera.height();
  // Each measured frame starts from the shift of the one before, as the measuring cycle will.
  std::optional<CameraShift> before;
  long long cumulative_mm = 0;
  for (const render::BuoyTruth& t : render::buoy_truth(filmed.pass())) {
    BuoyResult result;
    result.truth = t.frames_mean;
    double corrected_sum = 0, plain_sum = 0, span = 0;
    for (int f = t.first_frame; f <= t.last_frame; ++f) {
      const render::BoatState boat = filmed.pass().boat(f);
      const PicturePoint2 line = filmed.seen_twips(f, boat.centre);
      const std::vector<std::uint8_t> rgb = filmed.frame(f);
      const SwayEstimate e = sway.estimate(filmed.buffer(rgb), before);
      if (e.measured()) before = e.shift;
      EXPECT_TRUE(e.measured()) << "frame " << f << ": " << e.reason;
      const CameraShift truth = filmed.motion().shift_at(f);
      auto miss = [&](PicturePoint2 p) {
        const PicturePoint2 a = e.shift.apply(video_frame, p), b = truth.apply(video_frame, p);
        return std::hypot(a.x - b.x, a.y - b.y);
      };
      figures.worst_sway_error =
          std::max(figures.worst_sway_error, miss(filmed.video_of_twips(line)));
      for (double x : {0.0, 0.5, 1.0}) {
        for (double y : {0.0, 0.5, 1.0}) {
          figures.worst_sway_error_corners = std::max(
              figures.worst_sway_error_corners, miss({x * camera.width(), y * camera.height()}));
        }
      }
      figures.largest_sway = std::max(figures.largest_sway, std::hypot(truth.dx, truth.dy));
      const PictureCorrection correction{
          capture, lens, {e.shift.dx * to_twips_x, e.shift.dy * to_twips_y, e.shift.roll}};
      const auto c = corrected_picture_to_course(corrected.coefficients, correction, line);
      const auto p = screen_to_course(today.coefficients, line.x, line.y);
      const auto half = screen_to_course(today.coefficients, line.x + kTwips / 2, line.y);
      EXPECT_TRUE(c && p && half);
      if (!c || !p || !half) continue;
      corrected_sum += c->x - course::kReferenceLineX;
      plain_sum += p->x - course::kReferenceLineX;
      span = std::max(span, std::abs(half->x - p->x));
    }
    const int n = t.last_frame - t.first_frame + 1;
    result.corrected = corrected_sum / n;
    result.plain = plain_sum / n;
    result.tolerance = span + 0.01;
    result.warning_truth = t.buoy_warning;
    const double towards = t.position.x > course::kReferenceLineX ? 1.0 : -1.0;
    result.warning_corrected = std::lround(towards * result.corrected * 1000) > 200;
    result.warning_plain = std::lround(towards * result.plain * 1000) > 200;
    cumulative_mm += std::lround(towards * result.corrected * 1000);
    const std::size_t b = figures.buoys.size();
    result.cumulative_warning_truth = t.cumulative_warning;
    result.cumulative_warning_corrected = cumulative_mm > kCumulativeLimitMm[b];
    figures.buoys.push_back(result);
  }
  return figures;
}

void report(const char* name, const PassFigures& f) {
  std::printf(
      "%s: buoys found %d, out of picture %d, not found %d; residual rms against the "
      "gates %.3f capture px; all buoys by one mapping %.3f px, with the lens %.3f px; "
      "k %.4f +/- %.4f (%s); sway up to %.2f px, worst error %.3f px at the boat, %.3f px up to "
      "the corners\n",
      name, f.found, f.out_of_picture, f.not_found, f.rms_gates_only,
      f.lens.rms_without_lens / kTwips, f.lens.rms_with_lens / kTwips, f.lens.k, f.lens.k_error,
      f.lens.determinable ? "determined" : f.lens.reason.c_str(), f.largest_sway,
      f.worst_sway_error, f.worst_sway_error_corners);
  for (std::size_t b = 0; b < f.buoys.size(); ++b) {
    const BuoyResult& r = f.buoys[b];
    std::printf(
        "  buoy %zu: truth %+.3f, corrected %+.3f (error %.1f cm), as today %+.3f (error "
        "%.1f cm), tolerance %.1f cm\n",
        b + 1, r.truth, r.corrected, 100 * std::abs(r.corrected - r.truth), r.plain,
        100 * std::abs(r.plain - r.truth), 100 * r.tolerance);
  }
}

void expect_corrected_within_and_plain_not(const PassFigures& f) {
  bool plain_wrong = false;
  for (std::size_t b = 0; b < f.buoys.size(); ++b) {
    const BuoyResult& r = f.buoys[b];
    EXPECT_LE(std::abs(r.corrected - r.truth), r.tolerance) << "buoy " << b + 1;
    EXPECT_EQ(r.warning_corrected, r.warning_truth) << "buoy " << b + 1;
    EXPECT_EQ(r.cumulative_warning_corrected, r.cumulative_warning_truth) << "buoy " << b + 1;
    plain_wrong = plain_wrong || std::abs(r.plain - r.truth) > r.tolerance;
  }
  EXPECT_TRUE(plain_wrong) << "the pass measured without the corrections should miss";
}

TEST(CameraPass, PassABarrelLensAndASwayOfOneAndAHalfPixels) {
  const FilmedPass filmed(tower_pass(-0.05, 1.5, 0.8, 0.03));
  const PassFigures f = measure(filmed);
  report("pass A", f);
  ASSERT_TRUE(f.lens.determinable) << f.lens.reason;
  EXPECT_NEAR(f.lens.k, -0.05, std::max(3 * f.lens.k_error, 0.005));
  EXPECT_LE(f.worst_sway_error, 0.05);
  expect_corrected_within_and_plain_not(f);
}

TEST(CameraPass, PassBASwayOfAPixelAlone) {
  const FilmedPass filmed(tower_pass(0.0, 1.0, 0.45, 0.0));
  const PassFigures f = measure(filmed);
  report("pass B", f);
  EXPECT_LE(f.worst_sway_error, 0.05);
  if (f.lens.determinable) {
    EXPECT_NEAR(f.lens.k, 0, std::max(3 * f.lens.k_error, 0.005));
  }
  expect_corrected_within_and_plain_not(f);
}

// A still camera, a skier and a burst of spray over the pylon now and then: on every other
// frame of the pass from the entrance gate to the exit the camera is measured still, with
// the far shore in the picture and without it (the buoys' surroundings alone). The still
// parts the boat covers are not followed onto the boat, and those at the picture's edge
// are not lost when the estimate strays a hundredth of a pixel out of the picture.
TEST(CameraPass, TheBoatItsSkierAndSprayNeverMoveAStillCamera) {
  PassOptions options = tower_pass(0, 0, 0, 0);
  options.spray = 3;
  const FilmedPass filmed(options);
  const Camera& camera = filmed.camera();
  const std::vector<std::uint8_t> setup_rgb = filmed.frame(0);
  const cv::Mat reference = grey_picture(filmed.buffer(setup_rgb));
  auto picture_of = [&camera](double x, double y) -> std::optional<cv::Point2d> {
    const auto p = camera.project({x, y, 0});
    if (!p) return std::nullopt;
    return cv::Point2d(p->x, p->y);
  };
  // The still parts where the program takes them: round every surveyed buoy and the far
  // shore beyond the far gate.
  std::vector<cv::Point2d> anchors;
  double far_gate_y = reference.rows;
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    if (const auto p = picture_of(b.x, b.y)) {
      anchors.push_back(*p);
      if (b.kind == course::BuoyKind::Gate) far_gate_y = std::min(far_gate_y, p->y);
    }
  }
  const Pass& pass = filmed.pass();
  const double heading =
      pass.boat(pass.end_frame()).centre.y > pass.boat(pass.start_frame()).centre.y ? 1.0 : -1.0;
  const double half_diagonal = std::hypot(camera.width(), camera.height()) / 2;
  for (const bool shore : {true, false}) {
    const CameraSway sway(reference, still_patches(reference, anchors, shore ? far_gate_y : 0),
                          filmed.motion().frame());
    int frames = 0, fewest_used = 99;
    double worst = 0;
    std::optional<CameraShift> before;
    for (int f = pass.start_frame(); f <= pass.end_frame(); f += 2) {
      const std::vector<std::uint8_t> rgb = filmed.frame(f);
      const cv::Rect zone =
          boat_zone({pass.boat(f).centre.y, heading}, picture_of, reference.size());
      const SwayEstimate e = sway.estimate(filmed.buffer(rgb), before, zone);
      ++frames;
      EXPECT_TRUE(e.measured()) << (shore ? "shore, " : "no shore, ") << "frame " << f << ": "
                                << e.reason;
      if (!e.measured()) continue;
      before = e.shift;
      const double moved =
          std::hypot(e.shift.dx, e.shift.dy) + std::abs(e.shift.roll) * half_diagonal;
      worst = std::max(worst, moved);
      fewest_used = std::min(fewest_used, e.patches_used);
      EXPECT_LT(moved, 0.1) << (shore ? "shore, " : "no shore, ") << "frame " << f;
    }
    std::printf("%s: %d frames, %zu still patches, at least %d used; largest move seen %.3f px\n",
                shore ? "with the shore" : "without it", frames, sway.patches().size(), fewest_used,
                worst);
  }
}

}  // namespace
}  // namespace pathvane::vision

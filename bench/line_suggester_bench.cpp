// The line suggestions as the measuring cycle uses them, on tower passes of the planned
// frames only (720 x 480 MJPEG, 1080p H.264, and 1080p H.264 with the sensor's grain):
//
//   a_decode_one       bare libav, one thread: decode the next picture and convert it
//   b_suggestion_shown from asking for the suggestion of the frame on show to its answer
//                      arriving on the interface's thread (the suggester's own thread does
//                      the work), wall-clock time; the goal is at most half a decode
//   c_operator_actions one whole pass with an official who aims the line at the pylon in
//                      eighths of a pixel: key presses and clicks with the suggestions off
//                      (every line placed by hand) and on (the line starts where the
//                      program found the pylon), as counters; "lenient" for an official who
//                      leaves a line within an eighth of a pixel as it stands; also the
//                      suggestions' error
//
// Three repetitions of each; the ratios are printed for the least, the median and the most.
// The videos are rendered on the first run into the bench folder and kept for the next.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/line_suggester.h"
#include "core/calibration.h"
#include "core/course_buoys.h"
#include "core/course_geometry.h"
#include "core/line_keys.h"
#include "decode_ratio.h"
#include "media/ffmpeg_log.h"
#include "media/video_decoder.h"
#include "render_pass/pass.h"
#include "render_pass/scene.h"

namespace {

using namespace pathvane;
using bench::BenchVideo;
using render::Codec;

constexpr double kPixelTwips = 15.0;

// A label ending in "_grain" adds the sensor's grain (2 grey levels).
render::PassOptions tower(const BenchVideo& v) {
  render::PassOptions o = bench::tower_pass(v);
  const std::string grain = "_grain";
  if (v.label.size() > grain.size() &&
      v.label.compare(v.label.size() - grain.size(), grain.size(), grain) == 0) {
    o.noise = 2;
  }
  return o;
}

// The frames the measurement plan takes for the six buoys, in order.
std::vector<int> planned_frames(const render::Pass& pass) {
  std::vector<int> frames;
  for (const render::BuoyTruth& b : render::buoy_truth(pass)) {
    for (int f = b.first_frame; f <= b.last_frame; ++f) frames.push_back(f);
  }
  return frames;
}

void make_video(const BenchVideo& v) {
  const render::PassOptions options = tower(v);
  const render::Pass pass(options);
  const render::Scene scene(pass, render::make_camera(options));
  bench::write_video(v, options, planned_frames(pass),
                     [&](int frame, std::vector<std::uint8_t>& rgb) { scene.render(frame, rgb); });
}

// The pass as the cycle holds it: the captured planned frames, the calibration of the
// gate buoys where the camera truly shows them, and where the pylon truly stands.
struct PassOnShow {
  std::vector<int> frames;
  std::vector<CapturedFrame> captures;
  std::vector<PlacedLine> truth;  // twips of the capture
  Calibration calibration;

  explicit PassOnShow(const BenchVideo& v) {
    const render::PassOptions options = tower(v);
    const render::Pass pass(options);
    const render::Camera camera = render::make_camera(options);
    frames = planned_frames(pass);
    std::string error;
    auto decoder = VideoDecoder::open(v.path.string(), error);
    if (!decoder) throw std::runtime_error(error);
    const QImage shown(800, 600, QImage::Format_RGB32);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      RgbPicture p;
      if (!decoder->picture(static_cast<long long>(k), p, error)) throw std::runtime_error(error);
      CapturedFrame c;
      c.frame = QImage(p.pixels.data(), p.width, p.height, p.stride,
                       p.layout == PixelLayout::Rgb24 ? QImage::Format_RGB888
                                                      : QImage::Format_RGB32)
                    .copy();
      c.picture = shown;
      c.frame_area = QRectF(0, 0, p.width, p.height);
      c.frame_number = frames[k];
      captures.push_back(c);
      const auto q = camera.project(pass.boat(frames[k]).centre);
      const render::Twips t = camera.to_twips(q->x, q->y);
      truth.push_back({frames[k], t.x, t.y});
    }
    for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
      if (b.kind != course::BuoyKind::Gate) continue;
      const auto q = camera.project({b.x, b.y, 0});
      const render::Twips t = camera.to_twips(q->x, q->y);
      calibration.points[static_cast<std::size_t>(b.number)] = {t.x, t.y, b.x, b.y};
    }
    calibration.coefficients = solve_calibration(calibration.points).coefficients;
    calibration.complete = true;
  }
};

// Asks for the suggestion of frame k and lets the event loop run until it arrives.
LineSuggestion ask(LineSuggester& suggester, const PassOnShow& pass, std::size_t k) {
  LineSuggestion answer;
  QEventLoop loop;
  const int number = suggester.request(pass.captures[k], pass.frames[k], pass.truth[k].screen_y,
                                       pass.calibration);
  const auto c = QObject::connect(&suggester, &LineSuggester::suggested, &loop,
                                  [&](const LineSuggestion& s) {
                                    if (s.request != number) return;
                                    answer = s;
                                    loop.quit();
                                  });
  loop.exec();
  QObject::disconnect(c);
  return answer;
}

void suggestion_shown(benchmark::State& state, const BenchVideo& v) {
  const PassOnShow pass(v);
  LineSuggester suggester;
  std::size_t n = 0;
  int found = 0;
  for (auto _ : state) {
    // The official recorded the two frames before this one.
    const std::size_t k = 2 + n++ % (pass.frames.size() - 2);
    state.PauseTiming();
    suggester.reset();
    for (std::size_t j = k - 2; j < k; ++j) {
      suggester.confirm(pass.captures[j], pass.frames[j], pass.truth[j].screen_x,
                        pass.truth[j].screen_y, pass.calibration);
    }
    state.ResumeTiming();
    found += ask(suggester, pass, k).kind == LineSuggestion::Kind::Found;
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(1, n));
}

// Key presses an official aiming in eighths of a pixel makes to bring the line from x to
// target: one held arrow key for the whole pixels, one Shift tap per eighth after. A
// lenient official leaves a line that is within an eighth of a pixel as it stands.
int presses_to(double x, double target, bool lenient) {
  if (lenient && std::fabs(target - x) <= LineKeys::kFineStepTwips) return 0;
  int presses = 0;
  const long long steps = std::llround((target - x) / LineKeys::kStepTwips);
  if (steps != 0) ++presses;
  x += static_cast<double>(steps) * LineKeys::kStepTwips;
  presses += static_cast<int>(std::llabs(std::llround((target - x) / LineKeys::kFineStepTwips)));
  return presses;
}

struct PassActions {
  int actions = 0;
  int suggested = 0;
  std::vector<double> errors_px;  // the suggestions applied, against the pylon
};

// One pass through the planned frames: the line starts where the last one was recorded
// or, with suggestions, where a strong match put it; the official brings it onto the
// pylon and presses Record.
PassActions operate_pass(const PassOnShow& pass, bool suggestions, bool lenient) {
  LineSuggester suggester;
  PassActions out;
  // The line starts on the boat's reference line, level with the boat.
  const PlacedLine& first = pass.truth.front();
  const auto on_course = pass.calibration.picture_to_course(first.screen_x, first.screen_y);
  const auto start = pass.calibration.course_to_picture(course::kReferenceLineX, on_course->y);
  double line = start->x;
  for (std::size_t k = 0; k < pass.frames.size(); ++k) {
    const PlacedLine& truth = pass.truth[k];
    if (suggestions && suggester.can_suggest()) {
      const LineSuggestion s = ask(suggester, pass, k);
      if (s.kind == LineSuggestion::Kind::Found) {
        line = s.line_x;
        ++out.suggested;
        out.errors_px.push_back(std::fabs(line - truth.screen_x) / kPixelTwips);
      }
    }
    out.actions += presses_to(line, truth.screen_x, lenient) + 1;  // and Record
    line = truth.screen_x;
    suggester.confirm(pass.captures[k], pass.frames[k], line, truth.screen_y, pass.calibration);
  }
  std::sort(out.errors_px.begin(), out.errors_px.end());
  return out;
}

void operator_actions(benchmark::State& state, const BenchVideo& v) {
  const PassOnShow pass(v);
  PassActions by_hand, suggested, by_hand_lenient, suggested_lenient;
  for (auto _ : state) {
    by_hand = operate_pass(pass, false, false);
    suggested = operate_pass(pass, true, false);
    by_hand_lenient = operate_pass(pass, false, true);
    suggested_lenient = operate_pass(pass, true, true);
  }
  const std::vector<double>& e = suggested.errors_px;
  state.counters["frames"] = static_cast<double>(pass.frames.size());
  state.counters["actions_off"] = by_hand.actions;
  state.counters["actions_on"] = suggested.actions;
  state.counters["lenient_off"] = by_hand_lenient.actions;
  state.counters["lenient_on"] = suggested_lenient.actions;
  state.counters["suggested"] = suggested.suggested;
  state.counters["err_med_px"] = e.empty() ? -1 : e[e.size() / 2];
  state.counters["err_p95_px"] = e.empty() ? -1 : e[std::min(e.size() - 1, e.size() * 95 / 100)];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  quiet_ffmpeg_log();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<BenchVideo> files{{"mjpeg_480", Codec::mjpeg, 720, 480, {}},
                                {"h264_1080", Codec::h264, 1920, 1080, {}},
                                {"h264_1080_grain", Codec::h264, 1920, 1080, {}}};
  if (!bench::prepare_videos(files, PATHVANE_BENCH_VIDEOS, "suggest_", make_video)) return 1;
  bench::register_against_decode(files, "b_suggestion_shown", suggestion_shown,
                                 [](const BenchVideo&) { return 60; }, true);
  for (const BenchVideo& v : files) {
    benchmark::RegisterBenchmark(("c_operator_actions/" + v.label).c_str(),
                                 [v](benchmark::State& s) { operator_actions(s, v); })
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kSecond);
  }
  bench::DecodeRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::string> labels;
  for (const BenchVideo& v : files) labels.push_back(v.label);
  reporter.print_ratios("From the frame shown to the suggestion shown", "b_suggestion_shown",
                        labels);
  benchmark::Shutdown();
  return 0;
}

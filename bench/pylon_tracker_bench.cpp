// The time from a decoded frame to the pylon's suggestion, against one decode of that
// frame, on tower passes: 720 x 480 MJPEG and 1080p H.264. The suggestion (the frame's grey
// picture, the prediction through the calibration and the tracker's search) is worked out
// while the frame is shown; it is worth it when it costs at most half a decode.
//
//   a_decode_one   bare libav, one thread: decode the next picture and convert it to RGB32
//   b_suggest      grey picture of a decoded frame, the prediction and the tracker on it
//
// Three runs of each; the ratios are printed for the least, the median and the most. The
// videos (the first planned frame of buoy 1, then the 23 frames after it) are rendered on
// the first run into the bench folder and kept for the next.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "core/course_buoys.h"
#include "core/projective.h"
#include "core/pylon_prediction.h"
#include "decode_ratio.h"
#include "media/ffmpeg_log.h"
#include "media/video_decoder.h"
#include "render_pass/pass.h"
#include "render_pass/scene.h"
#include "vision/grey_picture.h"
#include "vision/pylon_tracker.h"

namespace {

using pathvane::bench::BenchVideo;
using pathvane::render::Codec;

constexpr int kFrames = 23;

pathvane::render::PassOptions tower(const BenchVideo& f) {
  pathvane::render::PassOptions o = pathvane::bench::tower_pass(f);
  o.noise = 2;
  return o;
}

int first_frame(const pathvane::render::Pass& pass) {
  return pathvane::render::buoy_truth(pass)[0].first_frame;
}

void make_video(const BenchVideo& f) {
  using namespace pathvane::render;
  const PassOptions options = tower(f);
  const Pass pass(options);
  const Scene scene(pass, make_camera(options));
  std::vector<int> frames;
  for (int k = 0; k <= kFrames; ++k) frames.push_back(first_frame(pass) + k);
  pathvane::bench::write_video(f, options, frames, [&](int frame, std::vector<std::uint8_t>& rgb) {
    scene.render(frame, rgb);
  });
}

void suggest(benchmark::State& state, const BenchVideo& f) {
  using namespace pathvane;
  std::string error;
  auto decoder = VideoDecoder::open(f.path.string(), error);
  if (!decoder) throw std::runtime_error(error);
  std::vector<RgbPicture> frames(kFrames + 1);
  for (int n = 0; n <= kFrames; ++n) {
    if (!decoder->picture(n, frames[static_cast<std::size_t>(n)], error)) {
      throw std::runtime_error(error);
    }
  }
  const render::PassOptions options = tower(f);
  const render::Pass pass(options);
  const render::Camera camera = render::make_camera(options);
  auto twips_of = [&](int frame) {
    const auto q = camera.project(pass.boat(frame).centre);
    const render::Twips t = camera.to_twips(q->x, q->y);
    return PlacedLine{frame, t.x, t.y};
  };
  std::array<CalibrationPoint, 5> marks{};
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    if (b.kind != course::BuoyKind::Gate) continue;
    const auto q = camera.project({b.x, b.y, 0});
    const render::Twips t = camera.to_twips(q->x, q->y);
    marks[static_cast<std::size_t>(b.number)] = {t.x, t.y, b.x, b.y};
  }
  const Coefficients mapping = solve_calibration(marks).coefficients;
  const int first = first_frame(pass);
  // The official placed the line on the first frame and the one after.
  vision::PylonTracker tracker;
  const PlacedLine a = twips_of(first), b = twips_of(first + 1);
  tracker.confirm(vision::grey_picture(bench::pixel_buffer(frames[0])),
                  {camera.video_x_of_twips(a.screen_x), camera.video_y_of_twips(a.screen_y)},
                  predict_pylon(mapping, {a}, first)->twips_per_metre);
  int n = 0, found = 0;
  for (auto _ : state) {
    const int k = 2 + n++ % (kFrames - 1);
    const auto predicted = predict_pylon(mapping, {a, b}, first + k);
    const cv::Mat grey =
        vision::grey_picture(bench::pixel_buffer(frames[static_cast<std::size_t>(k)]));
    const vision::PylonSuggestion s =
        tracker.suggest(grey,
                        {camera.video_x_of_twips(predicted->screen_x),
                         camera.video_y_of_twips(predicted->screen_y)},
                        predicted->twips_per_metre);
    found += s.found();
    benchmark::DoNotOptimize(s.point.x);
  }
  state.counters["found"] = static_cast<double>(found) / std::max(1, n);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pathvane::quiet_ffmpeg_log();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<BenchVideo> files{{"mjpeg_480", Codec::mjpeg, 720, 480, {}},
                                {"h264_1080", Codec::h264, 1920, 1080, {}}};
  if (!pathvane::bench::prepare_videos(files, PATHVANE_BENCH_VIDEOS, "track_", make_video)) return 1;
  pathvane::bench::register_against_decode(files, "b_suggest", suggest,
                                           [](const BenchVideo&) { return 110; });
  pathvane::bench::DecodeRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::string> labels;
  for (const BenchVideo& f : files) labels.push_back(f.label);
  reporter.print_ratios("Suggestion per frame", "b_suggest", labels);
  benchmark::Shutdown();
  return 0;
}

// The camera's sway measured on a frame, against one decode of that frame, on tower passes
// filmed from a swaying tower: 720 x 480 MJPEG, 1080p H.264 and 4K HEVC. The sway of a
// measured frame (its grey picture and the registration of the still patches) is worth its
// place in the measuring cycle when it costs at most half a decode.
//
//   a_decode_one   bare libav, one thread: decode the next picture and convert it to RGB32
//   b_sway         grey picture of a decoded frame and the sway estimate on it
//
// The videos (the set-up frame, then 23 frames of the pass with the tower swaying) are
// rendered on the first run into the bench folder and kept for the next.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/course_buoys.h"
#include "decode_ratio.h"
#include "media/ffmpeg_log.h"
#include "media/video_decoder.h"
#include "render_pass/pass.h"
#include "render_pass/scene.h"
#include "vision/camera_sway.h"
#include "vision/grey_picture.h"

namespace {

using pathvane::bench::BenchVideo;
using pathvane::render::Codec;

constexpr int kMeasuredFrames = 23;
constexpr int kFirstMeasured = 45;  // after the lead-in, the tower swaying

pathvane::render::PassOptions tower(const BenchVideo& f) {
  pathvane::render::PassOptions o = pathvane::bench::tower_pass(f);
  o.motion = {0.0, 1.5, 0.8, 0.03};
  return o;
}

void make_video(const BenchVideo& f) {
  using namespace pathvane::render;
  const PassOptions options = tower(f);
  const Pass pass(options);
  const Camera camera = make_camera(options);
  const CameraMotion motion = make_motion(pass, camera);
  const Camera pinhole = motion.margin_camera(camera);
  const Scene scene(pass, pinhole);
  std::vector<int> frames{0};
  for (int k = 0; k < kMeasuredFrames; ++k) frames.push_back(kFirstMeasured + k);
  std::vector<std::uint8_t> painted;
  pathvane::bench::write_video(f, options, frames, [&](int frame, std::vector<std::uint8_t>& rgb) {
    scene.render(frame, painted);
    motion.apply(frame, painted, rgb);
  });
}

void sway(benchmark::State& state, const BenchVideo& f) {
  std::string error;
  auto decoder = pathvane::VideoDecoder::open(f.path.string(), error);
  if (!decoder) throw std::runtime_error(error);
  std::vector<pathvane::RgbPicture> frames(kMeasuredFrames + 1);
  for (int n = 0; n <= kMeasuredFrames; ++n) {
    if (!decoder->picture(n, frames[static_cast<std::size_t>(n)], error)) {
      throw std::runtime_error(error);
    }
  }
  // The still patches: the far shore above the far gate and the gate buoys' surroundings.
  const pathvane::render::PassOptions options = tower(f);
  const pathvane::render::Camera camera = pathvane::render::make_camera(options);
  const cv::Mat reference =
      pathvane::vision::grey_picture(pathvane::bench::pixel_buffer(frames[0]));
  // The still patches: the far shore above the far gate (when the picture reaches it) and
  // the surroundings of every buoy.
  std::vector<cv::Point2d> buoys;
  for (const auto& b : pathvane::course::surveyed_buoys()) {
    if (const auto p = camera.project({b.x, b.y, 0})) buoys.emplace_back(p->x, p->y);
  }
  const double far_gate_y = camera.project({0, 0, 0})->y;
  const std::vector<cv::Rect> patches =
      pathvane::vision::still_patches(reference, buoys, far_gate_y);
  const pathvane::vision::CameraSway camera_sway(
      reference, patches,
      pathvane::PictureFrame::of_picture(f.width, f.height, camera.focal_y() / camera.focal_x()));
  int n = 0, measured = 0;
  for (auto _ : state) {
    const auto& frame = frames[static_cast<std::size_t>(1 + n++ % kMeasuredFrames)];
    const pathvane::vision::SwayEstimate e =
        camera_sway.estimate(pathvane::bench::pixel_buffer(frame));
    measured += e.measured();
    benchmark::DoNotOptimize(e.shift.dx);
  }
  state.counters["patches"] = static_cast<double>(patches.size());
  state.counters["measured"] = static_cast<double>(measured) / std::max(1, n);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pathvane::quiet_ffmpeg_log();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<BenchVideo> files{{"mjpeg_480", Codec::mjpeg, 720, 480, {}},
                                {"h264_1080", Codec::h264, 1920, 1080, {}},
                                {"hevc_2160", Codec::hevc, 3840, 2160, {}}};
  if (!pathvane::bench::prepare_videos(files, PATHVANE_BENCH_VIDEOS, "sway_", make_video)) return 1;
  pathvane::bench::register_against_decode(
      files, "b_sway", sway, [](const BenchVideo& f) { return f.width >= 3840 ? 46 : 115; });
  pathvane::bench::DecodeRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::string> labels;
  for (const BenchVideo& f : files) labels.push_back(f.label);
  reporter.print_ratios("Sway estimate per frame", "b_sway", labels);
  benchmark::Shutdown();
  return 0;
}

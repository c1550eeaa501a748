// What landing on a frame and stepping cost in the player's decoder, against plain
// libav decoding of the same pictures from packets already in memory, measured on the
// same files in one run. After the timings a table of ratios is printed:
//   land / baseline      landing on a random frame vs decoding keyframe..target
//   forward / one frame  one step forward vs decoding one picture
//   back / one frame     one step back inside a stretch already decoded vs one picture
// The counters (seeks, packets, decoded, converted per step) compare across machines.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/av_handles.h"
#include "media/ffmpeg_log.h"
#include "media/video_decoder.h"
#include "support/fixture_video.h"

namespace {

using pathvane::DecoderCounters;
using pathvane::RgbPicture;
using pathvane::VideoDecoder;
using pathvane::testing::FixtureKind;

constexpr int kWidth = 720;
constexpr int kHeight = 480;
constexpr int kFrames = 300;
constexpr int kTargets = 64;

struct BenchFile {
  std::string label;
  std::filesystem::path path;
  int keyframe_interval = 1;
};

// ---- Plain libav decoding from packets held in memory: the baseline. ----

class MemoryDecoder {
 public:
  explicit MemoryDecoder(const std::filesystem::path& file) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, file.string().c_str(), nullptr, nullptr) < 0) {
      throw std::runtime_error("cannot open " + file.string());
    }
    pathvane::av::InputPtr owner(opened);
    AVFormatContext* format = owner.get();
    if (avformat_find_stream_info(format, nullptr) < 0) {
      throw std::runtime_error("cannot read " + file.string());
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) throw std::runtime_error("no video in " + file.string());
    const AVCodecParameters* par = format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    codec_.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(codec_.get(), par);
    codec_->thread_count = 1;
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) throw std::runtime_error("codec");
    for (;;) {
      pathvane::av::PacketPtr packet(av_packet_alloc());
      if (av_read_frame(format, packet.get()) < 0) break;
      if (packet->stream_index != index) continue;
      if (packet->pts == AV_NOPTS_VALUE) packet->pts = packet->dts;
      packets_.push_back(std::move(packet));
    }
    std::vector<int64_t> times;
    for (const auto& p : packets_) times.push_back(p->pts);
    std::sort(times.begin(), times.end());
    shown_pts_ = times;
    frame_.reset(av_frame_alloc());
  }

  int frame_count() const { return static_cast<int>(shown_pts_.size()); }

  // Decodes from the keyframe at or before frame n up to n and converts n.
  void land(int n) {
    const int64_t target = shown_pts_[static_cast<size_t>(n)];
    size_t at = 0;
    while (packets_[at]->pts != target) ++at;
    size_t key = at;
    while (key > 0 && !((packets_[key]->flags & AV_PKT_FLAG_KEY) && packets_[key]->pts <= target)) {
      --key;
    }
    avcodec_flush_buffers(codec_.get());
    next_ = key;
    for (;;) {
      if (!receive()) return;
      if (frame_->pts == target) {
        convert();
        return;
      }
    }
  }

  // Decodes and converts the next picture in presentation order from where it stands.
  void step() {
    if (!receive()) {
      avcodec_flush_buffers(codec_.get());
      next_ = 0;
      receive();
    }
    convert();
  }

 private:
  bool receive() {
    for (;;) {
      const int r = avcodec_receive_frame(codec_.get(), frame_.get());
      if (r == 0) return true;
      if (r != AVERROR(EAGAIN)) return false;
      if (next_ < packets_.size()) {
        avcodec_send_packet(codec_.get(), packets_[next_++].get());
      } else {
        avcodec_send_packet(codec_.get(), nullptr);
      }
    }
  }

  void convert() {
    sws_.reset(sws_getCachedContext(
        sws_.release(), frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
        frame_->width, frame_->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    rgb_.resize(static_cast<size_t>(frame_->width) * frame_->height * 3);
    uint8_t* planes[4] = {rgb_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame_->width * 3, 0, 0, 0};
    sws_scale(sws_.get(), frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
    benchmark::DoNotOptimize(rgb_.data());
  }

  std::vector<pathvane::av::PacketPtr> packets_;
  std::vector<int64_t> shown_pts_;
  pathvane::av::CodecPtr codec_;
  pathvane::av::FramePtr frame_;
  pathvane::av::SwsPtr sws_;
  std::vector<uint8_t> rgb_;
  size_t next_ = 0;
};

std::vector<int> random_targets(int frames) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pick(0, frames - 1);
  std::vector<int> targets(kTargets);
  for (int& t : targets) t = pick(random);
  return targets;
}

std::unique_ptr<VideoDecoder> open_decoder(const BenchFile& file) {
  std::string error;
  auto decoder = VideoDecoder::open(file.path.string(), error);
  if (!decoder) throw std::runtime_error(error);
  return decoder;
}

void show(VideoDecoder& decoder, long long n) {
  RgbPicture picture;
  std::string error;
  if (!decoder.picture(n, picture, error)) throw std::runtime_error(error);
  benchmark::DoNotOptimize(picture.pixels.data());
}

void report_counters(benchmark::State& state, const DecoderCounters& c, long long steps) {
  const double n = static_cast<double>(std::max(1LL, steps));
  state.counters["seeks"] = static_cast<double>(c.seeks) / n;
  state.counters["packets"] = static_cast<double>(c.packets_read) / n;
  state.counters["decoded"] = static_cast<double>(c.frames_decoded) / n;
  state.counters["converted"] = static_cast<double>(c.frames_converted) / n;
}

// (a) Baseline: plain decoding from the keyframe to each target, packets in memory.
void baseline_land(benchmark::State& state, const BenchFile& file) {
  MemoryDecoder memory(file.path);
  const std::vector<int> targets = random_targets(memory.frame_count());
  size_t i = 0;
  for (auto _ : state) memory.land(targets[i++ % targets.size()]);
}

// (b) Landing on a random frame with nothing kept from before.
void player_land(benchmark::State& state, const BenchFile& file) {
  auto decoder = open_decoder(file);
  decoder->set_cache_limit(0);
  const std::vector<int> targets = random_targets(static_cast<int>(decoder->frame_count()));
  decoder->reset_counters();
  size_t i = 0;
  for (auto _ : state) show(*decoder, targets[i++ % targets.size()]);
  report_counters(state, decoder->counters(), state.iterations());
}

// One picture's decode and conversion, in sequence, packets in memory.
void baseline_one_frame(benchmark::State& state, const BenchFile& file) {
  MemoryDecoder memory(file.path);
  memory.land(0);
  for (auto _ : state) memory.step();
}

// (c) One step forward.
void player_step_forward(benchmark::State& state, const BenchFile& file) {
  auto decoder = open_decoder(file);
  long long n = 0;
  show(*decoder, n);
  decoder->reset_counters();
  for (auto _ : state) {
    if (++n >= decoder->frame_count()) {
      state.PauseTiming();
      n = 0;
      show(*decoder, n);
      state.ResumeTiming();
    }
    show(*decoder, n);
  }
  report_counters(state, decoder->counters(), state.iterations());
}

// (d) One step back inside a stretch: the first step back into the stretch (which
// decodes it) is not timed; the following ones, down to the stretch's keyframe, are.
void player_step_back(benchmark::State& state, const BenchFile& file) {
  auto decoder = open_decoder(file);
  const long long top = std::min<long long>(
      decoder->frame_count() - 2, file.keyframe_interval > 1 ? file.keyframe_interval - 1 : 40);
  const long long bottom = file.keyframe_interval > 1 ? 0 : 1;
  long long n = top;
  DecoderCounters timed;
  long long steps = 0;
  auto restart = [&] {
    decoder->clear_cache();
    show(*decoder, top + 1);  // in the next stretch
    n = top;
    show(*decoder, n);  // the first step back
  };
  restart();
  for (auto _ : state) {
    if (n <= bottom) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    const DecoderCounters before = decoder->counters();
    show(*decoder, --n);
    const DecoderCounters& after = decoder->counters();
    timed.seeks += after.seeks - before.seeks;
    timed.packets_read += after.packets_read - before.packets_read;
    timed.frames_decoded += after.frames_decoded - before.frames_decoded;
    timed.frames_converted += after.frames_converted - before.frames_converted;
    ++steps;
  }
  report_counters(state, timed, steps);
}

// Keeps every run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // Single-threaded work on a shared machine: processor time is the steadier measure.
      const std::string key = name.substr(0, name.find("/iterations"));
      times_[key] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios(const std::vector<BenchFile>& files) const {
    std::printf("\nRatios of processor time per step\n%-16s %12s %14s %14s\n", "file", "land/base",
                "forward/one", "back/one");
    for (const BenchFile& f : files) {
      auto t = [&](const std::string& what) {
        auto it = times_.find(what + "/" + f.label);
        return it == times_.end() ? 0.0 : it->second;
      };
      const double base = t("a_baseline_land"), one = t("one_frame_decode");
      std::printf("%-16s %12.3f %14.3f %14.3f\n", f.label.c_str(),
                  base > 0 ? t("b_land") / base : 0.0, one > 0 ? t("c_step_forward") / one : 0.0,
                  one > 0 ? t("d_step_back") / one : 0.0);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pathvane::quiet_ffmpeg_log();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::string pattern = (std::filesystem::temp_directory_path() / "pathvane-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path folder = pattern;
  std::vector<BenchFile> files;
  struct FileCase {
    const char* label;
    FixtureKind kind;
    int keyframe_interval;
  };
  const FileCase cases[] = {{"mjpeg_avi", FixtureKind::MjpegAvi, 1},
                        {"h264_mp4_k12", FixtureKind::H264BframesMp4, 12},
                        {"h264_mp4_k250", FixtureKind::H264BframesMp4, 250}};
  try {
    for (const FileCase& s : cases) {
      pathvane::testing::FixtureOptions options;
      options.kind = s.kind;
      options.width = kWidth;
      options.height = kHeight;
      options.frames = kFrames;
      options.keyframe_interval = std::max(s.keyframe_interval, 12);
      options.texture = true;
      const auto path =
          folder / (std::string(s.label) + pathvane::testing::fixture_extension(s.kind));
      pathvane::testing::write_fixture_video(path, options);
      files.push_back({s.label, path, s.keyframe_interval});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot make the bench videos: %s\n", e.what());
    std::filesystem::remove_all(folder);
    return 1;
  }

  for (const BenchFile& f : files) {
    benchmark::RegisterBenchmark(("a_baseline_land/" + f.label).c_str(), baseline_land, f)
        ->Iterations(2 * kTargets)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("b_land/" + f.label).c_str(), player_land, f)
        ->Iterations(2 * kTargets)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("one_frame_decode/" + f.label).c_str(), baseline_one_frame, f)
        ->Iterations(256)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("c_step_forward/" + f.label).c_str(), player_step_forward, f)
        ->Iterations(256)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("d_step_back/" + f.label).c_str(), player_step_back, f)
        ->Iterations(256)
        ->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios(files);
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}

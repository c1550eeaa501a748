// What landing on a frame and stepping cost in the player's decoder, against bare libav
// on the same files, measured in one run. The files are made by the fixture writer when
// the benchmark starts (kept in bench_videos/ of the build folder for the next run):
//   mjpeg_480    720 x 480 MJPEG in AVI, every picture a keyframe, 300 frames
//   h264_480     720 x 480 H.264 in MP4, a keyframe every 60 frames, 300 frames
//   h264_1080    1920 x 1080 H.264 in MP4, a keyframe every 60 frames, 180 frames
//   hevc_2160    3840 x 2160 HEVC in MP4, a keyframe every 60 frames, 120 frames
//   mpeg4_480    720 x 480 MPEG-4 ASP with B-frames in AVI, a keyframe every 60, 300 frames
//   hevc_2160_g250  3840 x 2160 HEVC in MP4, one keyframe interval of 250 frames and a
//                few frames after it, 256 frames (opening, landing and the forward walk
//                only: a landing there decodes up to 250 pictures)
// Every picture carries grain, so that it costs what a filmed scene costs to code.
//
// Per file, time per opening:
//   o_bare_open      bare libav, one thread: open, read the stream's facts, decode and
//                    convert the first picture
//   p_open           the player's decoder, one thread: open (by the container's index
//                    where it has one) and show frame 0
//   p0_open_scan     the same, reading every packet on opening (as it did before)
// and time per step:
//   a_bare_land      bare libav, one thread: seek to the keyframe at or before a random
//                    frame, decode up to it, convert it once to the screen's RGB32
//   b_land_1t        the player's decoder on one thread, the same frames, nothing kept
//   c_land_threads   the same on FFmpeg's frame and slice threads (one per core)
//   c2_land_cached_1t  the player's decoder, one thread, its cache on as the program
//                    runs it (a landing on a frame kept costs no decoding)
//   d_one_frame      bare libav, one thread: decode the next picture and convert it
//   e_forward_1t     the player's decoder, one thread: one step forward, once the
//                    pictures kept have their memory (see player_forward)
//   e0_first_pass_1t the same on the first pass after opening, memory acquired as it goes
//   f_back_1t        the player's decoder, one thread: one step back inside the keyframe
//                    interval landed in (landed on its last frame, then stepping down
//                    to its keyframe; the landing is not timed)
//   g_back_threads   the same on threads
//   t1_one, t2_slice, t3_frame  bare libav landing on a random frame and stepping
//                    eight frames on, on one thread, on slice threads and on frame threads
//                    (one per core), in the whole process's processor time and wall time:
//                    how threads pay per codec and picture size
// and, for the 4K file, the memory the process holds at its peak while stepping through
// the whole file forward and the last interval back (Linux: VmHWM, reset before).
// The ratios printed at the end: p/o and p0/o (the goal: at most 2), b/a, c2/a, e/d and
// f/d (the goals: at most 1.1, 1.1, 1.1 and 1.2)
// in processor time, which other work on a shared machine disturbs far less than wall
// time (all of their work runs on the benchmark's own thread); and a/c, the speed-up
// from threads, in wall time.
//
//   make build-release && build/release/bench/bench_player
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "bare_libav.h"
#include "media/av_handles.h"
#include "media/ffmpeg_log.h"
#include "media/video_decoder.h"
#include "support/fixture_video.h"

namespace {

using pathvane::DecoderCounters;
using pathvane::DecoderOptions;
using pathvane::PixelLayout;
using pathvane::RgbPicture;
using pathvane::VideoDecoder;
using pathvane::testing::FixtureKind;
using Clock = std::chrono::steady_clock;

struct BenchFile {
  std::string label;
  FixtureKind kind;
  int width = 0, height = 0, frames = 0, keyframe_interval = 1;
  int targets = 0;  // random landings per benchmark
  std::filesystem::path path;
};

// Processor time of the calling thread, in seconds.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<int> random_targets(int frames, int count) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pick(0, frames - 1);
  std::vector<int> targets(static_cast<size_t>(count));
  for (int& t : targets) t = pick(random);
  return targets;
}

std::unique_ptr<VideoDecoder> open_decoder(const BenchFile& file, int threads,
                                           bool container_index = true) {
  std::string error;
  DecoderOptions options;
  options.threads = threads;
  options.container_index = container_index;
  options.layout = PixelLayout::Xrgb32;  // the screen's, as the player asks
  auto decoder = VideoDecoder::open(file.path.string(), error, options);
  if (!decoder) throw std::runtime_error(error);
  return decoder;
}

void show(VideoDecoder& decoder, long long n, RgbPicture& picture) {
  std::string error;
  if (!decoder.picture(n, picture, error)) throw std::runtime_error(error);
  benchmark::DoNotOptimize(picture.pixels.data());
}

void report_counters(benchmark::State& state, const DecoderCounters& c, long long steps) {
  const double n = static_cast<double>(std::max(1LL, steps));
  state.counters["seeks"] = static_cast<double>(c.seeks) / n;
  state.counters["decoded"] = static_cast<double>(c.frames_decoded) / n;
  state.counters["converted"] = static_cast<double>(c.frames_converted) / n;
  state.counters["new_buffers"] = static_cast<double>(c.buffers_allocated);
}

void bare_land(benchmark::State& state, const BenchFile& file) {
  pathvane::bench::BareDecoder bare(file.path);
  const std::vector<int> targets = random_targets(bare.frame_count(), file.targets);
  size_t i = 0;
  for (auto _ : state) bare.land(targets[i++ % targets.size()]);
}

void player_land(benchmark::State& state, const BenchFile& file, int threads) {
  auto decoder = open_decoder(file, threads);
  decoder->set_cache_limit(0);  // nothing kept: every landing decodes, as the bare one does
  const std::vector<int> targets =
      random_targets(static_cast<int>(decoder->frame_count()), file.targets);
  RgbPicture picture;
  decoder->reset_counters();
  size_t i = 0;
  for (auto _ : state) show(*decoder, targets[i++ % targets.size()], picture);
  report_counters(state, decoder->counters(), state.iterations());
}

// The number painted on a decoded picture, read after a conversion to RGB24.
int number_painted(const AVFrame& frame) {
  const int stride = frame.width * 3;
  std::vector<uint8_t> rgb(static_cast<size_t>(stride) * frame.height);
  pathvane::av::SwsPtr sws(sws_getContext(frame.width, frame.height,
                                          static_cast<AVPixelFormat>(frame.format), frame.width,
                                          frame.height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr));
  uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
  return pathvane::testing::read_frame_number(rgb.data(), frame.width, frame.height, stride);
}

// Before anything is timed: bare libav lands on the same picture as the player's decoder
// on the frames the landings ask for (each frame paints its own number), so that the two
// do the same work. An empty string when they agree, else what differs.
std::string check_landings(const BenchFile& file) {
  pathvane::bench::BareDecoder bare(file.path);
  std::string error;
  DecoderOptions options;
  options.threads = 1;
  auto decoder = VideoDecoder::open(file.path.string(), error, options);
  if (!decoder) return error;
  if (decoder->frame_count() != bare.frame_count()) {
    return file.label + ": the player counts " + std::to_string(decoder->frame_count()) +
           " frames, bare libav " + std::to_string(bare.frame_count());
  }
  std::vector<int> targets = random_targets(bare.frame_count(), file.targets);
  targets.resize(std::min<size_t>(targets.size(), file.width >= 3840 ? 1 : 16));
  for (int n : targets) {
    RgbPicture picture;
    if (!decoder->picture(n, picture, error)) return file.label + ": " + error;
    const int player = pathvane::testing::read_frame_number(picture.pixels.data(), picture.width,
                                                            picture.height, picture.stride);
    const int landed = bare.land(n) ? number_painted(bare.picture()) : -1;
    if (player != n % 4096 || landed != player) {
      return file.label + ": frame " + std::to_string(n) + " shows " + std::to_string(player) +
             " in the player and " + std::to_string(landed) + " in bare libav";
    }
  }
  return {};
}

void bare_open(benchmark::State& state, const BenchFile& file) {
  for (auto _ : state) pathvane::bench::bare_open(file.path);
}

void player_open(benchmark::State& state, const BenchFile& file, bool container_index) {
  RgbPicture picture;
  long long read = 0;
  for (auto _ : state) {
    auto decoder = open_decoder(file, 1, container_index);
    show(*decoder, 0, picture);
    read += decoder->counters().packets_read_opening;
  }
  state.counters["read_opening"] = static_cast<double>(read) / static_cast<double>(state.iterations());
}

// Landings with the cache on, as the program runs: a frame landed on before, or decoded
// on the way to another, is shown from the cache.
void player_land_cached(benchmark::State& state, const BenchFile& file) {
  auto decoder = open_decoder(file, 1);
  const std::vector<int> targets =
      random_targets(static_cast<int>(decoder->frame_count()), file.targets);
  RgbPicture picture;
  decoder->reset_counters();
  size_t i = 0;
  for (auto _ : state) show(*decoder, targets[i++ % targets.size()], picture);
  report_counters(state, decoder->counters(), state.iterations());
}

void bare_one_frame(benchmark::State& state, const BenchFile& file) {
  pathvane::bench::BareDecoder bare(file.path);
  bare.land(0);
  for (auto _ : state) bare.step();
}

// One step forward onto a frame not decoded before. Memory the process has never used
// costs more than the decoding on a virtual machine (the host backs it page by page), so
// first one untimed pass through the file lets the pictures kept acquire their memory,
// as any session's first minutes do; the cache is then emptied, its memory staying in
// FFmpeg's frame pool for the pictures to come. With first_pass, that pass is timed.
void player_forward(benchmark::State& state, const BenchFile& file, bool first_pass) {
  auto decoder = open_decoder(file, 1);
  RgbPicture picture;
  long long n = 0;
  if (!first_pass) {
    for (long long k = 0; k < decoder->frame_count(); ++k) show(*decoder, k, picture);
    decoder->clear_cache();
  }
  show(*decoder, n, picture);
  decoder->reset_counters();
  for (auto _ : state) {
    if (++n >= decoder->frame_count()) {
      state.PauseTiming();
      n = 0;
      show(*decoder, n, picture);
      state.ResumeTiming();
    }
    show(*decoder, n, picture);
  }
  report_counters(state, decoder->counters(), state.iterations());
}

// Lands on the last frame of the second keyframe interval (untimed), then steps back to
// its keyframe, one frame at a time (timed, per step).
void player_back(benchmark::State& state, const BenchFile& file, int threads) {
  auto decoder = open_decoder(file, threads);
  RgbPicture picture;
  const long long k = file.keyframe_interval > 1 ? file.keyframe_interval : 60;
  const long long key = std::min<long long>(k, decoder->frame_count() - k);
  const long long top = key + k - 1;
  DecoderCounters timed;
  long long steps = 0;
  double cpu = 0;
  for (auto _ : state) {
    decoder->clear_cache();
    show(*decoder, 0, picture);
    show(*decoder, top, picture);  // the landing
    const DecoderCounters before = decoder->counters();
    const auto start = Clock::now();
    const double cpu_start = thread_seconds();
    for (long long n = top - 1; n >= key; --n) show(*decoder, n, picture);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds / static_cast<double>(top - key));
    cpu += thread_seconds() - cpu_start;
    const DecoderCounters after = decoder->counters();
    timed.seeks += after.seeks - before.seeks;
    timed.frames_decoded += after.frames_decoded - before.frames_decoded;
    timed.frames_converted += after.frames_converted - before.frames_converted;
    steps += top - key;
  }
  timed.buffers_allocated = decoder->counters().buffers_allocated;
  report_counters(state, timed, steps);
  state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(std::max(1LL, steps));
}

// The process's peak resident memory in KiB (VmHWM), or its present one (VmRSS).
long long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::string(field).size());
  }
  return -1;
}

void peak_memory(benchmark::State& state, const BenchFile& file) {
  for (auto _ : state) {
    auto decoder = open_decoder(file, 0);
    // Linux: "5" resets the peak to the present.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = status_kib("VmRSS:");
    RgbPicture picture;
    const long long frames = decoder->frame_count();
    for (long long n = 0; n < frames; ++n) show(*decoder, n, picture);
    for (long long n = frames - 1; n >= frames - file.keyframe_interval && n >= 0; --n) {
      show(*decoder, n, picture);
    }
    state.counters["rss_before_MiB"] = static_cast<double>(before) / 1024;
    state.counters["peak_MiB"] = static_cast<double>(status_kib("VmHWM:")) / 1024;
    state.counters["cache_MiB"] = static_cast<double>(decoder->cache_bytes()) / (1 << 20);
    state.counters["budget_MiB"] = static_cast<double>(decoder->cache_limit()) / (1 << 20);
  }
}

// How FFmpeg's threads pay on this file: a landing on a random frame and the steps after
// it (eight steps a landing), decoded by bare libav on one thread, on slice threads and on
// frame threads (one per core), in the whole process's processor time and in wall time.
struct ThreadMode {
  const char* name;
  int threads;
  int type;
};
const ThreadMode kThreadModes[] = {{"t1_one", 1, 0},
                                   {"t2_slice", 0, FF_THREAD_SLICE},
                                   {"t3_frame", 0, FF_THREAD_FRAME}};

void thread_mode(benchmark::State& state, const BenchFile& file, const ThreadMode& mode) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  pathvane::bench::BareDecoder bare(file.path, mode.threads > 0 ? mode.threads : cores, mode.type);
  const std::vector<int> targets = random_targets(bare.frame_count() - 8, file.targets);
  size_t i = 0;
  for (auto _ : state) {
    bare.land(targets[i++ % targets.size()]);
    for (int k = 0; k < 8; ++k) bare.step();
  }
}

// Keeps every run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const std::string key = name.substr(0, name.find("/iterations"));
      wall_[key] = run.GetAdjustedRealTime();
      cpu_[key] = run.GetAdjustedCPUTime();
      const auto manual_cpu = run.counters.find("cpu_ms");
      // A manually timed step back: its own processor time per step, in the unit.
      if (manual_cpu != run.counters.end()) cpu_[key] = manual_cpu->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Per file and threading, processor time and wall time against one thread.
  void print_threads(const std::vector<BenchFile>& files) const {
    std::printf("\nThreads against one thread (landing and 8 steps, bare libav)\n%-15s", "file");
    for (const ThreadMode& m : kThreadModes) std::printf(" %10s cpu %10s wall", m.name, m.name);
    std::printf("\n");
    for (const BenchFile& f : files) {
      const auto get = [&](const std::map<std::string, double>& m, const char* what) {
        auto it = m.find(std::string(what) + "/" + f.label);
        return it == m.end() ? 0.0 : it->second;
      };
      const double cpu_one = get(cpu_, "t1_one");
      const double wall_one = get(wall_, "t1_one");
      if (cpu_one <= 0 || wall_one <= 0) continue;
      std::printf("%-15s", f.label.c_str());
      for (const ThreadMode& m : kThreadModes) {
        std::printf(" %14.3f %15.3f", get(cpu_, m.name) / cpu_one, get(wall_, m.name) / wall_one);
      }
      std::printf("\n");
    }
  }

  void print_ratios(const std::vector<BenchFile>& files) const {
    std::printf(
        "\nRatios per step: one thread in processor time, threads in wall time\n"
        "%-15s %9s %9s %10s %11s %9s %12s %9s %10s %12s\n",
        "file", "open/bare", "scan/bare", "land/bare", "cached/bare", "fwd/one", "1st fwd/one",
        "back/one", "threads x", "back thr/one");
    for (const BenchFile& f : files) {
      auto get = [&](const std::map<std::string, double>& m, const std::string& what) {
        auto it = m.find(what + "/" + f.label);
        return it == m.end() ? 0.0 : it->second;
      };
      auto cpu = [&](const std::string& what) { return get(cpu_, what); };
      auto wall = [&](const std::string& what) { return get(wall_, what); };
      auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
      std::printf("%-15s %9.3f %9.3f %10.3f %11.3f %9.3f %12.3f %9.3f %10.2f %12.3f\n",
                  f.label.c_str(), ratio(cpu("p_open"), cpu("o_bare_open")),
                  ratio(cpu("p0_open_scan"), cpu("o_bare_open")),
                  ratio(cpu("b_land_1t"), cpu("a_bare_land")),
                  ratio(cpu("c2_land_cached_1t"), cpu("a_bare_land")),
                  ratio(cpu("e_forward_1t"), cpu("d_one_frame")),
                  ratio(cpu("e0_first_pass_1t"), cpu("d_one_frame")),
                  ratio(cpu("f_back_1t"), cpu("d_one_frame")),
                  ratio(wall("a_bare_land"), wall("c_land_threads")),
                  ratio(wall("g_back_threads"), wall("d_one_frame")));
    }
  }

 private:
  std::map<std::string, double> wall_, cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pathvane::quiet_ffmpeg_log();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const std::filesystem::path folder = PATHVANE_BENCH_VIDEOS;
  std::filesystem::create_directories(folder);
  std::vector<BenchFile> files = {
      {"mjpeg_480", FixtureKind::MjpegAvi, 720, 480, 300, 1, 64, {}},
      {"h264_480", FixtureKind::H264BframesMp4, 720, 480, 300, 60, 64, {}},
      {"h264_1080", FixtureKind::H264BframesMp4, 1920, 1080, 180, 60, 24, {}},
      {"hevc_2160", FixtureKind::HevcMp4, 3840, 2160, 120, 60, 12, {}},
      {"mpeg4_480", FixtureKind::Mpeg4BframesAvi, 720, 480, 300, 60, 64, {}},
      {"hevc_2160_g250", FixtureKind::HevcMp4, 3840, 2160, 256, 250, 3, {}},
  };
  try {
    for (BenchFile& f : files) {
      f.path = folder / (f.label + pathvane::testing::fixture_extension(f.kind));
      if (std::filesystem::exists(f.path)) continue;
      std::fprintf(stderr, "making %s\n", f.path.string().c_str());
      pathvane::testing::FixtureOptions options;
      options.kind = f.kind;
      options.width = f.width;
      options.height = f.height;
      options.frames = f.frames;
      options.keyframe_interval = std::max(f.keyframe_interval, 12);
      options.texture = true;
      const auto part = f.path.string() + ".part" + f.path.extension().string();
      pathvane::testing::write_fixture_video(part, options);
      std::filesystem::rename(part, f.path);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot make the bench videos: %s\n", e.what());
    return 1;
  }
  std::printf("decoding threads on this machine: %u\n", std::thread::hardware_concurrency());
  // The files of the benchmarks asked for only: landing on a 4K frame takes long.
  const std::string filter = benchmark::GetBenchmarkFilter();
  const auto asked = [&](const BenchFile& f) {
    // A filter that leaves out ("-...") is not followed here: every file is checked.
    if (filter.empty() || filter == "all" || filter == "." || filter[0] == '-') return true;
    const std::regex re(filter);
    for (const char* name : {"o_bare_open", "p_open", "a_bare_land", "c2_land_cached_1t",
                             "d_one_frame", "e0_first_pass_1t", "t1_one", "f_back_1t"}) {
      if (std::regex_search(std::string(name) + "/" + f.label + "/", re)) return true;
    }
    return false;
  };
  for (const BenchFile& f : files) {
    if (!asked(f)) continue;
    const std::string differs = check_landings(f);
    if (!differs.empty()) {
      std::fprintf(stderr, "bare libav does not land as the player does: %s\n", differs.c_str());
      return 1;
    }
  }

  for (const BenchFile& f : files) {
    // Wall time throughout: the decoder's own threads work beside the benchmark's.
    const auto add = [&](const std::string& name, auto function, int iterations,
                         bool manual = false) {
      auto* b = benchmark::RegisterBenchmark((name + "/" + f.label).c_str(), function);
      b->Iterations(iterations)->Unit(benchmark::kMillisecond);
      if (manual) {
        b->UseManualTime();
      } else {
        b->UseRealTime();
      }
    };
    const int steps = f.width >= 3840 ? 60 : 200;
    const bool long_interval = f.keyframe_interval > 60;
    const int openings = f.width >= 3840 ? 4 : 16;
    add("o_bare_open", [f](benchmark::State& s) { bare_open(s, f); }, openings);
    add("p_open", [f](benchmark::State& s) { player_open(s, f, true); }, openings);
    add("p0_open_scan", [f](benchmark::State& s) { player_open(s, f, false); }, openings);
    add("a_bare_land", [f](benchmark::State& s) { bare_land(s, f); }, f.targets);
    add("b_land_1t", [f](benchmark::State& s) { player_land(s, f, 1); }, f.targets);
    add("c_land_threads", [f](benchmark::State& s) { player_land(s, f, 0); }, f.targets);
    add("c2_land_cached_1t", [f](benchmark::State& s) { player_land_cached(s, f); }, f.targets);
    add("d_one_frame", [f](benchmark::State& s) { bare_one_frame(s, f); }, steps);
    add("e_forward_1t", [f](benchmark::State& s) { player_forward(s, f, false); }, steps);
    add("e0_first_pass_1t", [f](benchmark::State& s) { player_forward(s, f, true); },
        std::min(steps, f.frames - 1));
    if (long_interval) continue;
    for (const ThreadMode& m : kThreadModes) {
      auto* b = benchmark::RegisterBenchmark((std::string(m.name) + "/" + f.label).c_str(),
                                             [f, m](benchmark::State& s) { thread_mode(s, f, m); });
      b->Iterations(std::max(3, f.targets / 4))->Unit(benchmark::kMillisecond);
      b->UseRealTime()->MeasureProcessCPUTime();
    }
    add("f_back_1t", [f](benchmark::State& s) { player_back(s, f, 1); }, 2, true);
    add("g_back_threads", [f](benchmark::State& s) { player_back(s, f, 0); }, 2, true);
    if (f.width >= 3840) add("h_peak_memory", [f](benchmark::State& s) { peak_memory(s, f); }, 1);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios(files);
  reporter.print_threads(files);
  benchmark::Shutdown();
  return 0;
}

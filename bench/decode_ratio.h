// What the vision benchmarks share: the tower passes they render on their first run, a
// decoded picture handed to the vision layer, one bare decode of the next picture as the
// baseline, and a reporter that prints each measured work as a ratio to that baseline
// (least, median and most of the repetitions, each over the median decode of the same
// file).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bare_libav.h"
#include "media/video_decoder.h"
#include "render_pass/pass.h"
#include "vision/grey_picture.h"

namespace pathvane::bench {

inline vision::PixelBuffer pixel_buffer(const RgbPicture& p) {
  return {
      p.pixels.data(), p.width, p.height, p.stride,
      p.layout == PixelLayout::Rgb24 ? vision::PixelLayout::Rgb24 : vision::PixelLayout::Bgrx32};
}

// The baseline: bare libav on one thread decodes the next picture and converts it.
inline void decode_next(benchmark::State& state, const std::filesystem::path& video) {
  BareDecoder bare(video);
  bare.land(0);
  for (auto _ : state) bare.step();
}

// One rendered bench video: its label in the results, its codec and size, and its file.
struct BenchVideo {
  std::string label;
  render::Codec codec;
  int width, height;
  std::filesystem::path path;
};

// A pass filmed from an end-course tower at the video's size and codec.
inline render::PassOptions tower_pass(const BenchVideo& v) {
  render::PassOptions o;
  o.width = v.width;
  o.height = v.height;
  o.camera = render::kTowerCamera;
  o.aim = render::kTowerAim;
  o.fov_degrees = render::kTowerFov;
  o.codec = v.codec;
  return o;
}

// Writes the picture paint gives for each of frames, at 30 frames a second, into the
// video's file: through a part file renamed into place once complete.
inline void write_video(const BenchVideo& v, const render::PassOptions& options,
                        const std::vector<int>& frames,
                        const std::function<void(int, std::vector<std::uint8_t>&)>& paint) {
  const auto [num, den] = render::display_aspect(options);
  const std::string part = v.path.string() + ".part" + v.path.extension().string();
  {
    render::VideoWriter writer(part, v.codec, v.width, v.height, 30, num, den);
    if (!writer.ok()) throw std::runtime_error(writer.error());
    std::vector<std::uint8_t> rgb;
    for (int frame : frames) {
      paint(frame, rgb);
      if (!writer.add(rgb)) throw std::runtime_error(writer.error());
    }
    if (!writer.finish()) throw std::runtime_error(writer.error());
  }
  std::filesystem::rename(part, v.path);
}

// Names each video's file in folder (prefix, label, the codec's extension) and makes the
// missing ones; false, having said why, when one cannot be made.
inline bool prepare_videos(std::vector<BenchVideo>& videos, const std::filesystem::path& folder,
                           const std::string& prefix,
                           const std::function<void(const BenchVideo&)>& make) {
  std::filesystem::create_directories(folder);
  try {
    for (BenchVideo& v : videos) {
      v.path = folder / (prefix + v.label + render::container_extension(v.codec));
      if (std::filesystem::exists(v.path)) continue;
      std::fprintf(stderr, "rendering %s\n", v.path.string().c_str());
      make(v);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot make the bench videos: %s\n", e.what());
    return false;
  }
  return true;
}

// Registers, for each video, "a_decode_one/<label>" (the baseline) and "<work>/<label>",
// three repetitions of the given iterations each.
inline void register_against_decode(
    const std::vector<BenchVideo>& videos, const std::string& work,
    const std::function<void(benchmark::State&, const BenchVideo&)>& run,
    const std::function<int(const BenchVideo&)>& iterations, bool real_time = false) {
  for (const BenchVideo& v : videos) {
    for (const bool baseline : {true, false}) {
      auto* b = benchmark::RegisterBenchmark(
          ((baseline ? std::string("a_decode_one") : work) + "/" + v.label).c_str(),
          [v, baseline, run](benchmark::State& s) {
            if (baseline) {
              decode_next(s, v.path);
            } else {
              run(s, v);
            }
          });
      b->Iterations(iterations(v))->Repetitions(3)->ReportAggregatesOnly(false)->Unit(
          benchmark::kMillisecond);
      if (real_time) b->UseRealTime();
    }
  }
}

class DecodeRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Processor time by default; real_time compares the wall-clock times (for work that
  // waits on another thread).
  explicit DecodeRatioReporter(bool real_time = false)
      : benchmark::ConsoleReporter(OO_Tabular), real_time_(real_time) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        cpu_[run.run_name.function_name].push_back(real_time_ ? run.GetAdjustedRealTime()
                                                              : run.GetAdjustedCPUTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "<work>/<label>" over "a_decode_one/<label>" for every label.
  void print_ratios(const char* title, const std::string& work,
                    const std::vector<std::string>& labels) const {
    std::printf("\n%s over one decode of that frame (%s; least, median, most)\n", title,
                real_time_ ? "real time" : "processor time");
    for (const std::string& label : labels) {
      const auto a = cpu_.find("a_decode_one/" + label);
      const auto b = cpu_.find(work + "/" + label);
      if (a == cpu_.end() || b == cpu_.end() || a->second.empty()) continue;
      std::vector<double> decode = a->second, ratio;
      std::sort(decode.begin(), decode.end());
      const double median_decode = decode[decode.size() / 2];
      if (median_decode <= 0) continue;
      for (double t : b->second) ratio.push_back(t / median_decode);
      std::sort(ratio.begin(), ratio.end());
      std::printf("%-12s %8.3f %8.3f %8.3f\n", label.c_str(), ratio.front(),
                  ratio[ratio.size() / 2], ratio.back());
    }
  }

 private:
  bool real_time_;
  std::map<std::string, std::vector<double>> cpu_;
};

}  // namespace pathvane::bench

// What the vision benchmarks share: a decoded picture handed to the vision layer, one
// bare decode of the next picture as the baseline, and a reporter that prints each
// measured work as a ratio to that baseline (least, median and most of the repetitions,
// each over the median decode of the same file).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bare_libav.h"
#include "media/video_decoder.h"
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

class DecodeRatioReporter : public benchmark::ConsoleReporter {
 public:
  DecodeRatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        cpu_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "<work>/<label>" over "a_decode_one/<label>" for every label.
  void print_ratios(const char* title, const std::string& work,
                    const std::vector<std::string>& labels) const {
    std::printf("\n%s over one decode of that frame (processor time; least, median, most)\n",
                title);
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
  std::map<std::string, std::vector<double>> cpu_;
};

}  // namespace pathvane::bench

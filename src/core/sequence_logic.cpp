/*
 * Holds the measurement-sequence rules. It rounds and formats deviations and distances, and maps a
 * boat position to a band and then to a buoy for the direction of travel. It places the start and
 * guide lines on the course, files record samples under buoys, lists and summarises full-path
 * frames, and refuses unusable plans. Record samples pass through position_band and buoy_of_band
 * into MeasurementResults, whose unattributed and overflow counts then feed completion_message.
 */
#include "core/sequence_logic.h"

#include <array>
#include <cmath>

#include "core/course_geometry.h"
#include "core/number_text.h"

namespace pathvane {
namespace {

struct Band {
  double low, high;
};
// Closed ranges with gaps between them: for example 47.5, or anything below 5 or above 252, falls
// in no band.
constexpr std::array<Band, kBuoyCount> kBands{
    {{5, 47}, {48, 88}, {89, 129}, {130, 170}, {171, 211}, {212, 252}}};

std::string whole(long long value) {
  return std::to_string(value);
}

// general_form, with a negative zero written as "0".
std::string plain(double value) {
  return general_form(value + 0.0);
}

}  // namespace

double stored_deviation(double course_x) {
  // The offset from the reference line is scaled to centimetres, raised by one half, floored and
  // scaled back, giving whole centimetres with halves going up. Adding 0.0 turns a negative zero
  // into zero.
  return int_floor((course_x - course::kReferenceLineX) * 100 + 0.5) / 100 + 0.0;
}

std::string deviation_text(double course_x) {
  return plain(stored_deviation(course_x));
}

std::string distance_text(double distance) {
  // The same rounding in tenths: 12.34 gives floor(123.9) / 10 = 12.3.
  return plain(int_floor(10 * distance + 0.5) / 10);
}

int position_band(double p) {
  for (std::size_t i = 0; i < kBands.size(); ++i) {
    if (p >= kBands[i].low && p <= kBands[i].high) return static_cast<int>(i) + 1;
  }
  return 0;
}

int buoy_of_band(int band, bool towards_camera) {
  if (band < 1 || band > kBuoyCount) return 0;
  // Going away, the bands meet the buoys in reverse: band 2 gives buoy 5.
  return towards_camera ? band : kBuoyCount + 1 - band;
}

double start_line_course_y(bool towards_camera, double sign) {
  // Going away, the start line is at the far end, a signed course length from the origin.
  return towards_camera ? 0.0 : sign * course::kLength;
}

double guide_line_course_y(bool towards_camera, double sign, double distance) {
  // Going away, distance is counted back from the far end.
  return towards_camera ? sign * distance : sign * (course::kLength - distance);
}

int MeasurementResults::store_record_sample(int k, double deviation, double p,
                                            bool towards_camera) {
  // The deviation is kept per sample number even when the sample ends up under no buoy.
  sample_deviation.set(k, deviation);
  const int band = position_band(p);
  // A position in a gap keeps the buoy last seen, so samples between bands go to the previous
  // buoy. Before the first band, current_buoy stays at zero.
  if (band != 0) current_buoy = buoy_of_band(band, towards_camera);
  if (current_buoy == 0) {
    ++unattributed;
    return 0;
  }
  // A full buoy refuses the sample, and it is counted as overflow.
  if (!buoys.add(current_buoy, deviation, p)) {
    ++overflow;
    return 0;
  }
  return current_buoy;
}

std::vector<int> full_path_frames(int start, int end, int interval) {
  std::vector<int> frames;
  if (interval < 1) return frames;
  // A long long counter keeps f += interval from overflowing int near the top of its range.
  // Example: 10 to 20 by 5 gives 10, 15, 20.
  for (long long f = start; f <= end; f += interval) frames.push_back(static_cast<int>(f));
  return frames;
}

double full_path_distance(int frame, int start, int end) {
  // Example: frame 51 of frames 1..100 gives 50/100 of the course length, so the end frame falls
  // just short of the full length.
  return static_cast<double>(frame - start) * course::kLength / static_cast<double>(end - start + 1);
}

PathSummary summarize_full_path(const std::vector<int>& frames,
                                const Indexed<kMaxSamples>& deviation_by_frame) {
  PathSummary summary;
  if (frames.empty()) return summary;
  double sum = 0;
  for (int f : frames) {
    // Deviations are looked up by frame number; frames outside 1..kMaxSamples read as 0.
    const double a = std::fabs(deviation_by_frame[f]);
    sum += a;
    // Strictly greater, so on a tie the earliest frame in the list is kept.
    if (a > summary.largest) {
      summary.largest = a;
      summary.frame = f;
    }
  }
  summary.mean_absolute = sum / static_cast<double>(frames.size());
  return summary;
}

std::vector<std::string> deviation_listing(const BuoySamples& buoys) {
  std::vector<std::string> lines;
  for (int b = 1; b <= kBuoyCount; ++b) {
    for (int c = 1; c <= buoys.count(b); ++c) {
      lines.push_back("Buoy " + whole(b) + " Sample " + whole(c) + " Deviation " +
                      plain(buoys.deviation(b, c)) + " Boat pos: " + plain(buoys.position(b, c)));
    }
  }
  return lines;
}

std::vector<std::string> boatpath_lines(const PathSummary& summary) {
  return {"Boat Path Deviation", "Mean Absolute Deviation: " + plain(summary.mean_absolute),
          "Max deviation of " + plain(summary.largest) + " at frame " + whole(summary.frame)};
}

std::optional<std::string> record_plan_refusal(const RunState& state) {
  const int count = state.sample_count;
  if (count < 1) {
    return std::string(
        "There are no frames to measure. Select the start and end frames of the pass on this "
        "screen first.");
  }
  if (count > kMaxSamples) {
    return "The measurement plan has " + plain(count) + " samples; at most " + whole(kMaxSamples) +
           " samples can be measured in one pass.";
  }
  std::array<int, kBuoyCount + 1> per_buoy{};
  const int k_max = static_cast<int>(count);
  for (int k = 1; k <= k_max; ++k) {
    // Frame numbers a double holds exactly, so that each fits a whole-number frame.
    const double frame = state.sample_frame[k];
    // The comparisons are written negated so that a NaN frame also fails.
    if (!(frame >= 0 && frame <= 9007199254740992.0) || frame != std::floor(frame)) {
      return "The measurement plan holds \"" + plain(frame) + "\" as the frame of sample " +
             whole(k) + ", which is not a frame number. Select the start and end frames again.";
    }
    const int band = position_band(state.sample_distance[k]);
    // Planned samples are counted per band so that a plan which would overflow a buoy is refused
    // before any measuring.
    if (band != 0) ++per_buoy[static_cast<std::size_t>(band)];
  }
  for (int b = 1; b <= kBuoyCount; ++b) {
    if (per_buoy[static_cast<std::size_t>(b)] > kMaxSamplesPerBuoy) {
      return "The measurement plan has " + whole(per_buoy[static_cast<std::size_t>(b)]) +
             " frames at buoy " + whole(b) + "; at most " + whole(kMaxSamplesPerBuoy) +
             " samples can be stored for one buoy.";
    }
  }
  return std::nullopt;
}

std::optional<std::string> full_path_refusal(double start, double end, int interval) {
  const bool numbers = std::isfinite(start) && std::isfinite(end);
  // A NaN or infinite start or end fails isfinite and is refused here.
  if (!numbers || interval < 1 || end < start) {
    return std::string(
        "There are no frames to measure. Select the start and end frames of the pass on this "
        "screen first.");
  }
  // The last frame measured: start plus a whole number of intervals, not above end.
  const double last = start + interval * std::floor((end - start) / interval);
  // Frames rise from start to last, so checking both ends covers every measured frame.
  if (start < 1 || last > kMaxSamples) {
    return "The full path can measure frame numbers 1 to " + whole(kMaxSamples) +
           " only; this pass runs from frame " + plain(start) + " to frame " + plain(end) + ".";
  }
  return std::nullopt;
}

std::string completion_message(const MeasurementResults& results) {
  std::string text = "Measurement Complete - See Results on Results Screen";
  // The sentence is worded for one sample or for several.
  if (results.unattributed > 0) {
    text += "\n\n" + whole(results.unattributed) +
            (results.unattributed == 1 ? " sample" : " samples") +
            " fell outside every buoy band before the first buoy and " +
            (results.unattributed == 1 ? "is" : "are") + " not counted for any buoy.";
  }
  if (results.overflow > 0) {
    text += "\n\n" + whole(results.overflow) +
            (results.overflow == 1 ? " sample was" : " samples were") +
            " not stored because its buoy already held " + whole(kMaxSamplesPerBuoy) + " samples.";
  }
  return text;
}

}  // namespace pathvane

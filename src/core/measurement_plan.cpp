/*
 * Builds the record-path measurement plan and stores it. make_plan checks the line length and the
 * frame numbers, gets the six windows from buoy_windows, and checks them against the per-buoy and
 * total sample limits. Only then does it expand the windows into samples. plan_measurement copies
 * an accepted plan into the run state and writes its steps listing.
 */
#include "core/measurement_plan.h"

#include <cmath>

#include "core/course_geometry.h"
#include "core/number_text.h"
#include "core/run_state.h"
#include "core/text_file.h"

namespace pathvane {

// a is the sine of the rope angle, and atan(a / sqrt(1 - a^2)) is that angle, so the result is
// 11.5 / tan(asin(a)). Example: L = 23 gives a = 0.5, an angle of 30 degrees and a distance of
// about 19.92 m.
double boat_skier_distance(double line_length) {
  const double a = course::kSkierBuoyOffset / line_length;
  const double theta = std::atan(a / std::sqrt(1 - a * a));
  return course::kSkierBuoyOffset / std::tan(theta);
}

std::array<BuoyWindow, 6> buoy_windows(double line_length, double pass_frames, double start_frame) {
  const double d = boat_skier_distance(line_length);
  std::array<BuoyWindow, 6> windows{};
  for (int i = 1; i <= 6; ++i) {
    const double x = course::skier_buoy_distance(i);
    BuoyWindow& w = windows[static_cast<std::size_t>(i - 1)];
    // Example: L = 23, buoy 1: A = 27 + 19.92 = 46.92 m. With 518 pass frames from frame 0 the
    // window runs from floor(42.92 * 2) = 85 to floor(93.84) = 93.
    w.boat_position = x + d;
    w.first_frame =
        start_frame + int_floor((w.boat_position - course::kMeasurementWindow) * pass_frames / course::kLength);
    w.last_frame = start_frame + int_floor(w.boat_position * pass_frames / course::kLength);
  }
  return windows;
}

PlanResult make_plan(double line_length, double pass_frames, double start_frame) {
  PlanResult result;
  const std::string pass = "The pass from frame " + general_form(start_frame) + " is " +
                           general_form(pass_frames) + " frames long";
  // The negated test also refuses NaN and any length of 11.5 m or less, where the boat's lead has
  // no real value.
  if (!(line_length > course::kSkierBuoyOffset) || !std::isfinite(line_length)) {
    result.refusal = "No measurement plan can be made for a line length of " +
                     general_form(line_length) + " m: it must be longer than 11.5 m.";
    return result;
  }
  // Frame numbers beyond 2^53 cannot be told apart in a double.
  constexpr double kLargestFrame = 9007199254740992.0;
  if (!(std::fabs(start_frame) <= kLargestFrame) || !(std::fabs(pass_frames) <= kLargestFrame)) {
    result.refusal = pass + ": no measurement plan can be made for frame numbers that large.";
    return result;
  }
  result.windows = buoy_windows(line_length, pass_frames, start_frame);
  double total = 0;
  for (std::size_t i = 0; i < result.windows.size(); ++i) {
    const BuoyWindow& w = result.windows[i];
    if (!std::isfinite(w.first_frame) || !std::isfinite(w.last_frame)) {
      result.refusal = pass + ": no measurement plan can be made for it.";
      return result;
    }
    // Each buoy is checked before the total, so the message names the first buoy over its limit.
    if (w.frame_count() > kMaxSamplesPerBuoy) {
      result.refusal = pass + ", so the measurement window of buoy " + std::to_string(i + 1) +
                       " would hold " + general_form(w.frame_count()) + " frames; at most " +
                       std::to_string(kMaxSamplesPerBuoy) +
                       " frames per buoy can be measured. Select an ending frame closer to the "
                       "starting frame.";
      return result;
    }
    total += w.frame_count();
  }
  if (total > kMaxSamples) {
    result.refusal = pass + ", so the measurement plan would hold " + general_form(total) +
                     " frames; at most " + std::to_string(kMaxSamples) +
                     " frames can be measured. Select an ending frame closer to the starting "
                     "frame.";
    return result;
  }
  for (const BuoyWindow& w : result.windows) {
    const double span = w.last_frame - w.first_frame;
    const double start_distance = w.boat_position - course::kMeasurementWindow;
    // An empty window (last < first) gives no sample; a one-frame window gives one sample at A -
    // 4.
    for (double j = 0; j <= span; ++j) {
      // The distance rises linearly over the window, from A - 4 at its first frame to A
      // at its last.
      const double distance = span > 0 ? start_distance + course::kMeasurementWindow * j / span : start_distance;
      result.samples.push_back({w.first_frame + j, distance});
    }
  }
  result.accepted = true;
  return result;
}

std::vector<std::string> steps_lines(const std::vector<PlannedSample>& samples) {
  std::vector<std::string> lines;
  lines.reserve(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    lines.push_back(
        print_zones({number_field(static_cast<double>(k + 1)), number_field(samples[k].frame),
                     number_field(samples[k].distance)}));
  }
  return lines;
}

PlanOutcome plan_measurement(RunState& state, double start_frame,
                             const std::filesystem::path& steps_file) {
  const PlanResult plan =
      make_plan(state.details.effective_line_length, static_cast<double>(state.pass_frame_count),
                start_frame);
  if (!plan.accepted) return {false, plan.refusal};
  // The run state's tables are 1-based: sample k goes to index k.
  state.sample_count = static_cast<int>(plan.samples.size());
  for (std::size_t k = 0; k < plan.samples.size(); ++k) {
    const int index = static_cast<int>(k + 1);
    state.sample_frame.set(index, plan.samples[k].frame);
    state.sample_distance.set(index, plan.samples[k].distance);
  }
  // The listing is written after the state is updated, so a failed write still reports stored =
  // true, with the plan kept.
  const FileResult written = replace_lines(steps_file, steps_lines(plan.samples));
  if (!written.ok) {
    return {true, "The measurement plan is ready, but the listing \"steps.txt\" was not written: " +
                      written.error + "."};
  }
  return {true, ""};
}

}  // namespace pathvane

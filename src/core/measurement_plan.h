#pragma once
// The record-path measurement plan: for each of the six skier buoys, the run of frames
// during which the boat covers the last 4 m before the place it has when the skier is at
// the buoy, each frame with the boat's nominal distance from the start gate.
//
// The boat is taken to cover the 259 m course at constant speed over the pass's frames.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace pathvane {

struct RunState;

struct PlannedSample {
  double frame = 0;
  double distance = 0;  // metres from the start gate
  bool operator==(const PlannedSample&) const = default;
};

// The frames of one buoy: first .. last, and the boat position A when the skier is at
// the buoy.
struct BuoyWindow {
  double boat_position = 0;
  double first_frame = 0;
  double last_frame = 0;
  // Number of frames in the window (0 when last < first).
  double frame_count() const {
    return last_frame >= first_frame ? last_frame - first_frame + 1 : 0;
  }
};

// Along-course distance between boat and skier when the skier is at a buoy, for the rope
// reach line_length (metres): sqrt(L^2 - 11.5^2), worked out through the angle of the
// rope. Not finite for a reach of 11.5 m or less.
double boat_skier_distance(double line_length);

// The six buoy windows for a pass of pass_frames frames starting at start_frame.
std::array<BuoyWindow, 6> buoy_windows(double line_length, double pass_frames, double start_frame);

struct PlanResult {
  bool accepted = false;
  std::string refusal;  // why the plan was refused (accepted == false)
  std::array<BuoyWindow, 6> windows{};
  std::vector<PlannedSample> samples;  // sample k is samples[k - 1]
};

// Works out the plan, or refuses it when it does not fit the run state's bounds (more
// than 700 samples, or more than 50 frames in one buoy's window) or cannot be computed.
// The refusal names the limit and the pass length.
PlanResult make_plan(double line_length, double pass_frames, double start_frame);

// The lines of "steps.txt": sample number, frame and distance in 14-column print zones.
std::vector<std::string> steps_lines(const std::vector<PlannedSample>& samples);

struct PlanOutcome {
  bool stored = false;  // the run state holds the new plan
  std::string message;  // for the operator: the refusal or a file error ("" when none)
};

// Plans the measurement of the pass selected in the run state (effective_line_length,
// pass_frame_count) starting at start_frame, stores it in the run state (sample_count,
// sample_frame, sample_distance) and rewrites steps_file. A refused plan leaves the run
// state and the file as they were.
PlanOutcome plan_measurement(RunState& state, double start_frame,
                             const std::filesystem::path& steps_file);

}  // namespace pathvane

#pragma once
// The record of one pass, as its pass file keeps it: the run's details, the video it was
// measured on, the frames selected, the plan, the set-up, every sample recorded so far,
// the pictures, and, once the measurement is complete, its results. Everything needed to
// show the report and the graph again, to print them, and to go on measuring where the
// measurement stopped. Plain values; platform/pass_file.h reads and writes them as JSON.
//
// Also here, because they need nothing but the record: the comparison of the video a
// pass was measured on with a file found now, and the place where a measurement that was
// stopped goes on.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/measurement_plan.h"
#include "core/run_state.h"

namespace pathvane {

// The format this program writes and reads; a file of a higher format was written by a
// newer program.
inline constexpr int kPassFileFormat = 1;
inline constexpr const char* kPassFileExtension = ".pvpass";

// The figures of one buoy as the report gives them.
struct BuoyResult {
  int samples = 0;                    // samples filed under the buoy
  std::optional<double> deviation;    // metres, + towards the buoy; nothing: no sample
  double cumulative = 0;              // metres
  std::optional<double> uncertainty;  // metres, as printed; nothing: no sample or unknown
  bool buoy_warning = false;
  bool cumulative_warning = false;
  bool operator==(const BuoyResult&) const = default;
};

// The results of a complete measurement, as the results screen shows them.
struct PassResults {
  std::string report;   // the whole report, CR LF after every line
  std::string verdict;  // its verdict line; "" for a full-path run, which has none
  std::array<BuoyResult, kBuoyCount> buoys{};  // buoy b at index b - 1
  bool operator==(const PassResults&) const = default;
};

struct PassRecord {
  int format = kPassFileFormat;
  std::string program_version;
  LocalTime saved;                    // when the file was written
  std::optional<LocalTime> measured;  // when the measurement ended; nothing while incomplete
  PassDetails details;
  VideoFacts video;
  FrameSelection frames;
  long long pass_frame_count = 0;
  std::vector<PlannedSample> plan;  // sample k at index k - 1
  Calibration calibration;
  int cross_size = 90;  // the setup screen's cross size, which the overlays are drawn with
  std::vector<Sample> samples;            // in the order recorded
  std::vector<long long> skipped_frames;  // planned frames that could not be shown
  std::optional<PassResults> results;     // exactly when the measurement is complete
  PassPictures pictures;

  bool complete() const { return measured.has_value(); }
  bool operator==(const PassRecord&) const = default;
};

// What a measurement has gathered beside what the run state already holds.
struct MeasurementSoFar {
  std::vector<Sample> samples;
  std::vector<long long> skipped_frames;
  std::array<StoredPicture, kBuoyCount> buoy_pictures{};
  VideoFacts video;
};

// The record of the pass in state with the measurement so far. With measured given the
// record is complete, and its results are worked out as the results screen shows them
// after loading it (load_pass), so a reopened pass reads exactly as it was recorded.
PassRecord make_pass_record(const RunState& state, const MeasurementSoFar& so_far,
                            std::optional<LocalTime> measured, const LocalTime& saved,
                            const std::string& program_version);

// The record of the measurement the run state holds: complete when pass_measured (or a
// full-path run that ended), else the samples it holds so far.
PassRecord state_pass_record(const RunState& state, const LocalTime& saved,
                             const std::string& program_version);

// Makes the pass the run state's: details, frames, plan, set-up, cross size, video,
// pictures and samples (filed under their buoys again, as the measurement filed them).
// The pass counts as measured when the record is complete and a record check. Folders
// and screen width stay as they were.
void load_pass(const PassRecord& record, RunState& state);

// The date the report gives as the date of measurement: the day the measurement ended,
// or today for results not yet finished.
std::string measurement_date(const RunState& state, const LocalTime& today);

// The report, verdict and per-buoy figures of the pass in state, as the results screen
// shows them, with the given date of measurement (mm-dd-yyyy).
PassResults pass_results(const RunState& state, const std::string& date_of_measurement);

// "2026-03-07T09:05:00", and back; nothing for a text of any other form or an impossible
// date or time.
std::string iso_time(const LocalTime& t);
std::optional<LocalTime> parse_iso_time(const std::string& text);

// The differences between the video a pass was measured on and the file found now, each
// a sentence naming what differs; empty when nothing differs. found is nothing when no
// file is there. Frame count, frame rate and SHA-256 are compared only when both sides
// know them.
std::vector<std::string> video_differences(const VideoFacts& measured,
                                           const std::optional<VideoFacts>& found);

// One planned step of a measurement: its sample number (0 in a full-path run) and frame.
struct PlannedStep {
  int sample = 0;
  long long frame = 0;
};

struct ResumePoint {
  std::size_t next = 0;  // index of the first step still to measure
  std::string problem;   // why the measurement cannot go on from these samples ("" if it can)
  bool ok() const { return problem.empty(); }
};

// Where a measurement that stopped goes on: each step of the plan was either recorded
// (a sample with its number and frame) or skipped (its frame could not be shown), in
// plan order, so the steps done are the first samples + skipped steps of the plan. A
// problem when the samples and skipped frames are not the plan's first steps in that
// order.
ResumePoint resume_point(const std::vector<PlannedStep>& steps, const std::vector<Sample>& samples,
                         const std::vector<long long>& skipped_frames);

}  // namespace pathvane

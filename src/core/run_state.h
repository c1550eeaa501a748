#pragma once
// The run state: the model of one pass of one video, owned by the program and handed to
// the screens that show it. Arrays are indexed from 1 like the buoys and samples they
// hold; index 0 is never used. Writes past a bound are refused by the code that would make them (the setters below return false and
// change nothing), so an out-of-range index can never corrupt the run state.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/clock.h"
#include "core/pass_details.h"

namespace pathvane {

inline constexpr int kMaxSamples = 700;        // samples (record path) or frame numbers (full path)
inline constexpr int kBuoyCount = 6;
inline constexpr int kMaxSamplesPerBuoy = 50;

// Values indexed 1..Max; index 0 and anything past Max read as 0 and cannot be written.
template <int Max>
class Indexed {
 public:
  static constexpr int max_index = Max;
  static constexpr bool in_range(int i) { return i >= 1 && i <= Max; }
  double get(int i) const { return in_range(i) ? values_[static_cast<std::size_t>(i)] : 0.0; }
  bool set(int i, double value) {
    if (!in_range(i)) return false;
    values_[static_cast<std::size_t>(i)] = value;
    return true;
  }
  double operator[](int i) const { return get(i); }

 private:
  std::array<double, Max + 1> values_{};
};

// The recorded samples of each skier buoy.
class BuoySamples {
 public:
  int count(int buoy) const;
  double deviation(int buoy, int c) const;
  double position(int buoy, int c) const;
  // Adds a sample to the buoy; false (and nothing changed) for a buoy outside 1..6 or a
  // buoy that already holds kMaxSamplesPerBuoy samples.
  bool add(int buoy, double deviation, double position);
  void clear_counts();  // counts of buoys 1..6 to 0; the values stay until overwritten

 private:
  static bool valid_buoy(int buoy) { return buoy >= 1 && buoy <= kBuoyCount; }
  std::array<int, kBuoyCount + 1> count_{};
  std::array<std::array<double, kMaxSamplesPerBuoy + 1>, kBuoyCount + 1> deviation_{};
  std::array<std::array<double, kMaxSamplesPerBuoy + 1>, kBuoyCount + 1> position_{};
};

// The frames the operator selected on the video screen.
struct FrameSelection {
  std::optional<long long> setup;  // Select Setup
  std::optional<long long> start;  // Select Start
  std::optional<long long> end;    // Select Ending
  double selected = 0;             // the number in Selected Frame (the hidden End Frame)
  bool operator==(const FrameSelection&) const = default;
};

// The camera's move on a measured frame since the set-up frame, as the still parts of the
// picture showed it: video pixels (right and down positive) and radians (clockwise), with
// the standard error of the shift in video pixels and the same across the capture, twips.
struct MeasuredShift {
  double dx = 0, dy = 0, roll = 0;
  double error = 0;
  double error_twips = 0;
  bool operator==(const MeasuredShift&) const = default;
};

// One recorded sample of a measurement, with the exact values behind what is stored.
struct Sample {
  int number = 0;          // sample number k of a record-path run; 0 in a full-path run
  long long frame = 0;
  double distance = 0;     // nominal metres from the start gate
  double line_x = 0;       // the measurement line, twips of the capture picture
  double guide_y = 0;      // the guide line, twips
  double course_x = 0, course_y = 0;  // where the lines cross, metres
  double deviation_exact = 0;  // course x - 1.25
  double deviation = 0;        // as stored: whole centimetres, halves up
  int buoy = 0;  // the buoy it is filed under; 0 for none (full path, no buoy yet, refused)
  // The camera's move on this frame, by which the line was read; nothing when it was not
  // measured (no still parts in the set-up frame, or a pass measured before it was).
  std::optional<MeasuredShift> camera_shift;
  bool operator==(const Sample&) const = default;
};

// What identifies the video a pass was measured on.
struct VideoFacts {
  std::string file;          // the video's path as it was opened
  std::uint64_t size = 0;    // bytes
  long long frame_count = 0;
  double frame_rate = 0;     // frames a second
  std::string sha256;        // 64 lower-case hex digits; empty while not yet worked out
  bool operator==(const VideoFacts&) const = default;
};

// A captured picture as the pass keeps it: the encoded file bytes (JPEG), with the frame
// it shows and, for a measured frame, the sample measured on it.
struct StoredPicture {
  std::string jpeg;       // empty: no picture
  long long frame = -1;
  int sample = 0;         // sample number (record path); 0 for the setup frame
  bool empty() const { return jpeg.empty(); }
  bool operator==(const StoredPicture&) const = default;
};

// The pictures of a pass: the setup frame on which the set-up was made, and for each
// skier buoy the first frame measured at it.
struct PassPictures {
  StoredPicture setup;
  std::array<StoredPicture, kBuoyCount> buoys{};  // buoy b at index b - 1
  bool operator==(const PassPictures&) const = default;
};

// Where the program finds its own files and writes its logs and listings.
struct Folders {
  std::string program;  // the program's files: icons, the standard setup file, the sample
  std::string working;  // logs, listings and pass files: the per-user folder
  std::filesystem::path program_file(const std::string& name) const {
    return std::filesystem::path(program) / name;
  }
  std::filesystem::path working_file(const std::string& name) const {
    return std::filesystem::path(working) / name;
  }
};

struct RunState {
  // Start-up values.
  Folders folders;
  int screen_width_px = 0;  // width of the screen the program started on

  // What the start screen holds, written whenever one of its controls changes.
  PassDetails details;
  // The frames selected on the video screen.
  FrameSelection frames;

  // Measurement plan.
  long long pass_frame_count = 0;  // end frame - start frame + 1
  int sample_count = 0;
  Indexed<kMaxSamples> sample_frame;
  Indexed<kMaxSamples> sample_distance;

  // Results of the last finished measurement.
  Indexed<kMaxSamples> sample_deviation;
  int current_buoy = 0;
  BuoySamples buoys;
  std::vector<Sample> samples;  // every recorded sample, in the order recorded
  std::vector<long long> skipped_frames;  // planned frames that could not be shown
  bool pass_measured = false;   // a record-path measurement has finished
  std::optional<LocalTime> measured_at;  // when the measurement of these results ended
  VideoFacts video;        // the video these results were measured on
  PassPictures pictures;   // the setup frame and the measured frame of each buoy

  // The calibration of the picture, edited on the setup screen.
  Calibration calibration;
  // The cross size of the setup screen (twips): the half-length of a marker cross's arm.
  int cross_size = 90;
};

}  // namespace pathvane

#pragma once
// The run state: everything one run (one pass of one video) carries from screen to
// screen. One object, owned by the program and seen by every screen. Arrays are indexed
// from 1 like the buoys and samples they hold; index 0 is never used. Writes past a
// bound are refused by the code that would make them (the setters below return false and
// change nothing), so an out-of-range index can never corrupt the run state.
#include <array>
#include <string>

namespace pathvane {

inline constexpr int kMaxSamples = 700;        // samples (record path) or frame numbers (full path)
inline constexpr int kBuoyCount = 6;
inline constexpr int kMaxSamplesPerBuoy = 50;
inline constexpr int kCalibrationPoints = 4;   // 1 upper right, 2 lower right, 3 upper left, 4 lower left
inline constexpr int kGridCount = 2;
inline constexpr int kGridItems = 31;          // items 3..31 of a stored grid are used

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

// One stored calibration grid: item numbers as in the setup data file's layout
// (3..18 the four points, 19..26 the coefficients, 27..28 the jump point, 29..31 the
// file's last three values).
struct GridStore {
  std::array<double, kGridItems + 1> item{};
  std::string description;    // full file name last saved or loaded for the grid
  std::string description_2;  // the description line
};

struct RunState {
  // Start-up values.
  std::string program_folder;  // folder of the program's files (icons, standard setup file)
  std::string working_folder;  // folder of logs and listings (program folder, or a per-user folder)
  std::string screen_width_px; // screen width in pixels, as text

  // Pass configuration.
  double effective_line_length = 12.5;  // metres
  double pass_frame_count = 0;          // end frame - start frame + 1

  // Measurement plan.
  double sample_count = 0;
  Indexed<kMaxSamples> sample_frame;
  Indexed<kMaxSamples> sample_distance;

  // Measurement results.
  int deviation_recorded = 0;
  Indexed<kMaxSamples> sample_deviation;
  int current_buoy = 0;
  BuoySamples buoys;
  int pass_measured = 0;

  // Calibration: point tables (index = point number 1..4).
  Indexed<kCalibrationPoints> point_screen_x, point_screen_y;
  Indexed<kCalibrationPoints> point_survey_x, point_survey_y;
  // The eight mapping coefficients c1..c8 in use.
  Indexed<8> coefficients;
  // Mapping registers: the last mapped point.
  double screen_x = 0, screen_y = 0, course_x = 0, course_y = 0, map_denominator = 0;

  // Set-up state.
  double setup_complete = 0;
  double grid_number = 1;
  bool grid1_set = false;
  std::array<GridStore, kGridCount + 1> grids{};  // grids 1 and 2
  double grid_jump_x = 0, grid_jump_y = 0;        // jump point stored with the grid
  double jump_survey_x = 0, jump_survey_y = 0;    // jump point as last typed
  double click_x = 0, click_y = 0;
  double cross_radius = 0;
  // Gate-buoy marker positions in twips.
  double ul_screen_x = 0, ul_screen_y = 0, ur_screen_x = 0, ur_screen_y = 0;
  double ll_screen_x = 0, ll_screen_y = 0, lr_screen_x = 0, lr_screen_y = 0;
  double front_ratio = 0, back_ratio = 0;
  double check_distance = 0;
};

}  // namespace pathvane

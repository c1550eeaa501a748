#pragma once
// The truth that comes with a rendered pass video: where the boat really is in every
// frame (<video stem>_frames.csv) and what an exact measurement finds at each skier buoy
// (<video stem>_buoys.csv). Columns are found by their header names.
#include <filesystem>
#include <string>
#include <vector>

namespace pathvane::testing {

struct FrameTruth {
  int frame = 0;
  double distance_m = 0;  // from the entrance gate; negative before it
  double course_x = 0, course_y = 0;
  double offset_m = 0;              // course_x - 1.25
  double video_x = 0, video_y = 0;  // the pylon's foot, video pixels
  double twips_x = 0, twips_y = 0;  // the same point on the 800 x 600 capture, twips
};

struct BuoyTruth {
  int buoy = 0;
  double buoy_x = 0, buoy_y = 0;
  int start_frame = 0, end_frame = 0;   // the exact start and end frames of the pass
  int first_frame = 0, last_frame = 0;  // the frames the plan takes for this buoy
  double frames_mean_offset_m = 0;      // the mean offset over those frames
  double deviation_m = 0;               // + towards the buoy, as the report prints it
  double cumulative_m = 0;
  bool buoy_warning = false;
  bool cumulative_warning = false;
};

struct PassTruth {
  std::vector<FrameTruth> frames;        // frames[n].frame == n
  std::vector<BuoyTruth> buoys;          // in the order the skier meets them
  const FrameTruth& frame(int n) const;  // throws std::out_of_range
};

// The two truth files beside video ("pass.avi" -> "pass_frames.csv", "pass_buoys.csv").
std::filesystem::path frames_truth_file(const std::filesystem::path& video);
std::filesystem::path buoys_truth_file(const std::filesystem::path& video);

// Reads both files; throws std::runtime_error naming the file and what is wrong.
PassTruth read_pass_truth(const std::filesystem::path& video);

}  // namespace pathvane::testing

#pragma once
// Renders a whole pass to its files: the video, the two truth tables and, when asked, the
// setup data file and still pictures.
//
// Beside the video FILE.avi (or .mp4) go FILE_frames.csv and FILE_buoys.csv, plain CSV
// with one header line and CR LF line ends:
//
// FILE_frames.csv, one row per frame:
//   frame              frame number, 0 for the first frame
//   time_s             frame / frames per second
//   distance_m         the boat's distance from the entrance gate (negative before it)
//   course_x, course_y the boat's centre (the foot of its pylon) in course metres
//   offset_m           course_x - 1.25, the boat's deviation from its reference line
//   video_x, video_y   the boat's centre at the water line in video pixels (continuous;
//                      pixel i spans [i, i + 1))
//   twips_x, twips_y   the same point in twips of the 800 x 600 capture
//   pylon_top_x, pylon_top_y  the top of the pylon in video pixels
//
// FILE_buoys.csv, one row per skier buoy in the order the skier meets them:
//   buoy                      1 to 6
//   buoy_x, buoy_y            the buoy in course metres
//   window_start_m, window_end_m  the measurement window: the boat's distance from the
//                             entrance gate over the last 4 m before the skier is at the buoy
//   start_frame, end_frame    the frames nearest to the boat crossing the entrance and the
//                             exit gate (what an exact operator selects)
//   first_frame, last_frame   the frames the measurement plan takes for this buoy from
//                             those start and end frames
//   window_mean_offset_m      the mean of offset_m over the window, by distance
//   frames_mean_offset_m      the mean of offset_m over the plan's frames
//   deviation_m               frames_mean_offset_m to three decimals, signed + towards the
//                             buoy: what the report shows for a perfect measurement
//   cumulative_m              the running sum of deviation_m
//   buoy_warning              1 when deviation_m > 0.20
//   cumulative_warning        1 when cumulative_m exceeds the buoy's cumulative limit
#include <string>

#include "core/setup_file.h"
#include "render_pass/pass.h"

namespace pathvane::render {

struct RenderResult {
  bool ok = true;
  std::string error;
};

// Everything is written to temporary files first and renamed into place only when all of
// them are complete; on failure no new or partial file is left behind.
RenderResult render_pass(const PassOptions& options);

// Names of the truth files of a video file.
std::filesystem::path frames_file(const std::filesystem::path& video);
std::filesystem::path buoys_file(const std::filesystem::path& video);

// The setup data file of the pass's camera: the four gate buoys' twips in the 800 x 600
// capture (to 0.0001 twips; the same for every video size, as the capture is always
// 800 x 600 at 4:3), their survey values and the coefficients solved from them.
pathvane::SetupFile standard_setup(const PassOptions& options, const std::string& file_name);

}  // namespace pathvane::render

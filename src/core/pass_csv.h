#pragma once
// The samples of a pass as a table for a spreadsheet: comma-separated values, a header
// line, then one row per recorded sample in the order measured, each line ending in
// CR LF.
//
//   frame,buoy,course_x_m,course_y_m,deviation_m,shift_x_px,shift_y_px,roll_rad,shift_error_px
//
// frame: the video frame measured; buoy: the skier buoy the sample is filed under (empty
// when none: a full-path run, or a sample before the first buoy); course x and y: where
// the measurement line crossed the guide line, metres in the survey frame; deviation:
// course x - 1.25 as stored (whole centimetres), the value the report averages; then the
// camera's move on the frame since the set-up frame by which the line was read (video
// pixels right and down, radians clockwise, and the shift's standard error in video
// pixels), all four empty when it was not measured.
#include <string>
#include <vector>

#include "core/run_state.h"

namespace pathvane {

inline constexpr const char* kSampleCsvHeader = 
    "frame,buoy,course_x_m,course_y_m,deviation_m,shift_x_px,shift_y_px,roll_rad,shift_error_px";

std::vector<std::string> sample_csv_lines(const std::vector<Sample>& samples);

}  // namespace pathvane

#pragma once
// What the operator entered on the start screen for this run. The start screen writes it
// whenever one of its controls changes; the other screens and the cycle read it.
#include <array>
#include <string>

namespace pathvane {

struct PassDetails {
  std::string skier_name, tournament, location, date, boat, driver;
  std::string video_file;        // text of the File Name field
  std::string line_length_text;  // caption of the selected line-length option, e.g. "11.25"
  bool towards_camera = true;    // "Coming toward Camera" selected
  bool all_frames = false;       // "Full  Path Every Frame" selected
  bool record_path = true;       // "Full Record Path" selected
  bool short_record = false;     // "Short Record Path" selected
  int frame_interval = 1;        // 1, 2, 3 or 6
  double effective_line_length = 12.5;  // metres: the rope reach that times the buoy windows
  bool operator==(const PassDetails&) const = default;
};

// Caption and effective line length (metres) of each line-length option, Option1..Option10.
struct LineLengthOption {
  const char* caption;
  double effective_length;
};
inline constexpr std::array<LineLengthOption, 10> kLineLengthOptions{{
    {"18.25", 18.25}, {"16.00", 16.0},  {"14.25", 14.25}, {"13.00", 13.0},  {"12.00", 12.75},
    {"11.25", 12.5},  {"10.75", 12.25}, {"10.25", 12.0},  {"9.75", 11.75},  {"9.25", 11.65},
}};

}  // namespace pathvane

#pragma once
// What the operator entered on the start screen for this run, as later screens read it.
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
};

}  // namespace pathvane

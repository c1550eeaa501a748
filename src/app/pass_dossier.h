#pragma once
// The printed record of a pass: an A4 PDF, written with Qt's PDF writer, for the people
// who ratify a record and were not at the computer.
//
//   page 1     the verdict, the run's details, the video (name, folder, size, frames,
//              frame rate, SHA-256), the measurement (setup file, frames selected, plan,
//              samples, when it ended, the pass file), then the report with its warnings,
//              uncertainty lines and verdict, running on to the next page when long
//   then       the path graph beside the table of the buoys' figures
//   then       the setup picture with the gate circles and the boat-guide crosses placed
//              through the calibration, and the gate points
//   then       for each buoy the first frame measured at it, with the measurement line
//              and the guide line drawn, and the place where they cross magnified; two to
//              a page
//
// Every page carries the pass in a line at its top, and the program's version, the time
// of printing and "Page n of N" at its foot. A pass whose measurement is incomplete says
// so under the title.
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/pass_record.h"
#include "core/text_file.h"

namespace pathvane {

struct DossierFacts {
  std::string pass_file;  // where the pass file is kept ("" when it has none)
  std::string note;       // a warning printed under the title ("" when none)
  LocalTime printed;      // when the record is printed
  std::string program_version;
};

// The PDF's bytes.
std::string pass_pdf(const PassRecord& record, const DossierFacts& facts);

// Writes the PDF through a temporary file and a rename, so a failed write leaves any
// earlier file as it was.
FileResult write_pass_pdf(const std::filesystem::path& file, const PassRecord& record,
                          const DossierFacts& facts);

}  // namespace pathvane

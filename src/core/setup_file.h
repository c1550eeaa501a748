#pragma once
// The setup data file (".ipt"): one calibration set-up as 19 lines of text, each ending in
// CR LF.
//
//   line 1      "Initialization Points for file: " and the full file name it was saved as
//   line 2      the description line
//   lines 3-6   points 1..4 (1 upper right, 2 lower right, 3 upper left, 4 lower left):
//               screen x, screen y (twips), survey x, survey y (metres), as number fields
//               joined by a single "," (" 5400 , 3000 , 0 , 259 ")
//   lines 7-14  coefficients c1..c8
//   lines 15-16 jump point x and y (metres)
//   lines 17-19 10, 2 and the grid number the file was saved from
//   line 20     (optional) the lens as checked on the set-up frame: "Lens: none" when the
//               check found nothing worth correcting, or "Lens: " and six number fields
//               k, its standard error, the picture's centre x and y and its normalised
//               unit across and down (twips): the division model the marks are seen
//               through. A file of 19 lines is one whose lens was not checked.
//
// Every number is a number field (app/number_text.h).
//
// Reading. Line 1 must be present and is otherwise ignored. Line 2 is taken whole as the
// description (blanks at both ends dropped), so a comma in it shifts nothing. Lines 3 to 6
// must each hold four fields separated by commas, lines 7 to 19 one field each; lines
// after the 20th are ignored, and a 20th line that is not a lens line as written reads as
// a lens not checked (a reader that knows 19 lines only ignores it all the same). Blanks around a number are ignored; a field must be a whole
// number in decimal or exponent form (leading sign and leading point allowed: "-.5",
// " 1.5E+20 "). A file that ends before line 19, or that holds anything else where a
// number belongs (text, an empty field, "-", ".", a value too large for a double such as
// "1e400", "nan", a fifth value on a point line), is refused as a whole with one message
// that names the line; nothing of it is returned. A value too small for a double reads as
// 0.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/projective.h"
#include "core/text_file.h"

namespace pathvane {

inline constexpr std::string_view kSetupFileFirstLine = "Initialization Points for file: ";
inline constexpr int kSetupFileLines = 19;

// The lens of the camera as the set-up's check left it.
struct SetupLens {
  enum class State { NotChecked, NoCorrection, Corrected };
  State state = State::NotChecked;
  double k = 0, k_error = 0;  // the division model and its standard error (Corrected)
  // The picture frame the model is about, twips: its centre and normalised unit.
  double centre_x = 0, centre_y = 0, unit_x = 1, unit_y = 1;
  bool operator==(const SetupLens&) const = default;
};

inline constexpr std::string_view kSetupLensPrefix = "Lens: ";

struct SetupFile {
  std::string file_name;    // line 1 after its fixed text (written; ignored when read)
  std::string description;  // line 2
  std::array<CalibrationPoint, 5> points{};  // 1..4; index 0 unused
  Coefficients coefficients;                 // c1..c8
  double jump_x = 0;
  double jump_y = 0;
  std::array<double, 3> last_values{10, 2, 1};  // 10, 2, grid number
  SetupLens lens;                               // line 20
  bool operator==(const SetupFile&) const = default;
};

// The exact text of the file, CR LF after every line. A line break inside the file name
// or the description is written as a blank, so the file always has 19 lines, and a 20th
// when the lens was checked.
std::string format_setup_file(const SetupFile& setup);

struct SetupFileRead {
  std::optional<SetupFile> setup;  // nothing when the file is refused
  std::string error;               // why it was refused, naming the line
};

// Reads the text of a setup file (CR LF or LF line ends). The returned file_name is empty:
// line 1 carries no value the program uses.
SetupFileRead parse_setup_file(std::string_view text);

// Reads the file; file_name of the result is the file's path as given. The error names
// the file as well as the line.
SetupFileRead read_setup_file(const std::filesystem::path& file);

// The largest distance, in twips, at which a file's coefficients may put a point's survey
// position from the point's screen position: half a pixel.
inline constexpr double kPointTolerance = 7.5;

// Whether the file's coefficients are the mapping of its own four points: each survey
// position, mapped to the screen, must lie within half a pixel of the point's screen
// position. Nothing when they fit; otherwise a sentence naming the first point that does
// not (a file with all coefficients 0 maps nothing and fits no point).
std::optional<std::string> coefficients_mismatch(const SetupFile& setup);

// Writes the set-up under file (line 1 names file's path as given), through a temporary
// file and a rename, so a failed write leaves any earlier file as it was. A value that is
// not finite is refused before anything is written.
FileResult write_setup_file(const std::filesystem::path& file, SetupFile setup);

}  // namespace pathvane

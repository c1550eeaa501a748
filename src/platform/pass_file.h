#pragma once
// The pass file (".pvpass"): one pass record (core/pass_record.h) as a JSON object in
// UTF-8, written through Qt's JSON classes. Its fields, in the order Qt writes them
// (alphabetical):
//
//   details    the start screen: skier_name, tournament, location, date, boat, driver,
//              video_file, line_length ("11.25"), direction ("toward camera" or "away
//              from camera"), method ("full record path", "short record path" or "full
//              path every frame"), frame_interval (1, 2, 3 or 6)
//   digest     SHA-256 (hex) of the file's object without this field, written compactly
//              by Qt (keys in order, no blanks): a file changed by hand no longer matches
//   format     1; a file of a higher format was written by a newer program
//   frames     setup, start, end (whole frames, or null when not selected), selected
//   measured   when the measurement ended ("2026-03-07T09:05:00"); null while incomplete
//   pictures   setup: {frame, jpeg} or null; buoys: [{buoy, sample, frame, jpeg}] in buoy
//              order, one for each buoy measured; jpeg is the picture's JPEG file in base64
//   plan       pass_frames, samples: [{sample, frame, distance_m}]
//   program    name "Video Slalom Pathvane" and version
//   results    null while incomplete; then report (the results screen's text), verdict,
//              buoys: [{buoy, samples, deviation_m, cumulative_m, uncertainty_m,
//              buoy_warning, cumulative_warning}] (null where there is no figure)
//   samples    [{sample, frame, distance_m, line_x_twips, guide_y_twips, course_x_m,
//              course_y_m, deviation_exact_m, deviation_m, buoy}] in the order recorded
//   saved      when the file was written
//   setup      the set-up: complete, grid, grid1_set, cross_size_twips, front_ratio,
//              back_ratio, in_use {points, coefficients, jump}, grids [grid 1, grid 2]
//              each {file, description, points, coefficients, jump, last_values}; points
//              {upper_right, lower_right, upper_left, lower_left} each {screen_x_twips,
//              screen_y_twips, survey_x_m, survey_y_m}; coefficients c1..c8; jump {x_m,
//              y_m}. grids[0].file is the setup file the set-up came from.
//   skipped_frames  planned frames that could not be shown, in plan order
//   video      file, size_bytes, frame_count, frame_rate, sha256 ("" while not known)
//
// Reading is strict: every field must be there with its kind of value and nothing else,
// numbers finite and within their ranges, texts valid Unicode, pictures in canonical
// base64. Anything else is refused with one sentence naming what is wrong, and nothing of
// the file is returned.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/pass_record.h"
#include "core/text_file.h"

namespace pathvane {

inline constexpr const char* kPassProgramName = "Video Slalom Pathvane";

// Files larger than this are not pass files. A pass holds at most 700 samples and 700
// planned frames (some 300 kB of text), the report, and seven pictures (the setup frame
// and one frame a buoy) as JPEG in base64: at most about a megabyte each for a full HD
// frame. A real pass is about 0.4 MB.
inline constexpr std::uintmax_t kLargestPassFile = 16u * 1024u * 1024u;

struct PassFileText {
  std::optional<std::string> text;  // the file's bytes; nothing when refused
  std::string error;                // why the record cannot be written
};

// The file's bytes for the record. A value that JSON cannot hold (a number that is not
// finite) is refused, naming the field.
PassFileText format_pass_file(const PassRecord& record);

struct PassFileRead {
  std::optional<PassRecord> record;  // nothing when refused
  std::string error;                 // what is wrong, without the file's name
};

// Reads the bytes of a pass file.
PassFileRead parse_pass_file(std::string_view bytes);

// Reads a pass file; the error then reads "The pass file "name" cannot be opened: ...".
PassFileRead read_pass_file(const std::filesystem::path& file);

// Writes the record through a temporary file and a rename, so a failed write leaves the
// previous file as it was.
FileResult write_pass_file(const std::filesystem::path& file, const PassRecord& record);

// The same text with its digest worked out again for its contents, when it is a JSON
// object; otherwise the text as given. For tests and the fuzz target: it lets a changed
// file reach the checks behind the digest.
std::string seal_pass_text(std::string_view text);

// The digest of a JSON text's object without its "digest" field; "" when the text is not
// a JSON object.
std::string pass_digest(std::string_view text);

}  // namespace pathvane

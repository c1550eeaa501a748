/*
 * Builds the spreadsheet rows of a pass: the header line, then one comma-joined row per sample in
 * the given order, numbers in general form.
 */
#include "core/pass_csv.h"

#include "core/number_text.h"

namespace pathvane {
namespace {

std::string shift_columns(const std::optional<MeasuredShift>& shift) {
  // Three commas make the four shift columns empty.
  if (!shift) return ",,,";
  return general_form(shift->dx) + "," + general_form(shift->dy) + "," +
         general_form(shift->roll) + "," + general_form(shift->error);
}

}  // namespace

std::vector<std::string> sample_csv_lines(const std::vector<Sample>& samples) {
  std::vector<std::string> lines{kSampleCsvHeader};
  lines.reserve(samples.size() + 1);
  for (const Sample& s : samples) {
    // A buoy outside 1..kBuoyCount, such as 0, leaves the column empty.
    const std::string buoy = s.buoy >= 1 && s.buoy <= kBuoyCount ? std::to_string(s.buoy) : "";
    lines.push_back(std::to_string(s.frame) + "," + buoy + "," + general_form(s.course_x) + "," +
                    general_form(s.course_y) + "," + general_form(s.deviation) + "," +
                    shift_columns(s.camera_shift));
  }
  return lines;
}

}  // namespace pathvane

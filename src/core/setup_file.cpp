#include "core/setup_file.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/number_text.h"

namespace pathvane {
namespace {

// Flat index layout, shared with field_name: 0..15 are the points (four each), 16..23 are c1..c8,
// 24..25 are the jump point, 26..28 are the last three values.
constexpr int kNumberCount = 29;  // 16 point values, 8 coefficients, 2 jump values, 3 last

// A CR LF pair inside the text becomes two blanks, so the file name or description can never add a
// line to the file.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& ch : line) {
    if (ch == '\r' || ch == '\n') ch = ' ';
  }
  return line;
}

// Only space and tab count, so any other whitespace around a number makes the field fail the
// grammar in field_number.
bool is_blank(char ch) {
  return ch == ' ' || ch == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// True when the unsigned number text (checked already) is out of range because it is too
// small rather than too large: its decimal magnitude, the position of its first
// significant digit shifted by the exponent, is below zero.
bool underflows(std::string_view number) {
  // Example "0.0012e-400": the two zeros after the point give -2, and the exponent gives -2 - 400
  // < 0, so it is too small. "1e400" gives 1 + 400 > 0, so it is too large.
  long long magnitude = 0;  // digits before the point, or minus the zeros after it
  bool significant = false;
  bool after_point = false;
  std::size_t i = 0;
  for (; i < number.size() && number[i] != 'E' && number[i] != 'e'; ++i) {
    const char ch = number[i];
    if (ch == '.') {
      after_point = true;
    } else if (!significant && ch == '0') {
      if (after_point) --magnitude;
    } else {
      significant = true;
      if (!after_point) ++magnitude;
    }
  }
  // A number with no non-zero digit can only be zero, so it counts as too small.
  if (!significant) return true;
  long long exponent = 0;
  bool exponent_negative = false;
  for (; i < number.size(); ++i) {
    const char ch = number[i];
    if (ch == '-') exponent_negative = true;
    // Accumulation stops once the exponent reaches 100000, which keeps it far from overflowing a
    // long long while still settling the sign of the sum.
    if (is_digit(ch) && exponent < 100000) exponent = exponent * 10 + (ch - '0');
  }
  return magnitude + (exponent_negative ? -exponent : exponent) < 0;
}

// The value of a field that holds exactly one number (blanks around it allowed): optional
// sign, digits with at most one decimal point (at least one digit), optional exponent.
// Nothing for anything else, and for a value too large for a double. A value too small
// for one reads as zero.
std::optional<double> field_number(std::string_view field) {
  // The grammar is checked here by hand before from_chars sees the text, so words such as "inf" or
  // "nan", inner blanks and a bare sign are refused.
  field = trimmed(field);
  std::size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  const std::size_t body = i;
  std::size_t digits = 0;
  while (i < field.size() && is_digit(field[i])) ++i, ++digits;
  if (i < field.size() && field[i] == '.') {
    ++i;
    while (i < field.size() && is_digit(field[i])) ++i, ++digits;
  }
  // The count covers digits on both sides of the point, so ".5" and "5." pass but "." and "-" do
  // not.
  if (digits == 0) return std::nullopt;
  if (i < field.size() && (field[i] == 'E' || field[i] == 'e')) {
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < field.size() && is_digit(field[i])) ++i, ++exponent_digits;
    // An exponent letter needs at least one digit, so "1e" and "1e+" are refused.
    if (exponent_digits == 0) return std::nullopt;
  }
  // Any trailing text, such as a second number after a blank, refuses the field.
  if (i != field.size()) return std::nullopt;

  // from_chars reads neither a sign of its own nor depends on the locale.
  double value = 0;
  // The sign was taken off above and is applied at the end, so only the unsigned text from body
  // onward is parsed.
  const char* first = field.data() + body;
  const char* last = field.data() + field.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (end != last) return std::nullopt;
  // On out of range, from_chars leaves value as it was. underflows tells a tiny value, read as 0,
  // from a huge one, which is refused.
  if (ec == std::errc::result_out_of_range) {
    if (!underflows(field.substr(body))) return std::nullopt;
    value = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// Example: index 9 gives "point 3 screen y" (9 / 4 + 1 = 3, 9 % 4 = 1); index 20 gives
// "coefficient c5". Any index from 28 up names the grid number.
std::string field_name(int index) {
  if (index < 16) {
    static const char* const kParts[] = {"screen x", "screen y", "survey x", "survey y"};
    return "point " + std::to_string(index / 4 + 1) + " " + kParts[index % 4];
  }
  if (index < 24) return "coefficient c" + std::to_string(index - 16 + 1);
  if (index == 24) return "jump point x";
  if (index == 25) return "jump point y";
  if (index == 26) return "the value 10";
  if (index == 27) return "the value 2";
  return "the grid number";
}

// Shows at most 40 characters of the trimmed field in messages, with control characters and DEL as
// '?' and "..." after a longer field.
std::string shown(std::string_view field) {
  field = trimmed(field);
  constexpr std::size_t kShown = 40;
  std::string text;
  for (std::size_t i = 0; i < field.size() && i < kShown; ++i) {
    const unsigned char ch = static_cast<unsigned char>(field[i]);
    text += (ch < 32 || ch == 127) ? '?' : static_cast<char>(ch);
  }
  if (field.size() > kShown) text += "...";
  return text;
}

// Line 20: the lens, or a lens not checked when the line is not one this program writes.
SetupLens lens_of_line(std::string_view line) {
  SetupLens lens;
  line = trimmed(line);
  // The prefix includes the blank after the colon, so "Lens:none" is not a lens line and reads as
  // not checked.
  if (line.substr(0, kSetupLensPrefix.size()) != kSetupLensPrefix) return lens;
  std::string_view rest = trimmed(line.substr(kSetupLensPrefix.size()));
  if (rest == "none") {
    lens.state = SetupLens::State::NoCorrection;
    return lens;
  }
  std::vector<double> values;
  // When no comma is left, substr(0, npos) takes the rest as the last value and the loop ends. One
  // bad value drops the whole line to a lens not checked.
  for (std::size_t comma = rest.find(','); ; comma = rest.find(',')) {
    const std::optional<double> value = field_number(rest.substr(0, comma));
    if (!value) return SetupLens{};
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // The negated comparisons also refuse a NaN, though field_number already returns only finite
  // values.
  if (values.size() != 6 || !(values[1] >= 0) || !(values[4] > 0) || !(values[5] > 0)) {
    return SetupLens{};
  }
  lens.state = SetupLens::State::Corrected;
  lens.k = values[0];
  lens.k_error = values[1];
  lens.centre_x = values[2];
  lens.centre_y = values[3];
  lens.unit_x = values[4];
  lens.unit_y = values[5];
  return lens;
}

SetupFileRead refused(std::string error) {
  SetupFileRead result;
  result.error = std::move(error);
  return result;
}

}  // namespace

// A lens NotChecked writes no 20th line.
std::string format_setup_file(const SetupFile& setup) {
  std::string text;
  auto line = [&text](std::string_view content) {
    text += content;
    text += "\r\n";
  };
  line(std::string(kSetupFileFirstLine) + one_line(setup.file_name));
  line(one_line(setup.description));
  for (int k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = setup.points[static_cast<std::size_t>(k)];
    line(number_field(p.screen_x) + "," + number_field(p.screen_y) + "," +
         number_field(p.survey_x) + "," + number_field(p.survey_y));
  }
  for (int i = 1; i <= 8; ++i) line(number_field(setup.coefficients[i]));
  line(number_field(setup.jump_x));
  line(number_field(setup.jump_y));
  for (double value : setup.last_values) line(number_field(value));
  const SetupLens& lens = setup.lens;
  if (lens.state == SetupLens::State::NoCorrection) line(std::string(kSetupLensPrefix) + "none");
  if (lens.state == SetupLens::State::Corrected) {
    std::string fields;
    for (double v : {lens.k, lens.k_error, lens.centre_x, lens.centre_y, lens.unit_x, lens.unit_y})
      fields += (fields.empty() ? "" : ",") + number_field(v);
    line(std::string(kSetupLensPrefix) + fields);
  }
  return text;
}

SetupFileRead parse_setup_file(std::string_view text) {
  const std::vector<std::string> lines = split_lines(std::string(text));
  if (lines.empty()) return refused("The setup file is empty.");
  if (lines.size() < 2) {
    return refused("The setup file ends after line 1; line 2 should hold the description.");
  }

  SetupFile setup;
  setup.description = std::string(trimmed(lines[1]));

  std::array<double, kNumberCount> values{};
  int count = 0;
  for (int line = 3; line <= kSetupFileLines; ++line) {
    if (static_cast<int>(lines.size()) < line) {
      return refused("The setup file ends after line " + std::to_string(line - 1) + ", before " +
                     field_name(count) + "; a setup file has " + std::to_string(kSetupFileLines) +
                     " lines.");
    }
    const int expected = line <= 6 ? 4 : 1;
    std::vector<std::string_view> fields;
    std::string_view rest = lines[static_cast<std::size_t>(line - 1)];
    // Every comma splits, so a trailing comma adds an empty field and fails the count check. An
    // empty one-value line gives one empty field, which is reported as "no number".
    for (std::size_t comma = rest.find(','); comma != std::string_view::npos;
         comma = rest.find(',')) {
      fields.push_back(rest.substr(0, comma));
      rest.remove_prefix(comma + 1);
    }
    fields.push_back(rest);
    if (static_cast<int>(fields.size()) != expected) {
      return refused("Line " + std::to_string(line) + " of the setup file holds " +
                     std::to_string(fields.size()) + " values separated by commas where " +
                     (expected == 4 ? "the four values of point " + std::to_string(line - 2)
                                    : field_name(count)) +
                     " belong.");
    }
    for (std::string_view field : fields) {
      const std::optional<double> value = field_number(field);
      if (!value) {
        const std::string what = shown(field);
        return refused("Line " + std::to_string(line) + " of the setup file holds " +
                       (what.empty() ? std::string("no number") : "\"" + what + "\"") + " where " +
                       field_name(count) + " belongs.");
      }
      values[static_cast<std::size_t>(count++)] = *value;
    }
  }

  for (int k = 1; k <= 4; ++k) {
    CalibrationPoint& p = setup.points[static_cast<std::size_t>(k)];
    const std::size_t base = static_cast<std::size_t>(4 * (k - 1));
    p.screen_x = values[base];
    p.screen_y = values[base + 1];
    p.survey_x = values[base + 2];
    p.survey_y = values[base + 3];
  }
  // Indices 16..23 go to c1..c8, matching the flat layout above.
  for (int i = 1; i <= 8; ++i) setup.coefficients[i] = values[static_cast<std::size_t>(15 + i)];
  setup.jump_x = values[24];
  setup.jump_y = values[25];
  setup.last_values = {values[26], values[27], values[28]};
  if (lines.size() > static_cast<std::size_t>(kSetupFileLines)) {
    setup.lens = lens_of_line(lines[static_cast<std::size_t>(kSetupFileLines)]);
  }

  SetupFileRead result;
  result.setup = std::move(setup);
  return result;
}

SetupFileRead read_setup_file(const std::filesystem::path& file) {
  std::string text;
  std::string error;
  // Read errors and parse errors are both prefixed, but only the parse error names the file.
  // file_name is set only when the read succeeds.
  if (!read_text(file, text, &error)) {
    return refused("The setup file could not be read (" + error + ").");
  }
  SetupFileRead result = parse_setup_file(text);
  if (!result.setup) {
    result.error = "\"" + file.string() + "\": " + result.error;
    return result;
  }
  result.setup->file_name = file.string();
  return result;
}

std::optional<std::string> coefficients_mismatch(const SetupFile& setup) {
  // Index 0 is empty so point k's name is kPointNames[k].
  static const char* const kPointNames[5] = {"", "upper right", "lower right", "upper left",
                                             "lower left"};
  for (int k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = setup.points[static_cast<std::size_t>(k)];
    const std::string point = "point " + std::to_string(k) + " (" + kPointNames[k] + ")";
    const std::optional<MappedPoint> mapped =
        course_to_screen(setup.coefficients, p.survey_x, p.survey_y);
    if (!mapped) {
      return "The survey position of " + point + " has no place on the screen through them.";
    }
    const double distance = std::hypot(mapped->x - p.screen_x, mapped->y - p.screen_y);
    // Written as a negated comparison so that a NaN distance also counts as a mismatch.
    if (!(distance <= kPointTolerance)) {
      // Rounded up, so that a distance just over half a pixel does not read as 0.5.
      const double pixels = std::ceil(distance / 15 * 100) / 100;
      return "They put the survey position of " + point + " " +
             (pixels < 1e6 ? general_form(pixels) : "more than 1000000") +
             " pixels from the point; at most half a pixel is allowed.";
    }
  }
  return std::nullopt;
}

FileResult write_setup_file(const std::filesystem::path& file, SetupFile setup) {
  const auto finite = [](double v) { return std::isfinite(v); };
  bool all_finite = finite(setup.jump_x) && finite(setup.jump_y);
  for (int k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = setup.points[static_cast<std::size_t>(k)];
    all_finite = all_finite && finite(p.screen_x) && finite(p.screen_y) && finite(p.survey_x) &&
                 finite(p.survey_y);
  }
  for (int i = 1; i <= 8; ++i) all_finite = all_finite && finite(setup.coefficients[i]);
  for (double v : setup.last_values) all_finite = all_finite && finite(v);
  // The lens fields are checked even when the lens is not Corrected, so their defaults must stay
  // finite.
  for (double v : {setup.lens.k, setup.lens.k_error, setup.lens.centre_x, setup.lens.centre_y,
                   setup.lens.unit_x, setup.lens.unit_y})
    all_finite = all_finite && finite(v);
  if (!all_finite) {
    return {false, "The set-up holds a value that is not a number; \"" + file.string() +
                       "\" was not written."};
  }
  setup.file_name = file.string();
  return replace_text(file, format_setup_file(setup));
}

}  // namespace pathvane

/*
 * Builds the set-up log entry as plain lines: a time stamp header, the two description texts, the
 * grid number and a blank, then the corner lines, then a closing blank. Blank lines are a single
 * space rather than empty. Corners go upper left, lower left, upper right, lower right, which is
 * not the point numbering of the setup file.
 */
#include "core/setup_log.h"

#include "core/number_text.h"

namespace pathvane {
namespace {

// Caption, then x, two blanks, then y, with the box texts taken as typed.
std::string pair_line(const char* caption, const std::string& x, const std::string& y) {
  return std::string(caption) + x + "  " + y;
}

}  // namespace

std::vector<std::string> corner_lines(const SetupBoxTexts& b, ScreenUnitWord unit) {
  // Only the four screen captions depend on the unit; the survey and jump captions are the same
  // either way.
  const bool twips = unit == ScreenUnitWord::Twips;
  return {
      pair_line(twips ? "Upper Left X,Y Twips: " : "Upper Left X,Y Pixels: ", b.upper_left_x,
                b.upper_left_y),
      pair_line("Upper Left X,Y Survey: ", b.ul_survey_x, b.ul_survey_y),
      " ",
      pair_line(twips ? "Lower Left X,Y Twips: " : "Lower Left X,Y Pixels: ", b.lower_left_x,
                b.lower_left_y),
      pair_line("Lower Left X,Y Survey: ", b.ll_survey_x, b.ll_survey_y),
      " ",
      pair_line(twips ? "Upper Right X,Y Twips: " : "Upper Right X,Y Pixels: ", b.upper_right_x,
                b.upper_right_y),
      pair_line("Upper Right X,Y Survey: ", b.ur_survey_x, b.ur_survey_y),
      " ",
      pair_line(twips ? "Lower Right X,Y Twips: " : "Lower Right X,Y Pixels: ", b.lower_right_x,
                b.lower_right_y),
      pair_line("Lower Right X,Y Survey: ", b.lr_survey_x, b.lr_survey_y),
      " ",
      pair_line("Jump X,Y Survey: ", b.jump_x, b.jump_y),
  };
}

std::vector<std::string> setup_log_entry(const LocalTime& time, double grid_number,
                                         const SetupBoxTexts& boxes, ScreenUnitWord unit) {
  std::vector<std::string> lines{
      date_mm_dd_yyyy(time) + " " + time_hh_mm_ss(time) + " New Set-up now in place",
      boxes.description,
      boxes.description_2,
      "Grid Number: " + number_field(grid_number),
      " ",
  };
  // The range-for keeps the returned temporary alive for the loop, so moving its strings out is
  // allowed.
  for (std::string& line : corner_lines(boxes, unit)) lines.push_back(std::move(line));
  lines.push_back(" ");
  return lines;
}

}  // namespace pathvane

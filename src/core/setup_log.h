#pragma once
// The text of the set-up log entry ("results_file.txt") and the corner lines that the
// accuracy report repeats. Boxes are written as their texts, unchanged.
#include <string>
#include <vector>

#include "core/clock.h"

namespace pathvane {

// The texts of the setup screen's description and coordinate boxes.
struct SetupBoxTexts {
  std::string description, description_2;
  std::string upper_left_x, upper_left_y, ul_survey_x, ul_survey_y;
  std::string lower_left_x, lower_left_y, ll_survey_x, ll_survey_y;
  std::string upper_right_x, upper_right_y, ur_survey_x, ur_survey_y;
  std::string lower_right_x, lower_right_y, lr_survey_x, lr_survey_y;
  std::string jump_x, jump_y;
};

// The word naming the screen unit on the corner lines: Complete writes "Pixels", a
// loaded setup file "Twips".
enum class ScreenUnitWord { Pixels, Twips };

// The eleven lines from the upper left corner to the jump point, each corner's screen and
// survey line followed by a blank line; the last is the jump line (no blank after it).
std::vector<std::string> corner_lines(const SetupBoxTexts& boxes, ScreenUnitWord unit);

// The 19 lines of one set-up log entry.
std::vector<std::string> setup_log_entry(const LocalTime& time, double grid_number,
                                         const SetupBoxTexts& boxes, ScreenUnitWord unit);

}  // namespace pathvane

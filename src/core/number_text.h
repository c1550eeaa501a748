#pragma once
// Numbers as text, the way every screen and file of the program writes and reads them.
//
// Reading: a number is read from the leading numeric part of a text. Leading blanks
// are skipped, an optional sign, digits with at most one decimal point and an optional
// exponent ("E" or "e", optional sign, digits) follow. Reading stops at the first
// character that cannot continue the number. An empty or non-numeric text reads as 0.
//
// Writing, three forms:
//  - general form: the value with at most 15 significant digits, trailing zeros dropped,
//    "-" for negatives, a leading 0 before the point ("0.034"), exponent form "1E-05" or
//    "1.5E+20" when the decimal exponent is below -4 or at least 15.
//  - number text: a blank for a value that is not negative or "-" for a negative one,
//    then the same digits without the 0 before the decimal point (" .5", "-.25",
//    " 4560"). This is the text written into coordinate boxes.
//  - number field: the number text followed by one blank, as numbers stand in files.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pathvane {

// The value of the leading number of text, or nothing when the text does not start with
// a number (after blanks) or the number is not finite (for example "1e400").
std::optional<double> leading_number(std::string_view text);

// The value of text when the whole text is one number (blanks around it allowed), or
// nothing: "2.5", " -.5e1 " are numbers; "2,5", "12.5abc", "", "abc" are not.
std::optional<double> whole_number(std::string_view text);

// The value of the leading number of text; 0 when there is none or it is not finite.
double number_value(std::string_view text);

std::string general_form(double value);
std::string number_text(double value);
std::string number_field(double value);

// Lays values out in 14-column print zones: each item starts at the first zone boundary
// (column 1, 15, 29, ...) at or after the end of the previous item.
std::string print_zones(const std::vector<std::string>& items);

// Rounds to the nearest whole number, halves to the even neighbour.
double round_half_even(double value);

// Int() of the program's formulas: the largest whole number not greater than value.
double int_floor(double value);

}  // namespace pathvane

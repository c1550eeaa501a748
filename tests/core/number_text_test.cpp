/*
 * Tests the number reading and writing functions. number_value reads the number at the start of a
 * text and yields 0 when none can be read, while leading_number returns no value in that case.
 * general_form, number_text and number_field write a double in three related forms, and
 * print_zones lays items out in 14-column zones. It also checks the two rounding helpers, and that
 * a decimal-comma C locale changes neither reading nor writing.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace pathvane {
namespace {

// Pairs an input text with the value number_value is expected to return for it.
struct ReadCase {
  const char* text;
  double value;
};

TEST(NumberText, ReadsTheLeadingNumber) {
  // Text that starts with no number, such as "", "abc", "-" or ".", reads as 0, and so do "nan"
  // and the overflowing "1e400". Reading stops at the first character that cannot extend the
  // number, so "12 34" gives 12. An exponent mark with no digits after it, as in "1E" or "1e+", is
  // dropped and gives 1.
  const ReadCase cases[] = {
      {"", 0},          {"   ", 0},        {"abc", 0},       {"12.5abc", 12.5},
      {"  42", 42},     {"-7", -7},        {"+3.5", 3.5},    {" .5", 0.5},
      {"-.25 ", -0.25}, {"1E3", 1000},     {"2.5e-2", 0.025}, {"1E+02x", 100},
      {"1E", 1},        {"1e+", 1},        {"-", 0},         {".", 0},
      {"nan", 0},       {"1e400", 0},      {"12 34", 12},    {"\t9", 9},
      {"5400 ,", 5400}, {"007", 7},        {"3.", 3},        {"-0", 0},
  };
  for (const ReadCase& c : cases) {
    // The quoted text in the failure message names the input that failed.
    EXPECT_DOUBLE_EQ(number_value(c.text), c.value) << '"' << c.text << '"';
  }
}

// leading_number tells "no number" apart from a read zero: "", "x1", "-" and "1e400" give no
// value, while " 0 " gives 0.
TEST(NumberText, LeadingNumberTellsWhenThereIsNone) {
  EXPECT_FALSE(leading_number("").has_value());
  EXPECT_FALSE(leading_number("x1").has_value());
  EXPECT_FALSE(leading_number("1e400").has_value());
  EXPECT_FALSE(leading_number("-").has_value());
  ASSERT_TRUE(leading_number(" 0 ").has_value());
  EXPECT_EQ(*leading_number(" 0 "), 0.0);
}

// Holds the expected general_form and number_text of a value; number_field is expected to be
// number_text with one trailing space.
struct WriteCase {
  double value;
  const char* general;
  const char* text;
};

TEST(NumberText, WritesTheThreeForms) {
  // general_form keeps at most 15 significant digits, so 1/3 gives 0.333333333333333 and 0.1 + 0.2
  // gives 0.3. It switches to E notation, with a signed exponent of at least two digits, from 1e15
  // up and below 0.0001: 123456789012345 stays plain and 0.00001 gives 1E-05. number_text drops
  // the zero before the point and puts a space where a minus sign would go. -0.0 is written as
  // "0".
  const WriteCase cases[] = {
      {0, "0", " 0"},
      {1, "1", " 1"},
      {-1, "-1", "-1"},
      {4560, "4560", " 4560"},
      {0.5, "0.5", " .5"},
      {-0.5, "-0.5", "-.5"},
      {0.034, "0.034", " .034"},
      {-0.012, "-0.012", "-.012"},
      {12.5, "12.5", " 12.5"},
      {0.1 + 0.2, "0.3", " .3"},
      {1.0 / 3.0, "0.333333333333333", " .333333333333333"},
      {2.0 / 3.0, "0.666666666666667", " .666666666666667"},
      {123456789012345.0, "123456789012345", " 123456789012345"},
      {1e15, "1E+15", " 1E+15"},
      {-2.5e20, "-2.5E+20", "-2.5E+20"},
      {0.0001, "0.0001", " .0001"},
      {0.00001, "1E-05", " 1E-05"},
      {-1.5e-7, "-1.5E-07", "-1.5E-07"},
      {1e-100, "1E-100", " 1E-100"},
      {-777, "-777", "-777"},
      {37.171, "37.171", " 37.171"},
      {-0.0, "0", " 0"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(general_form(c.value), c.general) << c.value;
    EXPECT_EQ(number_text(c.value), c.text) << c.value;
    EXPECT_EQ(number_field(c.value), std::string(c.text) + " ") << c.value;
  }
}

TEST(NumberText, NumberFieldsReadBackToTheSameValue) {
  const double values[] = {13.75, -0.0025, -0.001875, 0, -0.0015, -777, 0.1295, 1.0 / 7,
                           -123.456e-9, 9.87654321012345e17};
  for (double v : values) {
    const double back = number_value(number_field(v));
    // The tolerance is relative, so for v = 0 it is 0 and zero must read back exactly.
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << number_field(v);
  }
}

// Each item after the first starts at the next multiple of 14 at or past the end of the one
// before. For example, " 1 " ends at column 3, so 11 spaces reach 14; " 1068 " then ends at 20, so
// 8 spaces reach 28.
TEST(NumberText, PrintZonesStartEveryFourteenColumns) {
  EXPECT_EQ(print_zones({"a"}), "a");
  EXPECT_EQ(print_zones({" 1 ", " 1068 ", " 37.171 "}),
            " 1 " + std::string(11, ' ') + " 1068 " + std::string(8, ' ') + " 37.171 ");
  EXPECT_EQ(print_zones({"ezAVI x,y,w,h"}), "ezAVI x,y,w,h");
  // An item longer than a zone pushes the next one to the following zone.
  EXPECT_EQ(print_zones({"123456789012345", "x"}), "123456789012345             x");
  // An item that fills its zone exactly: the next starts right at the next zone.
  EXPECT_EQ(print_zones({"12345678901234", "x"}), "12345678901234x");
  EXPECT_EQ(print_zones({}), "");
}

TEST(NumberText, Rounding) {
  // round_half_even sends ties to the even neighbour, 2.5 to 2 and 3.5 to 4, and -2.5 to -2.
  // int_floor rounds toward minus infinity, so -0.5 gives -1 and not 0.
  EXPECT_EQ(round_half_even(2.5), 2);
  EXPECT_EQ(round_half_even(3.5), 4);
  EXPECT_EQ(round_half_even(-2.5), -2);
  EXPECT_EQ(round_half_even(2.4), 2);
  EXPECT_EQ(int_floor(-0.5), -1);
  EXPECT_EQ(int_floor(7.99), 7);
}

}  // namespace
}  // namespace pathvane

namespace pathvane {
namespace {

// Qt sets the process locale from the environment; a decimal comma there must not change
// how numbers are read or written.
TEST(NumberText, DecimalCommaLocaleChangesNothing) {
  // The name is copied at once because the next setlocale call may overwrite the text it points
  // to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
  const char* chosen = nullptr;
  // The first of these locale names that the system accepts is used.
  for (const char* name : comma_locales) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  // A machine with none of these locales installed skips the test instead of failing it.
  if (chosen == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
  EXPECT_DOUBLE_EQ(number_value("12.5abc"), 12.5);
  EXPECT_EQ(number_text(-0.25), "-.25");
  EXPECT_EQ(general_form(1.5e-7), "1.5E-07");
  // The old locale is put back so that later tests run under it; the EXPECT checks above do not
  // stop the test early.
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(NumberText, ExtremeExponents) {
  // An underflowing exponent reads as 0, while an overflowing one of either sign gives no leading
  // number.
  EXPECT_EQ(number_value("1e-400"), 0.0);
  EXPECT_FALSE(leading_number("-1e400").has_value());
  EXPECT_DOUBLE_EQ(number_value("+1.5E+3"), 1500);
}

}  // namespace
}  // namespace pathvane

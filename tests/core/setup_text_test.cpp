/*
 * Tests the set-up log entry text and the view-ratio check. sample_boxes fills every box with
 * distinct text, and the two SetupLog tests compare setup_log_entry's nineteen lines with exact
 * expected text: once with Pixels and grid 1, once with Twips and grid 2. ViewRatioTable runs
 * check_view_ratios over a table of RatioCase rows. Each row checks both ratios within 1e-9, and
 * either the exact warning text or that there is no warning.
 */
#include <gtest/gtest.h>

#include "core/setup_log.h"
#include "core/view_ratios.h"

namespace pathvane {
namespace {

// The texts keep leading spaces and hold non-numbers such as "input" and "jump x", so the expected
// entry shows that box text is copied unchanged, neither trimmed nor parsed.
SetupBoxTexts sample_boxes() {
  SetupBoxTexts b;
  b.description = "C:\\sets\\lake.ipt";
  b.description_2 = "north end, 10 am";
  b.upper_left_x = " 4560";
  b.upper_left_y = " 3015";
  b.ul_survey_x = "0";
  b.ul_survey_y = "259";
  b.lower_left_x = " 1005";
  b.lower_left_y = " 6000";
  b.ll_survey_x = "0";
  b.ll_survey_y = "0";
  b.upper_right_x = " 6000";
  b.upper_right_y = " 2010";
  b.ur_survey_x = "2.5";
  b.ur_survey_y = "259";
  b.lower_right_x = " 9000";
  b.lower_right_y = " 6000";
  b.lr_survey_x = "2.5";
  b.lr_survey_y = "input";
  b.jump_x = "jump x";
  b.jump_y = "-12.5";
  return b;
}

// Adds CRLF after every line, the last one included, so the expected text ends with "\r\n" and an
// empty vector gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(SetupLog, EntryIsNineteenExactLines) {
  const LocalTime t{2026, 3, 7, 9, 5, 0};
  const std::vector<std::string> entry =
      setup_log_entry(t, 1, sample_boxes(), ScreenUnitWord::Pixels);
  // Stops here on a wrong line count, so the long text comparison below runs only when the count
  // is right.
  ASSERT_EQ(entry.size(), 19u);
  EXPECT_EQ(joined(entry),
            "03-07-2026 09:05:00 New Set-up now in place\r\n"
            "C:\\sets\\lake.ipt\r\n"
            "north end, 10 am\r\n"
            "Grid Number:  1 \r\n"
            " \r\n"
            "Upper Left X,Y Pixels:  4560   3015\r\n"
            "Upper Left X,Y Survey: 0  259\r\n"
            " \r\n"
            "Lower Left X,Y Pixels:  1005   6000\r\n"
            "Lower Left X,Y Survey: 0  0\r\n"
            " \r\n"
            "Upper Right X,Y Pixels:  6000   2010\r\n"
            "Upper Right X,Y Survey: 2.5  259\r\n"
            " \r\n"
            "Lower Right X,Y Pixels:  9000   6000\r\n"
            "Lower Right X,Y Survey: 2.5  input\r\n"
            " \r\n"
            "Jump X,Y Survey: jump x  -12.5\r\n"
            " \r\n");
}

TEST(SetupLog, LoadedFileWritesTwipsAndGridTwo) {
  const LocalTime t{2026, 12, 31, 23, 59, 58};
  const std::vector<std::string> entry =
      setup_log_entry(t, 2, sample_boxes(), ScreenUnitWord::Twips);
  ASSERT_EQ(entry.size(), 19u);
  // The stamp is month-day-year with a 24-hour clock, so the last second but one of the year reads
  // 12-31-2026 23:59:58.
  EXPECT_EQ(entry[0], "12-31-2026 23:59:58 New Set-up now in place");
  EXPECT_EQ(entry[3], "Grid Number:  2 ");
  EXPECT_EQ(entry[5], "Upper Left X,Y Twips:  4560   3015");
  EXPECT_EQ(entry[8], "Lower Left X,Y Twips:  1005   6000");
  EXPECT_EQ(entry[11], "Upper Right X,Y Twips:  6000   2010");
  EXPECT_EQ(entry[14], "Lower Right X,Y Twips:  9000   6000");
  // The survey lines keep the word Survey whichever screen unit word is passed.
  EXPECT_EQ(entry[6], "Upper Left X,Y Survey: 0  259");
}

// One table row: the screen width text, the four box texts, the expected front and back ratios,
// and the expected warning.
struct RatioCase {
  const char* width_px;
  const char *ll, *lr, *ul, *ur;
  double front, back;
  const char* warning;  // nullptr: none
};

class ViewRatioTable : public ::testing::TestWithParam<RatioCase> {};

TEST_P(ViewRatioTable, RatiosAndWarning) {
  const RatioCase& c = GetParam();
  const ViewRatios r = check_view_ratios(c.width_px, c.ll, c.lr, c.ul, c.ur);
  EXPECT_NEAR(r.front_ratio, c.front, 1e-9);
  EXPECT_NEAR(r.back_ratio, c.back, 1e-9);
  // Both branches test whether a warning is present, so an unexpected warning fails the test just
  // as a missing one does.
  if (c.warning) {
    ASSERT_TRUE(r.warning.has_value());
    EXPECT_EQ(*r.warning, c.warning);
  } else {
    EXPECT_FALSE(r.warning.has_value());
  }
}

// A screen 1000 pixels wide is 15000 twips; 1 % of it is 150 twips.
INSTANTIATE_TEST_SUITE_P(
    SetupScreen, ViewRatioTable,
    ::testing::Values(RatioCase{"1000", " 1000", " 9000", " 5000", " 7385", 53.333333333333333,
                                15.9, "Warning - back ratio is 15% where 16% minimum is required"},
                      RatioCase{"1000", " 1000", " 9000", " 5000", " 7505", 53.333333333333333,
                                16.7, nullptr},
                      // Exactly a sixth gives no warning; right and left may be either way round.
                      RatioCase{"1000", " 9000", " 1000", " 7500", " 5000", 53.333333333333333,
                                100.0 / 6, nullptr},
                      RatioCase{"1000", "auto", "auto", " 5000", " 6860", 0, 12.4,
                                "Warning - back ratio is 12% where 16% minimum is required"},
                      // No usable screen width: ratios of 0, and the warning says so.
                      RatioCase{"", " 1000", " 9000", " 5000", " 7505", 0, 0,
                                "Warning - back ratio is 0% where 16% minimum is required"}));

}  // namespace
}  // namespace pathvane

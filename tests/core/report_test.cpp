/*
 * Checks the text report that build_report writes for a pass. The report has a header from
 * PassDetails, one block per buoy with the mean deviation, the cumulative sum and any warnings,
 * and, when a PassUncertainty is given, precision lines and a verdict. The helpers build samples
 * and details, split the report on CR LF and pull out one buoy's block, so each expectation
 * compares whole lines. The parameterised cases fix the sign for each direction, the millimetre
 * rounding, the limits that warn and the handling of buoys without a usable sample. evaluate_buoys
 * is also checked directly for the same millimetre sums.
 */
#include "core/report.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "core/uncertainty.h"

namespace pathvane {
namespace {

// One sample to add: its buoy number and its deviation in metres, with no position along the
// course.
struct Sample {
  int buoy;
  double deviation;
};

// Each add must succeed, so a rejected sample fails the test at once; every sample is placed at
// position 0.0.
BuoySamples samples_of(std::initializer_list<Sample> list) {
  BuoySamples samples;
  for (const Sample& s : list) EXPECT_TRUE(samples.add(s.buoy, s.deviation, 0.0));
  return samples;
}

// Fixed header values for every test; only the direction is a parameter, and tests change the line
// length or all_frames afterwards.
PassDetails details(bool towards) {
  PassDetails d;
  d.skier_name = "A. Skier";
  d.tournament = "Spring Open";
  d.location = "Lake Bled";
  d.date = "3/7/2026";
  d.driver = "D. River";
  d.video_file = "C:\\passes\\pass 1.avi";
  d.line_length_text = "11.25";
  d.towards_camera = towards;
  return d;
}

// The report's lines; fails the test when a line break is not CR LF.
std::vector<std::string> lines_of(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < report.size()) {
    // Every line, the last one too, must end in CR LF; any text after the last CR LF fails the
    // test and is dropped.
    const std::size_t end = report.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "last line without CR LF";
    if (end == std::string::npos) break;
    const std::string line = report.substr(start, end - start);
    // A lone CR or LF inside a line means the line breaks are mixed.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in: " << line;
    lines.push_back(line);
    // Steps over both characters of CR LF. A report ending in an empty line therefore yields a
    // final empty string, which the record check expects.
    start = end + 2;
  }
  return lines;
}

// The lines of buoy b's block: deviation, cumulative, any warnings (up to the empty line).
std::vector<std::string> buoy_block(const std::string& report, int buoy) {
  const std::vector<std::string> lines = lines_of(report);
  const std::string head = "Buoy " + std::to_string(buoy) + " Deviation: ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // rfind from position 0 can match only at the start, so this is a prefix test; the uncertainty
    // lines, which also begin with Buoy and the number, are not picked up.
    if (lines[i].rfind(head, 0) != 0) continue;
    std::vector<std::string> block;
    // The block runs to the first empty line, or to the end of the report if no empty line follows
    // it.
    for (std::size_t j = i; j < lines.size() && !lines[j].empty(); ++j) block.push_back(lines[j]);
    return block;
  }
  // Reached when no line starts with the head, for example in a full path report.
  ADD_FAILURE() << "no block for buoy " << buoy;
  return {};
}

// The buoy limit is always 20 cm, while the cumulative limit depends on the buoy: the cases use 20
// cm at buoy 1, 35 cm at buoy 3 and 49 cm at buoy 6.
const std::string kBuoyWarn = "WARNING! BUOY DEVIATION EXCEEDS MAXIMUM OF 20 cm";
std::string cum_warn(int cm) {
  return "WARNING! CUMULATIVE DEVIATION EXCEEDS MAXIMUM OF " + std::to_string(cm) + " cm";
}

struct BlockCase {
  const char* what;
  bool towards;
  std::vector<Sample> samples;
  int buoy;
  std::vector<std::string> expected;
};

// gtest uses this overload to print the parameter in failure messages, so a failing case shows its
// description instead of raw bytes.
void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.what;
}

class BuoyBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BuoyBlockTest, ShowsDeviationCumulativeAndWarnings) {
  const BlockCase& c = GetParam();
  BuoySamples samples;
  for (const Sample& s : c.samples) ASSERT_TRUE(samples.add(s.buoy, s.deviation, 0.0));
  // The measurement date is passed apart from the details' own date, and the report prints each on
  // its own line.
  const std::string report = build_report(details(c.towards), samples, "03-07-2026");
  EXPECT_EQ(buoy_block(report, c.buoy), c.expected) << c.what;
}

// Toward the camera even buoys are negated; going away, odd buoys are. Means round to whole
// millimetres with halves going towards plus: 12.5 mm gives 13 and -12.5 mm gives -12, while
// 0.0004 m negated becomes -0 mm and prints as 0. A buoy warns only above 200 mm towards it. Sums
// are taken in millimetres, so 95 + 139 + 116 = 350 does not pass the 35 cm limit, although the
// double sum lies above it. A missing buoy shows the sum so far and no warning of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuoyBlockTest,
    ::testing::Values(
        BlockCase{"toward the camera an even buoy is negated",
                  true,
                  {{2, 0.14}, {2, 0.16}},
                  2,
                  {"Buoy 2 Deviation: -0.15", "Buoy 2 Cumulative Deviation: -0.15"}},
        BlockCase{"toward the camera an odd buoy keeps its sign",
                  true,
                  {{1, 0.034}},
                  1,
                  {"Buoy 1 Deviation: 0.034", "Buoy 1 Cumulative Deviation: 0.034"}},
        BlockCase{"going away an odd buoy is negated and over both limits",
                  false,
                  {{1, -0.20}, {1, -0.22}},
                  1,
                  {"Buoy 1 Deviation: 0.21", "Buoy 1 Cumulative Deviation: 0.21", kBuoyWarn,
                   cum_warn(20)}},
        BlockCase{"going away an even buoy keeps its sign",
                  false,
                  {{2, -0.012}},
                  2,
                  {"Buoy 2 Deviation: -0.012", "Buoy 2 Cumulative Deviation: -0.012"}},
        BlockCase{"exactly 0.2 does not warn",
                  true,
                  {{1, 0.19}, {1, 0.21}},
                  1,
                  {"Buoy 1 Deviation: 0.2", "Buoy 1 Cumulative Deviation: 0.2"}},
        BlockCase{"0.201 warns",
                  true,
                  {{1, 0.201}},
                  1,
                  {"Buoy 1 Deviation: 0.201", "Buoy 1 Cumulative Deviation: 0.201", kBuoyWarn,
                   cum_warn(20)}},
        BlockCase{"cumulative 0.1 + 0.1 + 0.15 meets 0.35",
                  true,
                  {{1, 0.1}, {2, -0.1}, {3, 0.15}},
                  3,
                  {"Buoy 3 Deviation: 0.15", "Buoy 3 Cumulative Deviation: 0.35"}},
        BlockCase{"cumulative 0.095 + 0.139 + 0.116 meets 0.35 though its double sum is above",
                  true,
                  {{1, 0.095}, {2, -0.139}, {3, 0.116}},
                  3,
                  {"Buoy 3 Deviation: 0.116", "Buoy 3 Cumulative Deviation: 0.35"}},
        BlockCase{"cumulative 0.351 warns at buoy 3",
                  true,
                  {{1, 0.1}, {2, -0.1}, {3, 0.151}},
                  3,
                  {"Buoy 3 Deviation: 0.151", "Buoy 3 Cumulative Deviation: 0.351", cum_warn(35)}},
        BlockCase{"cumulative over 49 cm at buoy 6 only",
                  true,
                  {{1, 0.1}, {2, -0.1}, {3, 0.1}, {4, -0.1}, {5, 0.05}, {6, -0.041}},
                  6,
                  {"Buoy 6 Deviation: 0.041", "Buoy 6 Cumulative Deviation: 0.491", cum_warn(49)}},
        BlockCase{"a large deviation away from the buoy never warns",
                  true,
                  {{1, -0.35}},
                  1,
                  {"Buoy 1 Deviation: -0.35", "Buoy 1 Cumulative Deviation: -0.35"}},
        BlockCase{"mean rounds half up: 0.0305 and 0.0310 give 0.031",
                  true,
                  {{1, 0.0305}, {1, 0.0310}},
                  1,
                  {"Buoy 1 Deviation: 0.031", "Buoy 1 Cumulative Deviation: 0.031"}},
        BlockCase{"a decimal half rounds up though its double sum lies just below",
                  true,
                  {{1, 0.0}, {1, 0.0056}, {1, 0.0319}},
                  1,
                  {"Buoy 1 Deviation: 0.013", "Buoy 1 Cumulative Deviation: 0.013"}},
        BlockCase{"a negative half rounds towards plus: -0.0125 gives -0.012",
                  true,
                  {{1, -0.0125}},
                  1,
                  {"Buoy 1 Deviation: -0.012", "Buoy 1 Cumulative Deviation: -0.012"}},
        BlockCase{"a negated zero prints as 0",
                  true,
                  {{2, 0.0004}},
                  2,
                  {"Buoy 2 Deviation: 0", "Buoy 2 Cumulative Deviation: 0"}},
        BlockCase{"a buoy without samples shows no sample and the sum so far",
                  true,
                  {{1, 0.15}, {3, 0.1}},
                  2,
                  {"Buoy 2 Deviation: no sample", "Buoy 2 Cumulative Deviation: 0.15"}},
        BlockCase{"a missing buoy derives no warning from the sum before it",
                  true,
                  {{1, 0.25}},
                  2,
                  {"Buoy 2 Deviation: no sample", "Buoy 2 Cumulative Deviation: 0.25"}},
        BlockCase{"the buoy after a missing one adds to the sum so far",
                  true,
                  {{1, 0.15}, {3, 0.1}},
                  3,
                  {"Buoy 3 Deviation: 0.1", "Buoy 3 Cumulative Deviation: 0.25"}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) {
      // Cases are named by index because the descriptions contain spaces and signs, which gtest
      // does not allow in test names.
      return "case" + std::to_string(info.index);
    });

TEST(ReportTest, RecordCheckReportLineByLine) {
  // Going away, buoy 1's -0.21 becomes 0.21 and warns on both limits, and buoy 2's 0.05 keeps its
  // sign, making 0.26 with no warning. Buoys 3, 5 and 6 have no sample, so they show none and hold
  // the sum.
  PassDetails d = details(false);
  // A four-character caption, padded to five columns in the header line.
  d.line_length_text = "9.75";
  const BuoySamples samples = samples_of({{1, -0.21}, {2, 0.05}, {4, 0.0}});
  const std::vector<std::string> expected{
      "Slalom Pass Results",
      "Skier Name: A. Skier",
      "Tournament: Spring Open",
      "Location: Lake Bled",
      "Date: 3/7/2026",
      "Driver: D. River",
      "Date of Measurement: 03-07-2026",
      "Line Length:  9.75m",
      "Boat is going away from camera",
      "File used: ",
      "C:\\passes\\pass 1.avi",
      "",
      "Record Check Measurement",
      "+ is towards buoy, - is away",
      "",
      "Buoy 1 Deviation: 0.21",
      "Buoy 1 Cumulative Deviation: 0.21",
      "WARNING! BUOY DEVIATION EXCEEDS MAXIMUM OF 20 cm",
      "WARNING! CUMULATIVE DEVIATION EXCEEDS MAXIMUM OF 20 cm",
      "",
      "Buoy 2 Deviation: 0.05",
      "Buoy 2 Cumulative Deviation: 0.26",
      "",
      "Buoy 3 Deviation: no sample",
      "Buoy 3 Cumulative Deviation: 0.26",
      "",
      "Buoy 4 Deviation: 0",
      "Buoy 4 Cumulative Deviation: 0.26",
      "",
      "Buoy 5 Deviation: no sample",
      "Buoy 5 Cumulative Deviation: 0.26",
      "",
      "Buoy 6 Deviation: no sample",
      "Buoy 6 Cumulative Deviation: 0.26",
      "",
  };
  const std::string report = build_report(d, samples, "03-07-2026");
  EXPECT_EQ(lines_of(report), expected);
  // The last block ends in its own empty line, so the report closes with two CR LF in a row.
  EXPECT_EQ(report.substr(report.size() - 4), "\r\n\r\n");
}

TEST(ReportTest, FullPathReportEndsAfterItsHeading) {
  PassDetails d = details(true);
  // all_frames selects the full path report, which stops after its heading: 11 header lines, an
  // empty line and the heading make 13, with no buoy text at all.
  d.all_frames = true;
  const BuoySamples samples = samples_of({{1, 0.3}});
  const std::string report = build_report(d, samples, "12-31-2026");
  const std::vector<std::string> lines = lines_of(report);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[6], "Date of Measurement: 12-31-2026");
  EXPECT_EQ(lines[8], "Boat is coming toward the camera");
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[12], "Full Path Deviation Measurement");
  EXPECT_EQ(report.find("Buoy"), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

TEST(ReportTest, LineLengthCaptionsAreFiveColumnsWide) {
  const struct {
    const char* caption;
    const char* line;
  } cases[] = {
      {"18.25", "Line Length: 18.25m"}, {"16.00", "Line Length: 16.00m"},
      {"14.25", "Line Length: 14.25m"}, {"13.00", "Line Length: 13.00m"},
      {"12.00", "Line Length: 12.00m"}, {"11.25", "Line Length: 11.25m"},
      {"10.75", "Line Length: 10.75m"}, {"10.25", "Line Length: 10.25m"},
      {"9.75", "Line Length:  9.75m"},  {"9.25", "Line Length:  9.25m"},
  };
  for (const auto& c : cases) {
    PassDetails d = details(true);
    d.line_length_text = c.caption;
    EXPECT_EQ(lines_of(build_report(d, BuoySamples{}, "03-07-2026"))[7], c.line) << c.caption;
  }
}

TEST(ReportTest, EvaluationComparesWholeMillimetres) {
  // Buoy deviations 0.095, 0.139, 0.116: cum(3) is exactly 350 mm.
  const BuoySamples samples = samples_of({{1, 0.095}, {2, -0.139}, {3, 0.116}, {5, 0.2}});
  // evaluate_buoys gives one entry per buoy, indexed from 0 and already signed for the direction.
  // Toward the camera buoy 2's -0.139 counts as +139 mm, so buoy 3's sum is 95 + 139 + 116 = 350.
  const auto v = evaluate_buoys(samples, true);
  EXPECT_EQ(v[2].cumulative_mm, 350);
  EXPECT_FALSE(v[2].cumulative_warning);
  EXPECT_FALSE(v[3].has_sample);
  // Buoy 4 has no sample: the sum stays at 350 and carries no warning.
  EXPECT_EQ(v[3].cumulative_mm, 350);
  EXPECT_FALSE(v[3].cumulative_warning);
  // Buoy 5's 200 mm equals the buoy limit and does not warn, but the sum of 550 is over buoy 5's
  // cumulative limit.
  EXPECT_EQ(v[4].deviation_mm, 200);
  EXPECT_FALSE(v[4].buoy_warning);
  EXPECT_EQ(v[4].cumulative_mm, 550);
  EXPECT_TRUE(v[4].cumulative_warning);
  // Buoy 6 keeps the sum of 550, yet as a missing buoy it gets no cumulative warning.
  EXPECT_FALSE(v[5].has_sample);
  EXPECT_FALSE(v[5].cumulative_warning);
}

TEST(ReportTest, UnusableSamplesCountAsNoSample) {
  // NaN, infinity and 1e300 are all unusable and print as no sample. They add nothing to the sum,
  // so buoy 4's cumulative is its own 0.1, negated toward the camera.
  BuoySamples samples;
  samples.add(1, std::numeric_limits<double>::quiet_NaN(), 0);
  samples.add(2, std::numeric_limits<double>::infinity(), 0);
  samples.add(3, 1e300, 0);
  samples.add(4, 0.1, 0);
  const std::string report = build_report(details(true), samples, "03-07-2026");
  EXPECT_EQ(buoy_block(report, 1)[0], "Buoy 1 Deviation: no sample");
  EXPECT_EQ(buoy_block(report, 2)[0], "Buoy 2 Deviation: no sample");
  EXPECT_EQ(buoy_block(report, 3)[0], "Buoy 3 Deviation: no sample");
  EXPECT_EQ(buoy_block(report, 4), (std::vector<std::string>{"Buoy 4 Deviation: -0.1",
                                                             "Buoy 4 Cumulative Deviation: -0.1"}));
}

// The report with its precision: the report exactly as before, then one uncertainty line
// per buoy and the verdict, every line ending in CR LF.
TEST(ReportTest, PrecisionLinesFollowTheUnchangedReport) {
  // Buoys 3 and 5, at 0.25 and 0.26 m, are over the 20 cm buoy limit by more than 2 cm, and the
  // verdict is out of tolerance.
  const BuoySamples samples =
      samples_of({{1, 0.03}, {2, -0.02}, {3, 0.25}, {4, 0.15}, {5, 0.26}, {6, 0.05}});
  PassUncertainty u;
  for (std::size_t i = 0; i < kBuoyCount; ++i) {
    u.buoys[i].known = true;
    // Totals run from 0.0146 down to 0.0096. They print as 0.02 for buoys 1 to 5 and 0.01 for buoy
    // 6, so 0.0106 goes up to 0.02: the printed value is the total rounded up to whole
    // centimetres.
    u.buoys[i].total = 0.0146 - 0.001 * static_cast<double>(i);
    u.cumulative[i] = 0.03;
  }
  const PassDetails d = details(true);
  const std::string before = build_report(d, samples, "03-07-2026");
  const std::string report = build_report(d, samples, "03-07-2026", u);
  // The precision lines are only appended: the report built without uncertainty must be an exact
  // prefix.
  ASSERT_EQ(report.substr(0, before.size()), before);
  EXPECT_EQ(report.substr(before.size()),
            "Buoy 1 Uncertainty: +/- 0.02 m\r\n"
            "Buoy 2 Uncertainty: +/- 0.02 m\r\n"
            "Buoy 3 Uncertainty: +/- 0.02 m\r\n"
            "Buoy 4 Uncertainty: +/- 0.02 m\r\n"
            "Buoy 5 Uncertainty: +/- 0.02 m\r\n"
            "Buoy 6 Uncertainty: +/- 0.01 m\r\n"
            "VERDICT: PATH OUT OF TOLERANCE\r\n");
  // The buoy blocks are those of the report without precision, warnings included.
  EXPECT_EQ(buoy_block(report, 3),
            (std::vector<std::string>{"Buoy 3 Deviation: 0.25", "Buoy 3 Cumulative Deviation: 0.3",
                                      kBuoyWarn}));

  // Buoy 3 at 0.19 instead: within 2 cm of its limit, too close to call.
  const BuoySamples close =
      samples_of({{1, 0.03}, {2, -0.02}, {3, 0.19}, {4, 0.15}, {5, 0.06}, {6, 0.05}});
  const std::vector<std::string> lines = lines_of(build_report(d, close, "03-07-2026", u));
  // Only buoy 3 is named; buoy 5 at 0.06 m is well within its limit.
  EXPECT_EQ(lines.back(), "VERDICT: TOO CLOSE TO CALL AT THIS CAMERA'S RESOLUTION - see buoys 3");
}

TEST(ReportTest, FullPathReportHasNoPrecisionLines) {
  PassDetails d = details(true);
  d.all_frames = true;
  const BuoySamples samples = samples_of({{1, 0.3}});
  // For a full path report, passing an uncertainty changes nothing.
  EXPECT_EQ(build_report(d, samples, "12-31-2026", PassUncertainty{}),
            build_report(d, samples, "12-31-2026"));
}

TEST(ReportTest, ABuoyWithoutSampleSaysSoAndLeavesThePassOpen) {
  const BuoySamples samples = samples_of({{1, 0.03}, {2, -0.02}, {4, 0.05}, {5, 0.06}, {6, 0.05}});
  PassUncertainty u;
  // Index 2, which is buoy 3, gets neither a sample nor a known uncertainty.
  for (std::size_t i : {0u, 1u, 3u, 4u, 5u}) {
    u.buoys[i].known = true;
    u.buoys[i].total = 0.01;
  }
  // Cumulative uncertainties are set for buoys 1 and 2 only.
  u.cumulative[0] = u.cumulative[1] = 0.01;
  const std::vector<std::string> lines =
      lines_of(build_report(details(true), samples, "03-07-2026", u));
  ASSERT_GE(lines.size(), 7u);
  // The last seven lines are the six uncertainty lines and the verdict.
  const std::vector<std::string> tail(lines.end() - 7, lines.end());
  // The verdict names buoy 3 and also buoys 4 to 6, whose cumulative uncertainty is unset, and
  // calls the pass too close to call.
  EXPECT_EQ(tail,
            (std::vector<std::string>{
                "Buoy 1 Uncertainty: +/- 0.01 m", "Buoy 2 Uncertainty: +/- 0.01 m",
                "Buoy 3 Uncertainty: no sample", "Buoy 4 Uncertainty: +/- 0.01 m",
                "Buoy 5 Uncertainty: +/- 0.01 m", "Buoy 6 Uncertainty: +/- 0.01 m",
                "VERDICT: TOO CLOSE TO CALL AT THIS CAMERA'S RESOLUTION - see buoys 3, 4, 5, 6"}));
}

}  // namespace
}  // namespace pathvane

/*
 * Tests the .ipt set-up text. format_setup_file writes 19 CRLF lines: a title naming the file, a
 * description, four calibration points, coefficients c1 to c8, jump x and y, and three last
 * values, with an optional twentieth lens line. parse_setup_file turns text back into a
 * SetupFileRead that holds either a set-up or an error naming the line and the value it failed on.
 * Helpers flatten a set-up into 29 doubles in file order and back, so round trips compare value by
 * value. Other tests cover hand-written files, other line ends, out-of-range and malformed
 * numbers, cut-short files, binary input, real files on disk and the lens line.
 */
#include "core/setup_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/picture_correction.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

// A set-up as the setup screen holds it after Complete on a camera behind the near gate.
SetupFile tower_setup() {
  SetupFile s;
  s.file_name = "/home/official/SlalomOK.ipt";
  s.description = "End tower, default camera";
  s.points[1] = {6150, 2400, 2.5, 0};
  s.points[2] = {9450, 7600, 2.5, -259};
  s.points[3] = {5850, 2400, 0, 0};
  s.points[4] = {2550, 7600, 0, -259};
  // Coefficients are solved from the same four points, so the saved mapping agrees with the saved
  // points.
  s.coefficients = solve_calibration(s.points).coefficients;
  s.jump_x = 1.25;
  s.jump_y = -130.5;
  s.last_values = {10, 2, 1};
  return s;
}

// Flattens in file order: 16 point values, coefficients 1 to 8 (index 0 is not part of the file),
// jump x and y, then the three last values, 29 values in all.
std::vector<double> all_values(const SetupFile& s) {
  std::vector<double> v;
  for (int k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = s.points[static_cast<std::size_t>(k)];
    v.insert(v.end(), {p.screen_x, p.screen_y, p.survey_x, p.survey_y});
  }
  for (int i = 1; i <= 8; ++i) v.push_back(s.coefficients[i]);
  v.insert(v.end(), {s.jump_x, s.jump_y});
  v.insert(v.end(), s.last_values.begin(), s.last_values.end());
  return v;
}

// Inverse of all_values: v[0..15] fill the points, v[16..23] coefficients 1 to 8 via 15 + i, v[24]
// and v[25] the jumps, and v[26..28] the last values, so v needs at least 29 entries.
SetupFile from_values(const std::vector<double>& v) {
  SetupFile s;
  for (int k = 1; k <= 4; ++k) {
    const std::size_t b = static_cast<std::size_t>(4 * (k - 1));
    s.points[static_cast<std::size_t>(k)] = {v[b], v[b + 1], v[b + 2], v[b + 3]};
  }
  for (int i = 1; i <= 8; ++i) s.coefficients[i] = v[static_cast<std::size_t>(15 + i)];
  s.jump_x = v[24];
  s.jump_y = v[25];
  s.last_values = {v[26], v[27], v[28]};
  return s;
}

// Splits the text at each CRLF and drops the separators; text ending in CRLF gives no empty last
// line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Rebuilds text from the first count lines, each followed by eol, so tests can cut a file short or
// change its line ends.
std::string joined(const std::vector<std::string>& lines, std::size_t count, const char* eol) {
  std::string text;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i] + eol;
  return text;
}

TEST(SetupFile, WritesTheExactText) {
  SetupFile s;
  s.file_name = "C:\\Slalom\\SlalomOK.ipt";
  s.description = "Lake course, tower";
  s.points[1] = {6000, 2000, 2.5, 259};
  s.points[2] = {9000, 6000, 2.5, 0};
  s.points[3] = {4000, 2000, 0, 259};
  s.points[4] = {1000, 6000, 0, 0};
  // c[0] is not written, so the expected coefficient lines start with c1 = 13.75.
  s.coefficients.c = {0, 13.75, -0.0025, -0.001875, 0, -0.0015, -777, 0, 0.1295};
  s.jump_x = -0.5;
  s.jump_y = 1e-5;
  s.last_values = {10, 2, 2};
  // Non-negative numbers get a leading blank, negatives a minus in its place, fractions lose the
  // leading zero and 1e-5 is written as 1E-05; each number line ends with a blank before CRLF.
  const std::string expected =
      "Initialization Points for file: C:\\Slalom\\SlalomOK.ipt\r\n"
      "Lake course, tower\r\n"
      " 6000 , 2000 , 2.5 , 259 \r\n"
      " 9000 , 6000 , 2.5 , 0 \r\n"
      " 4000 , 2000 , 0 , 259 \r\n"
      " 1000 , 6000 , 0 , 0 \r\n"
      " 13.75 \r\n"
      "-.0025 \r\n"
      "-.001875 \r\n"
      " 0 \r\n"
      "-.0015 \r\n"
      "-777 \r\n"
      " 0 \r\n"
      " .1295 \r\n"
      "-.5 \r\n"
      " 1E-05 \r\n"
      " 10 \r\n"
      " 2 \r\n"
      " 2 \r\n";
  EXPECT_EQ(format_setup_file(s), expected);
}

TEST(SetupFile, LineBreaksInTextDoNotAddLines) {
  SetupFile s = tower_setup();
  // The description's CR and LF come back as two blanks, and the newline in the file name adds no
  // line either, so the file keeps 19 lines.
  s.description = "two\r\nlines";
  s.file_name = "a\nb.ipt";
  const std::string text = format_setup_file(s);
  EXPECT_EQ(lines_of(text).size(), 19u);
  const SetupFileRead r = parse_setup_file(text);
  ASSERT_TRUE(r.setup) << r.error;
  EXPECT_EQ(r.setup->description, "two  lines");
}

TEST(SetupFile, RoundTripKeepsFifteenDigits) {
  // The fixed seed gives the same 20 random set-ups on every run, with magnitudes from below 1e-30
  // up to 1e30 and both signs.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<SetupFile> cases{tower_setup()};
  for (int n = 0; n < 20; ++n) {
    std::vector<double> v(29);
    for (double& x : v) x = mantissa(random) * std::pow(10.0, exponent(random));
    cases.push_back(from_values(v));
  }
  for (const SetupFile& original : cases) {
    const std::string text = format_setup_file(original);
    const SetupFileRead r = parse_setup_file(text);
    ASSERT_TRUE(r.setup) << r.error << "\n" << text;
    EXPECT_EQ(r.setup->description, original.description);
    const std::vector<double> want = all_values(original);
    const std::vector<double> got = all_values(*r.setup);
    for (std::size_t i = 0; i < want.size(); ++i) {
      // The tolerance is 1e-14 relative to each value, so about fifteen significant digits must
      // survive writing and reading.
      EXPECT_NEAR(got[i], want[i], std::abs(want[i]) * 1e-14) << "value " << i << "\n" << text;
    }
    // Written again, the file is the same text.
    SetupFile again = *r.setup;
    // The file name is copied back, so the comparison turns on the parsed values alone.
    again.file_name = original.file_name;
    EXPECT_EQ(format_setup_file(again), text);
  }
}

TEST(SetupFile, MappingIsTheSameAfterSaveAndLoad) {
  const SetupFile original = tower_setup();
  const SetupFileRead r = parse_setup_file(format_setup_file(original));
  ASSERT_TRUE(r.setup) << r.error;
  // Samples a 5 by 5 grid of picture points: x at 1000, 3500, 6000, 8500 and 11000, and y at 2600,
  // 4100, 5600, 7100 and 8600.
  for (double sx = 1000; sx <= 11000; sx += 2500) {
    for (double sy = 2600; sy <= 8600; sy += 1500) {
      const auto before = screen_to_course(original.coefficients, sx, sy);
      const auto after = screen_to_course(r.setup->coefficients, sx, sy);
      ASSERT_TRUE(before && after);
      EXPECT_NEAR(after->x, before->x, 1e-9);
      EXPECT_NEAR(after->y, before->y, 1e-9);
    }
  }
}

TEST(SetupFile, ReadsAHandWrittenFile) {
  // LF ends, blanks and tabs around numbers, commas in the description, numbers without a
  // leading zero, with a plus sign and in exponent form, and text after the last line.
  const std::string text =
      "Initialization Points for file: D:\\old name.ipt\n"
      "  Lake Ontario, tower 2, 2026  \n"
      "5400,3000 ,\t0, 259\n"
      "  -.5 ,  7.25E+03,2.5,+259.0\n"
      "1e3 , 2E-2, 0 ,-1.5e-001\n"
      " 12 , 13 , 14,15\n"
      " 1\n 2\n 3\n 4\n 5\n 6\n 7\n 8\n"
      " 1.25 \n"
      "-130 \n"
      " 10 \n 2 \n 1 \n"
      "anything that follows is not read\n";
  const SetupFileRead r = parse_setup_file(text);
  ASSERT_TRUE(r.setup) << r.error;
  EXPECT_EQ(r.setup->description, "Lake Ontario, tower 2, 2026");
  // The 29 values in file order; for example 7.25E+03 reads as 7250, -1.5e-001 as -0.15 and +259.0
  // as 259.
  const std::vector<double> want{5400, 3000,  0,  259, -0.5, 7250, 2.5, 259, 1000, 0.02,
                                 0,    -0.15, 12, 13,  14,   15,   1,   2,   3,    4,
                                 5,    6,     7,  8,   1.25, -130, 10,  2,   1};
  const std::vector<double> got = all_values(*r.setup);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << "value " << i;
}

TEST(SetupFile, ReadsTheSameWithCrLfOrLfOrCr) {
  const std::vector<std::string> lines = lines_of(format_setup_file(tower_setup()));
  // Reference values come from the CRLF text, and LF-only or CR-only text must give exactly the
  // same doubles.
  const std::vector<double> want = all_values(*parse_setup_file(joined(lines, 19, "\r\n")).setup);
  for (const char* eol : {"\n", "\r"}) {
    const SetupFileRead r = parse_setup_file(joined(lines, 19, eol));
    ASSERT_TRUE(r.setup) << r.error;
    EXPECT_EQ(all_values(*r.setup), want);
  }
  // Without an end after the last line.
  std::string text = joined(lines, 19, "\n");
  // pop_back drops the final LF, so the last line has no line end and must still be read.
  text.pop_back();
  EXPECT_TRUE(parse_setup_file(text).setup);
}

TEST(SetupFile, TinyValuesReadAsZeroAndHugeOnesAreRefused) {
  std::vector<std::string> lines = lines_of(format_setup_file(tower_setup()));
  struct Case {
    const char* field;
    bool accepted;
    double value;
  };
  // Results that underflow read as 0 and are accepted. 1.7E+308 is inside the double range, but
  // 1e400, -2E+308 and 100000e304 (which is 1e309) are outside it and are refused.
  const Case cases[] = {
      {" 1E-400 ", true, 0.0},       {"-.5e-330", true, 0.0}, {" 0.000001e-320 ", true, 0.0},
      {" 1.7E+308 ", true, 1.7e308}, {" 1e400 ", false, 0.0}, {"-2E+308", false, 0.0},
      {"100000e304", false, 0.0},
  };
  for (const Case& c : cases) {
    lines[14] = c.field;  // line 15, the jump point x
    const SetupFileRead r = parse_setup_file(joined(lines, 19, "\r\n"));
    EXPECT_EQ(r.setup.has_value(), c.accepted) << c.field << ": " << r.error;
    if (r.setup) {
      EXPECT_EQ(r.setup->jump_x, c.value) << c.field;
    } else {
      EXPECT_NE(r.error.find("Line 15"), std::string::npos) << r.error;
      EXPECT_NE(r.error.find("jump point x"), std::string::npos) << r.error;
    }
  }
}

TEST(SetupFile, RefusesTextWhereANumberBelongs) {
  const std::vector<std::string> good = lines_of(format_setup_file(tower_setup()));
  struct Case {
    std::size_t line;  // 1-based
    std::string content;
    const char* names;  // the value the message must name
  };
  // A 100000-digit number with a trailing x must still give a short, line-named refusal.
  const std::string long_digits(100000, '7');
  // Each case replaces one line. A line with one field too many or too few is refused at that line
  // rather than letting later values shift, and the message must name both the line and the value.
  const std::vector<Case> cases{
      {3, " 6150 , 2400 , 2.5 , abc", "point 1 survey y"},
      {3, " 6150 , 2400 , , 0 ", "point 1 survey x"},
      {4, " 9450 , 7600 , 2.5 , -259 , 17 ", "point 2"},  // would shift every later value
      {4, " 9450 , 7600 , 2.5 ", "point 2"},
      {8, " 1 , 2 ", "coefficient c2"},
      {9, " 1 , ", "coefficient c3"},
      {5, "-, 2400 , 0 , 0 ", "point 3 screen x"},
      {6, " . , 7600 , 0 , -259 ", "point 4 screen x"},
      {7, " nan ", "coefficient c1"},
      {8, " inf ", "coefficient c2"},
      {9, "12abc", "coefficient c3"},
      {10, " 1e ", "coefficient c4"},
      {11, "--1", "coefficient c5"},
      {12, "1.2.3", "coefficient c6"},
      {13, "0x10", "coefficient c7"},
      {14, "", "coefficient c8"},
      {16, "1e400", "jump point y"},
      {17, std::string("\x01\xff\x00\x7f", 4), "the value 10"},
      {19, "1 2", "the grid number"},
      {19, long_digits + "x", "the grid number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    lines[c.line - 1] = c.content;
    const SetupFileRead r = parse_setup_file(joined(lines, 19, "\r\n"));
    const std::string label =
        "line " + std::to_string(c.line) + " \"" + c.content.substr(0, 30) + "\"";
    EXPECT_FALSE(r.setup) << label;
    EXPECT_NE(r.error.find("Line " + std::to_string(c.line) + " "), std::string::npos)
        << label << ": " << r.error;
    EXPECT_NE(r.error.find(c.names), std::string::npos) << label << ": " << r.error;
    // The message stays under 200 characters even when the bad line is 100000 characters long.
    EXPECT_LT(r.error.size(), 200u) << label;  // a message, not the file
  }
}

TEST(SetupFile, RefusesAFileThatEndsEarly) {
  const std::vector<std::string> good = lines_of(format_setup_file(tower_setup()));
  // Empty text is refused with a message that says the file is empty.
  EXPECT_FALSE(parse_setup_file("").setup);
  EXPECT_NE(parse_setup_file("").error.find("empty"), std::string::npos);
  for (std::size_t count = 1; count < 19; ++count) {
    const SetupFileRead r = parse_setup_file(joined(good, count, "\r\n"));
    EXPECT_FALSE(r.setup) << count << " lines";
    EXPECT_NE(r.error.find("after line " + std::to_string(count)), std::string::npos)
        << count << " lines: " << r.error;
  }
}

TEST(SetupFile, LongLinesAndBinaryTextDoNotHurt) {
  std::vector<std::string> lines = lines_of(format_setup_file(tower_setup()));
  // A 100000-character description is accepted and kept whole.
  lines[1] = std::string(100000, 'd');
  const SetupFileRead r = parse_setup_file(joined(lines, 19, "\r\n"));
  ASSERT_TRUE(r.setup) << r.error;
  EXPECT_EQ(r.setup->description.size(), 100000u);

  std::string binary;
  std::mt19937 random(7);
  // 5000 bytes from a fixed seed must give no set-up and a non-empty error.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>(random() & 0xff);
  const SetupFileRead b = parse_setup_file(binary);
  EXPECT_FALSE(b.setup);
  EXPECT_FALSE(b.error.empty());
}

TEST(SetupFile, WritesThroughAFileAndReadsItBack) {
  testing::TempFolder folder;
  const std::filesystem::path file = folder / "grid.ipt";
  const SetupFile original = tower_setup();
  const FileResult w = write_setup_file(file, original);
  ASSERT_TRUE(w.ok) << w.error;
  const std::string bytes = testing::file_bytes(file);
  // rfind at position 0 checks that the bytes begin with the title line, which names the path
  // written to.
  EXPECT_EQ(bytes.rfind("Initialization Points for file: " + file.string() + "\r\n", 0), 0u);
  const SetupFileRead r = read_setup_file(file);
  ASSERT_TRUE(r.setup) << r.error;
  // Reading a file on disk gives its path as the file name.
  EXPECT_EQ(r.setup->file_name, file.string());
  EXPECT_EQ(all_values(*r.setup).size(), 29u);
  for (int i = 1; i <= 8; ++i) {
    EXPECT_NEAR(r.setup->coefficients[i], original.coefficients[i],
                std::abs(original.coefficients[i]) * 1e-14);
  }

  // A set-up with a value that is not a number is not written, and the file stays.
  SetupFile broken = original;
  // A NaN coefficient makes the write fail, and the bytes already on disk stay as they were.
  broken.coefficients[3] = std::nan("");
  const FileResult refused = write_setup_file(file, broken);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_EQ(testing::file_bytes(file), bytes);

  // A missing file is refused with an error that names it.
  const SetupFileRead missing = read_setup_file(folder / "none.ipt");
  EXPECT_FALSE(missing.setup);
  EXPECT_NE(missing.error.find("none.ipt"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace pathvane

namespace pathvane {
namespace {

// A corrected lens with a many-digit k, whose centre and unit come from
// PictureFrame::of_capture_twips(4.0 / 3.0), so the round trip checks every field at full
// precision.
SetupLens barrel_lens() {
  SetupLens lens;
  lens.state = SetupLens::State::Corrected;
  lens.k = -0.0512345678901234;
  lens.k_error = 0.0031;
  const PictureFrame frame = PictureFrame::of_capture_twips(4.0 / 3.0);
  lens.centre_x = frame.centre_x;
  lens.centre_y = frame.centre_y;
  lens.unit_x = frame.unit_x;
  lens.unit_y = frame.unit_y;
  return lens;
}

TEST(SetupFileLens, ALensTravelsOnATwentiethLineAndComesBackWhole) {
  // Both an uncorrected lens and a corrected one add a twentieth line that starts with
  // kSetupLensPrefix and read back equal.
  for (SetupLens::State state : {SetupLens::State::NoCorrection, SetupLens::State::Corrected}) {
    SetupFile s = tower_setup();
    s.lens = state == SetupLens::State::Corrected ? barrel_lens() : SetupLens{state};
    const std::vector<std::string> lines = lines_of(format_setup_file(s));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[19].rfind(std::string(kSetupLensPrefix), 0), 0u) << lines[19];
    const SetupFileRead read = parse_setup_file(format_setup_file(s));
    ASSERT_TRUE(read.setup) << read.error;
    EXPECT_EQ(read.setup->lens, s.lens);
    // The first 19 lines are those of the same set-up without a lens: what a reader of 19
    // lines takes from the file is unchanged, coefficients included.
    SetupFile plain = s;
    plain.lens = {};
    EXPECT_EQ(joined(lines, 19, "\r\n"), format_setup_file(plain));
    EXPECT_FALSE(coefficients_mismatch(*read.setup));
  }
}

TEST(SetupFileLens, AFileWithoutOrWithAStrangeTwentiethLineReadsAsLensNotChecked) {
  SetupFile s = tower_setup();
  s.lens = barrel_lens();
  const std::vector<std::string> lines = lines_of(format_setup_file(s));
  const std::string lens_line = lines[19];
  const std::string k_field = lens_line.substr(kSetupLensPrefix.size());
  for (const std::string& twentieth :
       {std::string(), std::string("some note of the official"), std::string("Lens: nothing"),
        std::string("Lens: -0.05 , 0.003"), "Lens: " + k_field + ",7", std::string("Lens: x")}) {
    const std::string text = joined(lines, 19, "\r\n") + twentieth + (twentieth.empty() ? "" : "\r\n");
    const SetupFileRead read = parse_setup_file(text);
    ASSERT_TRUE(read.setup) << twentieth << ": " << read.error;
    EXPECT_EQ(read.setup->lens.state, SetupLens::State::NotChecked) << twentieth;
    EXPECT_EQ(read.setup->points, s.points);
  }
}

TEST(SetupFileLens, ALensThatIsNotANumberIsNotWritten) {
  SetupFile s = tower_setup();
  s.lens = barrel_lens();
  // A NaN k refuses the write, just as a NaN coefficient does.
  s.lens.k = std::nan("");
  testing::TempFolder folder;
  EXPECT_FALSE(write_setup_file(folder.path() / "lens.ipt", s).ok);
}

}  // namespace
}  // namespace pathvane

// Setup data files, grid selection, the course overlay and the accuracy check, driven
// through the setup screen.
#include <cmath>

#include "core/number_text.h"
#include "core/accuracy.h"
#include "core/setup_file.h"
#include "screens/setup_fixture.h"
#include "core/text_file.h"

namespace pathvane::testing {
namespace {

// Fixture over the setup screen that adds set-up file helpers. Dialog answers are queued on the
// fake dialogs before each call, and the dialogs take them in the order they ask. A snapshot
// records everything a refused load must leave untouched.
class SetupFilesTest : public SetupScreenTest {
 protected:
  // Marks the fixture's gate, types its survey positions and jump, and presses Load. The survey
  // boxes take upper left first: upper left and upper right at 259 m along, the lower pair at 0,
  // with 2.5 m between the right and left columns.
  void complete_gate() {
    state().screen_width_px = 100;  // every pick spans enough of this screen
    pick_all(gate_);
    type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
    type("jump_x", "1.25");
    type("jump_y", "-20");
    press("Load");
    ASSERT_EQ(state().calibration.complete, true);
  }
  // Queues the file answer before the description answer, because save_setup_file asks for the
  // file first; a nullopt description answers the description box with Cancel.
  void save_as(const std::filesystem::path& file, std::optional<std::string> description) {
    dialogs_->file_answers.push_back(file.string());
    dialogs_->input_answers.push_back(std::move(description));
    setup().save_setup_file();
  }
  // Queues only the file answer, since load_setup_file asks nothing else on success.
  void load(const std::filesystem::path& file) {
    dialogs_->file_answers.push_back(file.string());
    setup().load_setup_file();
  }
  void write(const std::filesystem::path& file, const std::string& text) {
    ASSERT_TRUE(replace_text(file, text).ok);
  }
  // Only points[0..15] are filled, four values per point (screen x, screen y, survey x, survey y);
  // point 2, for example, lands at 4..7, and index 16 stays 0.
  struct Snapshot {
    std::array<double, 17> points{};
    Coefficients c;
    double jump_x = 0, jump_y = 0;
    bool complete = false;
    std::vector<std::string> boxes;
  };
  Snapshot snapshot() {
    Snapshot s;
    for (int k = 1; k <= 4; ++k) {
      s.points[static_cast<std::size_t>(4 * k - 4)] = state().calibration.points[k].screen_x;
      s.points[static_cast<std::size_t>(4 * k - 3)] = state().calibration.points[k].screen_y;
      s.points[static_cast<std::size_t>(4 * k - 2)] = state().calibration.points[k].survey_x;
      s.points[static_cast<std::size_t>(4 * k - 1)] = state().calibration.points[k].survey_y;
    }
    s.c = coefficients();
    s.jump_x = state().calibration.jump_x;
    s.jump_y = state().calibration.jump_y;
    s.complete = state().calibration.complete;
    for (const char* name : {"upper_left_x", "lower_right_y", "ul_survey_x", "lr_survey_y",
                             "jump_x", "ipt_file_description", "ipt_file_description_2"})
      s.boxes.push_back(text(name));
    return s;
  }
  // Compares exactly, with no tolerance, so a refused load must not touch even the last bit of a
  // coefficient. Coefficients are read at indices 1 to 8.
  static void expect_same(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.points, b.points);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(a.c[i], b.c[i]) << "c" << i;
    EXPECT_EQ(a.jump_x, b.jump_x);
    EXPECT_EQ(a.jump_y, b.jump_y);
    EXPECT_EQ(a.complete, b.complete);
    EXPECT_EQ(a.boxes, b.boxes);
  }
  // Restarts the search one character after each hit, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  // Written by hand in every number form the reader takes; its coefficients are exactly
  // the mapping of its points.
  const std::string hand_written_ =
      "Initialization Points for file: C:\\old\\lake.ipt\r\n"
      "lake, north end\r\n"
      " 6000 , 2000 , 2 , 259 \r\n"
      "9000,6000,2,0\r\n"
      "  4000  ,  2000  , -.5 , 259 \r\n"
      " 1.0E+03 , 6e3 , -.5 , 0 \r\n"
      " 13.25 \r\n-2.5E-03 \r\n-.001125 \r\n 0 \r\n-1.5e-3 \r\n-777 \r\n 0 \r\n .1295 \r\n"
      " 1.25 \r\n-20 \r\n 10 \r\n 2 \r\n 2 \r\n";
};

TEST_F(SetupFilesTest, SaveThenLoadReproducesTheSetUp) {
  complete_gate();
  const Snapshot saved = snapshot();
  const auto file = folder_ / "lake.ipt";
  // The embedded newline must not split the description: it is saved and shown as one line, with a
  // space in place of the break.
  save_as(file, "north end, 10 am\nsecond line");
  ASSERT_TRUE(dialogs_->message_texts().empty());
  // The save asks exactly two questions, the file first and then the description, and shows no
  // message.
  ASSERT_EQ(dialogs_->questions.size(), 2u);
  const FileRequest& save = dialogs_->questions[0].file;
  EXPECT_EQ(save.mode, FileDialogMode::Save);
  EXPECT_EQ(save.filter,
            "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.IPT)|*.IPT|");
  EXPECT_EQ(save.filter_index, 3);
  EXPECT_EQ(dialogs_->questions[1].input.prompt, "Enter descriptive line about grid");
  EXPECT_EQ(dialogs_->questions[1].input.title, "Grid Description");
  EXPECT_EQ(dialogs_->questions[1].input.default_text, "");
  EXPECT_EQ(text("ipt_file_description"), file.string());
  EXPECT_EQ(text("ipt_file_description_2"), "north end, 10 am second line");
  // The 19 lines are: a header, the description, four point lines, eight coefficient lines, jump
  // x, jump y, and three more values. The last of these records the grid number.
  const std::vector<std::string> lines = split_lines(file_bytes(file));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], "Initialization Points for file: " + file.string());
  EXPECT_EQ(lines[1], "north end, 10 am second line");
  // File point 1 is the upper right buoy, so the gate's upper right mark (6195, 2400) with survey
  // position (2.5, 259) comes first.
  EXPECT_EQ(lines[2], " 6195 , 2400 , 2.5 , 259 ");
  EXPECT_EQ(lines[18], " 1 ");
  // The grid's last_values[2] holds the value written on the 19th line, here 1 for grid 1.
  EXPECT_EQ(state().calibration.grids[1].last_values[2], 1.0);

  // Something else on the screen, then the file again.
  select("upper_left_button");
  click_at_twips(300, 300);
  type("ul_survey_x", "7");
  type("jump_x", "9");
  ASSERT_EQ(state().calibration.complete, false);
  // Only what the load appends to the results file is examined, so the current length is recorded
  // first.
  const std::size_t log_size = file_bytes(working_file("results_file.txt")).size();
  load(file);
  ASSERT_EQ(dialogs_->questions.back().kind, RecordedQuestion::Kind::File);
  const FileRequest& open = dialogs_->questions.back().file;
  EXPECT_EQ(open.mode, FileDialogMode::Open);
  EXPECT_EQ(open.filter,
            "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.ipt)|*.ipt|");
  EXPECT_EQ(open.filter_index, 3);
  EXPECT_TRUE(dialogs_->message_texts().empty());

  Snapshot loaded = snapshot();
  EXPECT_EQ(loaded.points, saved.points);
  for (int i = 1; i <= 8; ++i) {
    // The coefficients go through their text form, so they may differ in the last digits. Integer
    // twips and 2.5 survey values survive that exactly.
    EXPECT_NEAR(loaded.c[i], saved.c[i], std::fabs(saved.c[i]) * 1e-14) << "c" << i;
  }
  EXPECT_EQ(loaded.jump_x, 1.25);
  EXPECT_EQ(state().calibration.jump_y, -20.0);
  // Six screen points along the row at 4500 twips, x = 1500, 3000, ..., 9000, must map to the same
  // course positions before and after the round trip.
  for (double sx = 1500; sx <= 9000; sx += 1500) {
    const auto before = screen_to_course(saved.c, sx, 4500);
    const auto after = screen_to_course(loaded.c, sx, 4500);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->x, before->x, 1e-13 * std::max(1.0, std::fabs(before->x)));
    EXPECT_NEAR(after->y, before->y, 1e-13 * std::max(1.0, std::fabs(before->y)));
  }
  // Number boxes show non-negative values with a leading space and no leading zero, as in " 4560"
  // here and "-.5" below.
  EXPECT_EQ(text("upper_left_x"), " 4560");
  EXPECT_EQ(text("ul_survey_x"), " 0");
  EXPECT_EQ(text("jump_x"), " 1.25");
  EXPECT_EQ(text("ipt_file_description_2"), "north end, 10 am second line");
  EXPECT_EQ(state().calibration.complete, true);
  EXPECT_TRUE(state().calibration.grid1_set);
  EXPECT_EQ(icon(), "face02.ico");
  EXPECT_TRUE(visible("btnAccuracyCheck"));
  EXPECT_EQ(state().calibration.point(GateBuoy::UpperLeft).screen_x, 4560.0);
  // The gate circles are drawn at the markers.
  EXPECT_EQ(layer_at_twips(4560 + 180, 2400), kWhite);
  const std::string log = file_bytes(working_file("results_file.txt")).substr(log_size);
  // A successful load appends exactly 19 CRLF-ended lines to the results file.
  EXPECT_EQ(count(log, "\r\n"), 19u);
  EXPECT_NE(log.find("Upper Left X,Y Twips:  4560   2400\r\n"), std::string::npos);
  EXPECT_NE(log.find("Jump X,Y Survey:  1.25  -20\r\n"), std::string::npos);
}

// The file is loaded while grid 2 is selected, and its 19th line says 2. The load still goes to
// grid 1, switches the selection back, and leaves grid 2's points at zero.
TEST_F(SetupFilesTest, HandWrittenFileLoadsIntoGridOneWhateverLineNineteenSays) {
  state().screen_width_px = 100;
  press("grid_select");
  ASSERT_EQ(state().calibration.grid, 2);
  const auto file = folder_ / "hand.ipt";
  write(file, hand_written_);
  load(file);
  // The streamed text is built only when the assertion fails, and then at least one message exists
  // to print.
  ASSERT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts()[0];
  EXPECT_EQ(state().calibration.grid, 1);
  EXPECT_EQ(control<QPushButton>("Grid_Setup", "grid_select")->text(), "Grid 1");
  EXPECT_EQ(state().calibration.points[1].screen_x, 6000.0);
  EXPECT_EQ(state().calibration.points[3].survey_x, -0.5);
  EXPECT_EQ(state().calibration.points[4].screen_x, 1000.0);
  EXPECT_EQ(state().calibration.points[4].screen_y, 6000.0);
  const double c[9] = {0, 13.25, -2.5e-3, -0.001125, 0, -0.0015, -777, 0, 0.1295};
  // The coefficients are taken exactly as written in the file, not re-solved from the points.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(state().calibration.coefficients[i], c[i]) << "c" << i;
  // The 19th line's value is kept in last_values[2] even though the set-up went into grid 1.
  EXPECT_EQ(state().calibration.grids[1].last_values[2], 2.0);
  EXPECT_EQ(state().calibration.grids[2].points[1].screen_x, 0.0);
  EXPECT_EQ(state().calibration.jump_x, 1.25);
  EXPECT_EQ(text("ul_survey_x"), "-.5");
  EXPECT_EQ(text("ipt_file_description_2"), "lake, north end");
  EXPECT_EQ(text("ipt_file_description"), file.string());
  EXPECT_EQ(state().calibration.complete, true);

  // The same file with LF line ends reads the same.
  std::string lf;
  // Removing every CR turns the same content into an LF-only file.
  for (char ch : hand_written_)
    if (ch != '\r') lf += ch;
  write(file, lf);
  // Clearing coefficient 1 first shows that the second load really writes it again.
  state().calibration.coefficients[1] = 0;
  load(file);
  EXPECT_TRUE(dialogs_->message_texts().empty());
  EXPECT_EQ(state().calibration.coefficients[1], 13.25);
}

// Each broken file must raise exactly one message that names the file and the failing line. The
// set-up, the icon and the results file must stay as they were.
TEST_F(SetupFilesTest, BadFilesAreRefusedAndChangeNothing) {
  complete_gate();
  const Snapshot before = snapshot();
  const std::size_t log_size = file_bytes(working_file("results_file.txt")).size();
  struct Case {
    const char* name;
    std::string text;
    const char* line;  // the line the message names
  };
  // Cut just before jump x, so the file has only 14 lines.
  std::string truncated = hand_written_.substr(0, hand_written_.find(" 1.25 \r\n"));
  std::string huge = hand_written_;
  huge.replace(huge.find(" 13.25 \r\n"), 9, " 1e400 \r\n");
  std::string nan_value = hand_written_;
  nan_value.replace(nan_value.find("-777"), 4, "nan");
  std::string dash = hand_written_;
  dash.replace(dash.find(" -.5 , 0 "), 9, " - , 0 ");
  std::string long_line = hand_written_;
  long_line.replace(long_line.find("-.001125 "), 9, std::string(100000, '7') + "x");
  const Case cases[] = {
      {"truncated.ipt", truncated, "line 14"},
      {"empty.ipt", "", "empty"},
      {"binary.ipt", std::string("\0\1\2\3\xff\xfe\r\n", 8), "line 1"},
      {"huge.ipt", huge, "Line 7"},
      {"nan.ipt", nan_value, "Line 12"},
      {"dash.ipt", dash, "Line 6"},
      {"long.ipt", long_line, "Line 9"},
  };
  // The string constructor with a length keeps the NUL byte in the binary case, which a plain
  // literal would cut short.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder_ / c.name;
    write(file, c.text);
    // Messages are counted per file, so each load adds exactly one.
    const std::size_t asked = dialogs_->message_texts().size();
    load(file);
    ASSERT_EQ(dialogs_->message_texts().size(), asked + 1);
    const std::string message = dialogs_->message_texts().back();
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.line), std::string::npos) << message;
    expect_same(snapshot(), before);
    EXPECT_EQ(icon(), "face02.ico");
  }
  EXPECT_EQ(file_bytes(working_file("results_file.txt")).size(), log_size);
}

// With 1000 pixels at 15 twips each, ratios are taken of 15000 twips.
TEST_F(SetupFilesTest, BackRatioWarningAfterLoad) {
  state().screen_width_px = 1000;  // 15000 twips
  const auto file = folder_ / "narrow.ipt";
  SetupFile setup;
  // The back ratio uses upper right (7385) minus upper left (5000): 2385 / 15000 = 15.9 %. The
  // message shows 15, so it rounds down. The front ratio uses 9300 - 1500 = 7800 twips, which is
  // 52 %.
  setup.points[1] = {7385, 2400, 2.5, 259};  // upper right: 2385 twips from upper left
  setup.points[2] = {9300, 6600, 2.5, 0};
  setup.points[3] = {5000, 2400, 0, 259};
  setup.points[4] = {1500, 6600, 0, 0};
  // The coefficients are solved from the points, because a file whose coefficients miss its points
  // is refused before any ratio check.
  setup.coefficients = solve_calibration(setup.points).coefficients;
  ASSERT_TRUE(write_setup_file(file, setup).ok);
  load(file);
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0],
            "Warning - back ratio is 15% where 16% minimum is required");
  // The warning is plain: no icon, and the program title instead of an error title. The load still
  // completes.
  EXPECT_EQ(dialogs_->questions.back().message.icon, DialogIcon::None);
  EXPECT_EQ(dialogs_->questions.back().message.title, kApplicationTitle);
  EXPECT_NEAR(state().calibration.back_ratio, 15.9, 1e-9);
  EXPECT_NEAR(state().calibration.front_ratio, 7800 * 100.0 / 15000, 1e-9);
  EXPECT_EQ(state().calibration.complete, true);

  // 7505 - 5000 = 2505 twips, 16.7 % of 15000, so a second load adds no message.
  setup.points[1].screen_x = 7505;  // 16.7 %
  setup.coefficients = solve_calibration(setup.points).coefficients;
  ASSERT_TRUE(write_setup_file(file, setup).ok);
  load(file);
  EXPECT_EQ(dialogs_->message_texts().size(), 1u);
}

TEST_F(SetupFilesTest, CancelsAndFailedSaves) {
  complete_gate();
  control<QCheckBox>("Grid_Setup", "chkboxGridLock")->setChecked(true);
  // With no queued file answer the dialog cancels. Even so, the load unchecks the grid lock and
  // hides its label.
  setup().load_setup_file();  // cancelled
  EXPECT_FALSE(control<QCheckBox>("Grid_Setup", "chkboxGridLock")->isChecked());
  EXPECT_FALSE(visible("gridLockedLabel"));
  // The cancelled save asks only for the file. The two recorded questions are this one and the
  // cancelled load's.
  setup().save_setup_file();  // cancelled: no description asked, nothing written
  EXPECT_EQ(dialogs_->questions.size(), 2u);
  EXPECT_TRUE(dialogs_->message_texts().empty());
  EXPECT_EQ(state().calibration.complete, true);

  // A cancelled description saves with an empty one.
  const auto file = folder_ / "blank.ipt";
  // A cancelled description box still saves, with an empty second line.
  save_as(file, std::nullopt);
  EXPECT_EQ(split_lines(file_bytes(file)).at(1), "");

  // A save that cannot replace what stands there says so and leaves it as it was.
  const auto blocked = folder_ / "taken.ipt";
  // A folder standing under the file's name cannot be replaced. The save must report "not saved",
  // keep the folder's content, and leave no name containing ".tmp" behind.
  std::filesystem::create_directory(blocked);
  write(blocked / "inside.txt", "keep me");
  save_as(blocked, "x");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_NE(dialogs_->message_texts()[0].find("not saved"), std::string::npos);
  EXPECT_EQ(file_bytes(blocked / "inside.txt"), "keep me");
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// Grid 2 starts with every point and coefficient at zero, so nothing maps and the whole-course
// drawing leaves the layer transparent. Every second pixel in both directions is sampled.
TEST_F(SetupFilesTest, GridTwoThatWasNeverSavedMapsNothing) {
  complete_gate();
  const Coefficients grid1 = coefficients();
  press("grid_select");
  EXPECT_EQ(control<QPushButton>("Grid_Setup", "grid_select")->text(), "Grid 2");
  EXPECT_EQ(state().calibration.grid, 2);
  EXPECT_EQ(state().calibration.points[3].screen_x, 0.0);
  EXPECT_EQ(text("upper_left_x"), " 0");
  EXPECT_EQ(text("ul_survey_y"), " 0");
  EXPECT_EQ(state().calibration.complete, true);  // the completion follows grid 1
  EXPECT_FALSE(screen_to_course(coefficients(), 4500, 3000).has_value());
  setup().show_whole_course();
  const QImage layer = canvas()->layer();
  for (int y = 0; y < layer.height(); y += 2)
    for (int x = 0; x < layer.width(); x += 2) ASSERT_EQ(qAlpha(layer.pixel(x, y)), 0);

  // Grid 2 receives what Save writes while it is selected; grid 1 comes back intact.
  pick_all({{{4500, 2700}, {6300, 2700}, {1200, 6900}, {9600, 6900}}});
  type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
  save_as(folder_ / "grid2.ipt", "second");
  // Point 3 is the upper left buoy, which was picked first at (4500, 2700).
  EXPECT_EQ(state().calibration.grids[2].points[3].screen_x, 4500.0);  // point 3 screen x
  EXPECT_EQ(state().calibration.grids[2].last_values[2], 2.0);
  EXPECT_EQ(split_lines(file_bytes(folder_ / "grid2.ipt")).at(18), " 2 ");
  // Switching back to grid 1 restores its marks, exact coefficients, boxes, icon and accuracy
  // controls. Switching once more brings back grid 2's marks and description.
  press("grid_select");
  EXPECT_EQ(state().calibration.grid, 1);
  EXPECT_EQ(state().calibration.points[3].screen_x, 4560.0);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(coefficients()[i], grid1[i]);
  EXPECT_EQ(text("upper_left_x"), " 4560");
  EXPECT_EQ(text("jump_y"), "-20");
  EXPECT_EQ(icon(), "face02.ico");
  EXPECT_TRUE(visible("btnAccuracyCheck"));
  EXPECT_TRUE(visible("fmAccuracyDisplay"));
  press("grid_select");
  EXPECT_EQ(state().calibration.points[3].screen_x, 4500.0);
  EXPECT_EQ(text("ipt_file_description_2"), "second");
}

// The far gate is at -259 m, so crosses are placed from y = -27 down to -232 in steps of 41, six
// rows at x = 0.15 and 2.25, twelve in all.
TEST_F(SetupFilesTest, ShowCourseCrossesFallOnTheMappedPositions) {
  // The course frame of the standard set-up: the far gate at -259 m.
  pick_all(gate_);
  type_survey("0", "-259", "2.5", "-259", "0", "0", "2.5", "0");
  press("Load");
  setup().show_gate_buoys();
  setup().show_whole_course();
  int drawn = 0;
  for (double x : {0.15, 2.25}) {
    for (double y = -27; y >= -232; y -= 41) {
      const auto at = course_to_screen(coefficients(), x, y);
      ASSERT_TRUE(at);
      // Twips are turned into layer pixels by dividing by 15 and rounding. The pixels 4 to the
      // right and 4 above must be white, which places the cross on the mapped point.
      const int px = static_cast<int>(std::lround(at->x / 15)),
                py = static_cast<int>(std::lround(at->y / 15));
      EXPECT_EQ(canvas()->layer().pixel(px + 4, py), kWhite);
      EXPECT_EQ(canvas()->layer().pixel(px, py - 4), kWhite);
      ++drawn;
    }
  }
  EXPECT_EQ(drawn, 12);
}

// Advanced mode asks nothing, so no dialog is recorded. It writes a report named from the fixture
// clock's month and day, then rates all 7 x 7 lattice points.
TEST_F(SetupFilesTest, AccuracyAdvancedDistanceAndDetail) {
  complete_gate();
  control<QRadioButton>("Grid_Setup", "optAdvancedAccuracy")->setChecked(true);
  EXPECT_TRUE(visible("fmAccuracyConfig"));
  control<QRadioButton>("Grid_Setup", "optDisplayDistance")->setChecked(true);
  press("btnAccuracyCheck");
  EXPECT_TRUE(dialogs_->questions.empty());
  const std::string report = file_bytes(working_file("acc0307.txt"));
  const std::vector<std::string> lines = split_lines(report);
  // The report has 22 header lines, the last of them " ", followed by one line per lattice point,
  // starting at the upper left mark.
  ASSERT_EQ(lines.size(), 22u + 49u);
  EXPECT_EQ(lines[0], "03-07-2026  09:05:00 Accuracy Check");
  EXPECT_EQ(lines[21], " ");
  EXPECT_EQ(lines[22].rfind("xpix: 4560  ypix: 2400  x: ", 0), 0u) << lines[22];
  // Point k = 7 i + j: the upper right corner is column 6, row 0.
  auto* corner = control<QLabel>("Grid_Setup", "AccuracyIndicator_42");
  EXPECT_TRUE(corner->isVisible());
  // The corner label sits at 6195 / 15 = 413 pixels across and (2400 + 75) / 15 = 165 pixels down.
  EXPECT_EQ(corner->x(), 6195 / 15);
  EXPECT_EQ(corner->y(), (2400 + 75) / 15);
  const auto m = measure_lattice_point(coefficients(), 6195, 2400, 1.25, -20);
  ASSERT_TRUE(m);
  EXPECT_EQ(corner->text().toStdString(), rounded_text(m->d0, 1));
  // The shown distance is measured from the jump (1.25, -20) to the corner's survey position (2.5,
  // 259), plus 2.1. That is about 279.0 + 2.1.
  EXPECT_NEAR(m->d0, std::hypot(-20 - 259.0, 1.25 - 2.5) + 2.1, 1e-6);
  for (int k = 0; k < 49; ++k) {
    EXPECT_TRUE(visible(("AccuracyIndicator_" + std::to_string(k)).c_str())) << k;
  }
  EXPECT_TRUE(visible("btnClearAccuracy"));

  control<QRadioButton>("Grid_Setup", "optDetailMeasurement")->setChecked(true);
  press("btnAccuracyCheck");
  // Detail mode shows delta to two decimals. The second check appends a second report of the same
  // size to the same file.
  EXPECT_EQ(corner->text().toStdString(), rounded_text(m->delta, 2));
  EXPECT_EQ(split_lines(file_bytes(working_file("acc0307.txt"))).size(), 2u * (22 + 49));

  press("btnClearAccuracy");
  EXPECT_FALSE(visible("btnClearAccuracy"));
  EXPECT_FALSE(corner->isVisible());
}

TEST_F(SetupFilesTest, AccuracyStandardAsksForALine) {
  complete_gate();
  control<QRadioButton>("Grid_Setup", "optDisplayDistance")->setChecked(true);
  // "8" is past the seven lines, "x" is not a number and "0" is below 1, so each is asked again
  // until "3" is accepted. That makes four questions.
  dialogs_->input_answers = {std::string("8"), std::string("x"), std::string("0"),
                             std::string("3")};
  press("btnAccuracyCheck");
  ASSERT_EQ(dialogs_->questions.size(), 4u);
  for (const auto& q : dialogs_->questions) {
    EXPECT_EQ(q.kind, RecordedQuestion::Kind::Input);
    EXPECT_EQ(q.input.prompt,
              "Pick the line number that best represents where the skier will land");
    EXPECT_EQ(q.input.title, "Input the skier path line");
  }
  EXPECT_TRUE(control<QRadioButton>("Grid_Setup", "optHomolgationLevel")->isChecked());
  for (int k = 0; k < 49; ++k) {
    const bool row_three = k % 7 == 2;
    EXPECT_EQ(visible(("AccuracyIndicator_" + std::to_string(k)).c_str()), row_three) << k;
  }
  const std::string letter =
      control<QLabel>("Grid_Setup", "AccuracyIndicator_23")->text().toStdString();
  EXPECT_TRUE(letter == "R" || letter == "L" || letter == "C" || letter == "NH") << letter;
  for (int j = 0; j < 7; ++j) EXPECT_FALSE(visible(("LineLabel_" + std::to_string(j)).c_str()));
  EXPECT_TRUE(visible("btnClearAccuracy"));
  // Any coordinate edit hides the ratings.
  type("jump_x", "2");
  EXPECT_FALSE(visible("AccuracyIndicator_23"));
}

// Cancel in the Standard check's line question ends the question: no line's ratings are
// shown, and the check ends as it does after a line was given.
TEST_F(SetupFilesTest, AccuracyStandardLineQuestionCanBeCancelled) {
  complete_gate();
  // "9" is refused and asked again, and the nullopt answer cancels. That makes two questions, with
  // "3" still queued.
  dialogs_->input_answers = {std::string("9"), std::nullopt, std::string("3")};
  press("btnAccuracyCheck");
  ASSERT_EQ(dialogs_->questions.size(), 2u);
  EXPECT_EQ(dialogs_->input_answers.size(), 1u);  // "3" was never asked for
  for (int k = 0; k < 49; ++k)
    EXPECT_FALSE(visible(("AccuracyIndicator_" + std::to_string(k)).c_str())) << k;
  for (int j = 0; j < 7; ++j) EXPECT_FALSE(visible(("LineLabel_" + std::to_string(j)).c_str()));
  EXPECT_TRUE(visible("btnClearAccuracy"));
  // The cancelled check still writes its full report of 22 + 49 lines.
  EXPECT_EQ(split_lines(file_bytes(working_file("acc0307.txt"))).size(), 22u + 49u);
}

// A file whose coefficients do not map its own four points onto their survey positions
// (all 0, or one of them changed) is refused on Load; nothing of the set-up changes.
TEST_F(SetupFilesTest, AFileWhoseCoefficientsDoNotMatchItsPointsIsRefused) {
  complete_gate();
  const Snapshot before = snapshot();
  const std::size_t log_size = file_bytes(working_file("results_file.txt")).size();
  SetupFile good;
  good.description = "north end";
  good.points = state().calibration.points;
  good.coefficients = coefficients();

  // Each case scales one coefficient by its factor, or all of them when the index is 0. A factor
  // of 0 zeroes the whole set.
  const struct {
    const char* name;
    int coefficient;     // 0: all of them
    double factor;       // it is multiplied by
    const char* detail;  // what the message says of the first point that does not fit
  } cases[] = {
      {"zeros.ipt", 0, 0, "The survey position of point 1 (upper right) has no place"},
      {"c1.ipt", 1, 1.01, "They put the survey position of point 1 (upper right) "},
      {"c5.ipt", 5, 1.01, "They put the survey position of point 1 (upper right) "},
      {"c8.ipt", 8, 1.001, "They put the survey position of point 2 (lower right) 0.55 pixels "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SetupFile bad = good;
    for (int i = 1; i <= 8; ++i) {
      if (k.coefficient == 0 || k.coefficient == i) bad.coefficients[i] *= k.factor;
    }
    const auto file = folder_ / k.name;
    ASSERT_TRUE(write_setup_file(file, bad).ok);
    // Clearing the recorded questions makes the message count and title refer to this load only.
    dialogs_->questions.clear();
    load(file);
    ASSERT_EQ(dialogs_->message_texts().size(), 1u);
    const std::string message = dialogs_->message_texts()[0];
    // rfind at position 0 tests that the message starts with the whole expected prefix.
    EXPECT_EQ(message.rfind("The setup file \"" + file.string() +
                                "\" cannot be used: its coefficients do not match its points. " +
                                k.detail,
                            0),
              0u)
        << message;
    EXPECT_EQ(dialogs_->questions.back().message.title, "Error Message");
    expect_same(snapshot(), before);
    EXPECT_EQ(icon(), "face02.ico");
  }
  EXPECT_EQ(file_bytes(working_file("results_file.txt")).size(), log_size);

  // Coefficients a little off, so that no point moves by half a pixel, still load.
  SetupFile near = good;
  // Scaling every coefficient by 1 + 1e-9 moves no point by half a pixel, so this file loads and
  // becomes the named file.
  for (int i = 1; i <= 8; ++i) near.coefficients[i] *= 1 + 1e-9;
  const auto file = folder_ / "near.ipt";
  ASSERT_TRUE(write_setup_file(file, near).ok);
  dialogs_->questions.clear();
  load(file);
  EXPECT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts()[0];
  EXPECT_EQ(state().calibration.complete, true);
  EXPECT_EQ(text("ipt_file_description"), file.string());
}

// Save and Load open their dialog in the folder the program works in (here the per-user
// folder, as when the program's own folder cannot be written), and a failed Save leaves
// the screen showing the file last saved.
TEST_F(SetupFilesTest, DialogsOpenInTheWorkingFolderAndAFailedSaveKeepsTheLastName) {
  complete_gate();
  // Pointing the working folder at the per-user folder shows that both dialogs start there.
  state().folders.working = user_folder_.str();
  const auto saved = user_folder_ / "north.ipt";
  save_as(saved, "north end");
  ASSERT_TRUE(dialogs_->message_texts().empty());
  EXPECT_EQ(dialogs_->questions[0].file.folder, user_folder_.str());
  load(saved);
  EXPECT_EQ(dialogs_->questions.back().file.folder, user_folder_.str());
  ASSERT_TRUE(dialogs_->message_texts().empty());
  // Grid 1 is copied after the successful load so the failed save can be compared against it as a
  // whole.
  const StoredGrid grid = state().calibration.grids[1];

  const auto blocked = user_folder_ / "taken.ipt";
  std::filesystem::create_directory(blocked);
  write(blocked / "inside.txt", "keep me");
  // The failed save must keep the boxes, file name, description and all of grid 1 from the last
  // good save.
  save_as(blocked, "another description");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(text("ipt_file_description"), saved.string());
  EXPECT_EQ(text("ipt_file_description_2"), "north end");
  EXPECT_EQ(state().calibration.grids[1].file_name, saved.string());
  EXPECT_EQ(state().calibration.grids[1].description, "north end");
  EXPECT_TRUE(state().calibration.grids[1] == grid);
}

}  // namespace
}  // namespace pathvane::testing

// Several videos measured one after another in one run of the program, as at a
// tournament: the set-up, the setup picture and the record's account of the set-up always
// belong to the video on show, never to the one before.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTransform>
#include <array>
#include <string>

#include "app/measuring_cycle.h"
#include "core/number_text.h"
#include "core/pass_record.h"
#include "core/setup_file.h"
#include "core/text_file.h"
#include "screens/drawing_canvas.h"
#include "support/fixture_video.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

// A gate seen from behind the near buoys, in twips of an 800 x 600 picture, with the
// survey frame of the standard course (far gate at y 0, near gate at y -259).
struct GatePoint {
  const char* option;
  const char* survey_x_box;
  const char* survey_y_box;
  int point;
};
constexpr std::array<GatePoint, 4> kGate{{{"upper_left_button", "ul_survey_x", "ul_survey_y", 3},
                                          {"upper_right_button", "ur_survey_x", "ur_survey_y", 1},
                                          {"lower_left_button", "ll_survey_x", "ll_survey_y", 4},
                                          {"lower_right_button", "lr_survey_x", "lr_survey_y", 2}}};

std::array<CalibrationPoint, 5> wide_gate() {
  std::array<CalibrationPoint, 5> p{};
  p[1] = {8000, 2000, 2.5, 0};      // upper right
  p[2] = {11000, 7000, 2.5, -259};  // lower right
  p[3] = {2000, 2000, 0, 0};        // upper left
  p[4] = {1000, 7000, 0, -259};     // lower left
  return p;
}

class VideoSwitchTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FixtureOptions landscape;
    landscape.width = 320;
    landscape.height = 240;
    landscape.frames = 40;
    first_ = write_fixture_video(folder_ / "first.avi", landscape).path;
    FixtureOptions wide;
    wide.kind = FixtureKind::H264BframesMp4;
    wide.width = 480;
    wide.height = 270;
    wide.frames = 40;
    second_ = write_fixture_video(folder_ / "second.mp4", wide).path;
    // A phone filming upright: stored 320 x 180, turned a quarter to stand 180 x 320.
    FixtureOptions upright = wide;
    upright.width = 320;
    upright.height = 180;
    upright.rotation = 90;
    upright_ = write_fixture_video(folder_ / "upright.mp4", upright).path;
    // The setup file of the first camera.
    SetupFile file;
    file.description = "First camera";
    file.points = wide_gate();
    const SolveResult solved = solve_calibration(file.points);
    ASSERT_TRUE(solved.solved);
    file.coefficients = solved.coefficients;
    setup_file_ = folder_ / "first.ipt";
    ASSERT_TRUE(write_setup_file(setup_file_, file).ok);
    start();
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }

  void click(const char* screen_name, const char* name) {
    auto* button = control<QAbstractButton>(screen_name, name);
    ASSERT_NE(button, nullptr);
    button->click();
  }
  void trigger(const char* screen_name, const char* name) {
    auto* action = screen(screen_name)->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  QString text(const char* screen_name, const char* name) {
    auto* box = control<QLineEdit>(screen_name, name);
    return box ? box->text() : QString();
  }

  // From the start screen (or back to it from the video screen): the video, Next Screen.
  void open(const std::filesystem::path& video) {
    if (QWidget* shown = screen("fSelect"); shown && shown->isVisible())
      click("fSelect", "cmdExit");
    control<QLineEdit>("Form1", "txtCapturedFiles")
        ->setText(QString::fromStdString(video.string()));
    click("Form1", "Command1");
    ASSERT_TRUE(screen("fSelect")->isVisible());
  }
  // Selects the setup frame and proceeds to the setup screen.
  void to_setup(int frame) {
    control<QLineEdit>("fSelect", "Text1")->setText(QString::number(frame));
    click("fSelect", "cmdControl_1");
    click("fSelect", "btnSelectSetup");
    click("fSelect", "btnGoToSetup");
    ASSERT_TRUE(screen("Grid_Setup")->isVisible()) << "no setup screen";
  }
  // Leaves the setup screen (yes to leaving it incomplete).
  void leave_setup() {
    trigger("Grid_Setup", "gridExit");
    ASSERT_TRUE(screen("fSelect")->isVisible());
  }
  void load_setup_file() {
    dialogs_->file_answers.push_back(setup_file_.string());
    trigger("Grid_Setup", "gridLoad");
  }
  // Marks the four gate buoys by hand at the given picture pixels and presses Complete.
  void mark_and_complete(const std::array<QPoint, 5>& pixel) {
    auto* canvas = control<DrawingCanvas>("Grid_Setup", "picture_area");
    ASSERT_NE(canvas, nullptr);
    const std::array<CalibrationPoint, 5> survey = wide_gate();
    for (const GatePoint& g : kGate) {
      control<QRadioButton>("Grid_Setup", g.option)->setChecked(true);
      QTest::mouseClick(canvas, Qt::LeftButton, {}, pixel[static_cast<std::size_t>(g.point)]);
      const CalibrationPoint& s = survey[static_cast<std::size_t>(g.point)];
      control<QLineEdit>("Grid_Setup", g.survey_x_box)
          ->setText(QString::fromStdString(number_field(s.survey_x)).trimmed());
      control<QLineEdit>("Grid_Setup", g.survey_y_box)
          ->setText(QString::fromStdString(number_field(s.survey_y)).trimmed());
    }
    click("Grid_Setup", "Load");  // Complete
  }
  QString state_icon() {
    auto* icon = control<QLabel>("Grid_Setup", "grid_state_icon");
    return icon ? icon->property("picture_file").toString() : QString();
  }
  // The frame number painted on the picture the setup screen shows, and its size.
  QImage setup_picture() {
    auto* canvas = control<DrawingCanvas>("Grid_Setup", "picture_area");
    return canvas ? canvas->picture().convertToFormat(QImage::Format_RGB888) : QImage();
  }
  static int painted_number(const QImage& picture) {
    return read_frame_number(picture.constBits(), picture.width(), picture.height(),
                             static_cast<int>(picture.bytesPerLine()));
  }
  // The number painted on the stored picture of a video shown turned a quarter clockwise.
  static int painted_number_turned(const QImage& picture) {
    return painted_number(
        picture.transformed(QTransform().rotate(-90)).convertToFormat(QImage::Format_RGB888));
  }

  std::filesystem::path first_, second_, upright_, setup_file_;
};

// A set-up completed on one video is not complete on the next: the setup screen says so,
// Proceed to Measure refuses, and the set-up, kept, is complete again on its own video.
TEST_F(VideoSwitchTest, SetupOfOneVideoIsNotCompleteOnTheNext) {
  open(first_);
  to_setup(10);
  load_setup_file();
  ASSERT_TRUE(program_->state().calibration.complete);
  EXPECT_EQ(state_icon(), "face02.ico");
  leave_setup();

  open(second_);
  EXPECT_FALSE(program_->state().calibration.complete) << "the first video's set-up is applied";
  to_setup(12);
  EXPECT_EQ(state_icon(), "msgbox03.ico");
  // The marks are kept, for Complete to confirm or Load to replace.
  EXPECT_EQ(program_->state().calibration.point(GateBuoy::UpperLeft).screen_x, 2000);
  leave_setup();
  const std::size_t before = dialogs_->message_texts().size();
  click("fSelect", "btnGoToMeasure");
  EXPECT_FALSE(program_->cycle().running());
  ASSERT_EQ(dialogs_->message_texts().size(), before + 1);
  EXPECT_EQ(
      dialogs_->message_texts().back(),
      "The setup must be OK to proceed.  Return to the setup screen and create a valid setup");

  // Back on the first video, its set-up stands complete again.
  open(first_);
  EXPECT_TRUE(program_->state().calibration.complete);
  // A picture of another size (640 x 480 ticked) is not the one the set-up was made on.
  click("fSelect", "cb640x480");
  to_setup(10);
  EXPECT_FALSE(program_->state().calibration.complete);
  EXPECT_EQ(state_icon(), "msgbox03.ico");
  leave_setup();
  // On the second video, the operator confirms the kept marks with Complete.
  open(second_);
  click("fSelect", "cb800x600");
  to_setup(12);
  click("Grid_Setup", "Load");
  EXPECT_TRUE(program_->state().calibration.complete);
  EXPECT_EQ(text(("Grid_Setup"), "ipt_file_description").toStdString(), setup_file_.string())
      << "marks confirmed unchanged still come from the file";
}

// Each Proceed to Setup shows the frame just captured, whichever video it comes from.
TEST_F(VideoSwitchTest, SetupScreenShowsTheFrameJustCaptured) {
  open(upright_);
  to_setup(30);
  EXPECT_EQ(painted_number_turned(setup_picture()), 30);
  leave_setup();
  open(second_);
  to_setup(21);
  const QImage shown = setup_picture();
  EXPECT_EQ(painted_number(shown), 21) << "the setup screen shows a stale picture";
  EXPECT_EQ(shown.size(), QSize(800, 600));
  leave_setup();
  // The same video, another frame.
  to_setup(7);
  EXPECT_EQ(painted_number(setup_picture()), 7);
}

// A set-up marked by hand names itself so on the screen, in the set-up log and in the
// record, not the file loaded on the video before; its ratios are worked out from its own
// marks, with the back-ratio warning.
TEST_F(VideoSwitchTest, HandMarkedSetupNamesItselfAndHasItsOwnRatios) {
  open(first_);
  to_setup(10);
  load_setup_file();
  ASSERT_TRUE(program_->state().calibration.complete);
  const double width_twips = 15.0 * program_->state().screen_width_px;
  EXPECT_DOUBLE_EQ(program_->state().calibration.back_ratio, 6000 * 100 / width_twips);
  leave_setup();

  open(second_);
  to_setup(12);
  // The far gate spans 15 pixels of the picture.
  std::array<QPoint, 5> pixels{};
  pixels[3] = {390, 150};  // upper left
  pixels[1] = {405, 150};  // upper right
  pixels[4] = {100, 500};  // lower left
  pixels[2] = {700, 500};  // lower right
  const std::size_t before = dialogs_->message_texts().size();
  mark_and_complete(pixels);
  const Calibration& c = program_->state().calibration;
  ASSERT_TRUE(c.complete);
  EXPECT_DOUBLE_EQ(c.back_ratio, 15 * 15 * 100 / width_twips);
  EXPECT_DOUBLE_EQ(c.front_ratio, 600 * 15 * 100 / width_twips);
  const std::string warning = "Warning - back ratio is " +
                              std::to_string(static_cast<int>(c.back_ratio)) +
                              "% where 16% minimum is required";
  const std::vector<std::string> messages = dialogs_->message_texts();
  EXPECT_EQ(std::vector<std::string>(messages.begin() + static_cast<std::ptrdiff_t>(before),
                                     messages.end()),
            std::vector<std::string>{warning});

  const std::string origin = "marked by hand on frame 12, 03-07-2026";
  EXPECT_EQ(text("Grid_Setup", "ipt_file_description").toStdString(), origin);
  EXPECT_EQ(text("Grid_Setup", "ipt_file_description_2").toStdString(), "");
  const PassRecord record = state_pass_record(program_->state(), fixed_time(), "test");
  EXPECT_EQ(record.calibration.grids[1].file_name, origin);
  EXPECT_EQ(record.calibration.grids[1].description, "");
  // The set-up log's entry of this Complete: "New Set-up now in place", then the two
  // description lines.
  std::string log_text;
  ASSERT_TRUE(read_text(program_->working_file("results_file.txt"), log_text));
  const std::vector<std::string> log = split_lines(log_text);
  std::size_t last_entry = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].find("New Set-up now in place") != std::string::npos) last_entry = i;
  }
  ASSERT_LT(last_entry + 2, log.size());
  EXPECT_EQ(log[last_entry + 1], origin);
  EXPECT_EQ(log[last_entry + 2], "");
}

// A video filmed upright is captured in its own shape, fitted inside the output size, and
// the set-up is marked on that picture.
TEST_F(VideoSwitchTest, UprightVideoKeepsItsShapeInTheCapture) {
  open(first_);
  to_setup(10);
  EXPECT_EQ(setup_picture().size(), QSize(800, 600));
  leave_setup();
  open(upright_);
  to_setup(30);
  const QImage shown = setup_picture();
  // 180 x 320 fitted inside 800 x 600: 600 high, 337.5 (to 338) wide.
  EXPECT_EQ(shown.size(), QSize(338, 600)) << "the upright picture is stretched";
  EXPECT_EQ(painted_number_turned(shown), 30);
  // The first video's setup file, made on 800 x 600, does not fit this picture.
  const std::size_t before = dialogs_->message_texts().size();
  load_setup_file();
  ASSERT_GT(dialogs_->message_texts().size(), before);
  EXPECT_NE(dialogs_->message_texts().back().find("picture of another size"), std::string::npos)
      << dialogs_->message_texts().back();
}

}  // namespace
}  // namespace pathvane::testing

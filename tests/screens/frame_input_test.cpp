// What the video screen does with frame numbers that are not frames of the open video,
// and with no video open at all: it refuses with a message and leaves everything as it
// was, instead of planning, setting up or measuring something the operator cannot see.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/projective.h"
#include "core/text_file.h"
#include "platform/player_widget.h"
#include "screens/measure_screen.h"
#include "screens/video_screen.h"
#include "support/fixture_video.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

constexpr int kFrames = 200;  // frames 0 to 199

class FrameInputTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FixtureOptions options;
    options.frames = kFrames;
    video_ = write_fixture_video(folder_ / "pass.avi", options);
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }

  // The start screen's Next Screen with file.
  void next_screen(const std::string& file) {
    control<QLineEdit>("Form1", "txtCapturedFiles")->setText(QString::fromStdString(file));
    QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  }
  VideoScreen& open_pass() {
    start();
    next_screen(video_.path.string());
    EXPECT_TRUE(dialogs_->questions.empty());
    return program_->video_screen();
  }
  template <typename T>
  T* c(const char* name) const {
    return control<T>("fSelect", name);
  }
  void click(const char* name) { QTest::mouseClick(c<QAbstractButton>(name), Qt::LeftButton); }
  QString text(const char* name) const { return c<QLineEdit>(name)->text(); }
  // Types into Selected Frame as the operator does, then presses the button.
  void select(const char* typed, const char* button) {
    QLineEdit* selected = c<QLineEdit>("Text1");
    selected->selectAll();
    QTest::keyClick(selected, Qt::Key_Delete);
    QTest::keyClicks(selected, typed);
    click(button);
  }

  // A solved set-up, so that only the video and the frames stand in the way.
  void calibrate() {
    std::array<CalibrationPoint, 5> p{};
    p[1] = {6000, 2000, 2.5, 0};
    p[2] = {9000, 6000, 2.5, -259};
    p[3] = {4000, 2000, 0, 0};
    p[4] = {1000, 6000, 0, -259};
    const SolveResult solved = solve_calibration(p);
    ASSERT_TRUE(solved.solved);
    Calibration& c = program_->state().calibration;
    c.coefficients = solved.coefficients;
    c.points = p;
    c.complete = true;
  }

  // An operator who records every frame shown at once, so that a measurement that
  // should not have started still comes to an end.
  void record_whatever_is_shown() {
    MeasureScreen* measure = &program_->measure_screen();
    QObject::connect(measure, &MeasureScreen::sample_ready, measure, [this, measure] {
      ++frames_measured_;
      QTimer::singleShot(0, measure, [measure] {
        QTest::mouseClick(measure->findChild<QPushButton*>("Command1"), Qt::LeftButton);
      });
    });
  }

  FixtureVideo video_;
  int frames_measured_ = 0;
};

// Full Path Every Frame up to frame 2000000000: refused from the two numbers at once; no
// list of two thousand million frames is made first.
TEST_F(FrameInputTest, AHugeFullPathIsRefusedBeforeAnyFrameListIsMade) {
  VideoScreen& screen = open_pass();
  calibrate();
  record_whatever_is_shown();
  control<QRadioButton>("Form1", "optAllFrames")->setChecked(true);
  control<QRadioButton>("Form1", "Option11")->setChecked(true);  // every frame
  select("10", "btnSelectStart");
  for (const char* end : {"1e300", "2000000000", "200000000"}) {
    SCOPED_TRACE(end);
    dialogs_->questions.clear();
    c<QLineEdit>("Text1")->setText(end);  // the full path ends at Selected Frame
    click("btnGoToMeasure");
    ASSERT_EQ(dialogs_->message_texts().size(), 1u);
    const std::string message = dialogs_->message_texts()[0];
    ASSERT_NE(message.find("frame numbers 1 to 700"), std::string::npos) << message;
    EXPECT_NE(message.find("from frame 10 to frame "), std::string::npos) << message;
    EXPECT_EQ(frames_measured_, 0);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_FALSE(program_->measure_screen().isVisible());
  }
}

// Select Setup, Select Start and Select Ending take only a whole frame number of the open
// video, 0 to its last frame; anything else is refused with a message naming the field,
// the text and the range, and the earlier selection and plan stay.
TEST_F(FrameInputTest, SelectButtonsTakeOnlyFramesOfTheOpenVideo) {
  open_pass();
  select("5", "btnSelectSetup");
  select("10", "btnSelectStart");
  select("150", "btnSelectLast");
  ASSERT_TRUE(dialogs_->questions.empty());
  const RunState& state = program_->state();
  ASSERT_EQ(state.pass_frame_count, 141);
  const double samples = state.sample_count;
  const double first_frame = state.sample_frame[1];
  const std::string steps = file_bytes(working_file("steps.txt"));

  const struct {
    const char* button;
    const char* what;
  } buttons[] = {{"btnSelectSetup", "setup frame"},
                 {"btnSelectStart", "start frame"},
                 {"btnSelectLast", "ending frame"}};
  for (const auto& b : buttons) {
    for (const char* typed : {"abc", "-5", "45.7", "200", "1e2", "12abc", "99999999999999999999"}) {
      SCOPED_TRACE(std::string(b.button) + " '" + typed + "'");
      dialogs_->questions.clear();
      select(typed, b.button);
      ASSERT_EQ(dialogs_->message_texts().size(), 1u);
      EXPECT_EQ(dialogs_->message_texts()[0], "The Selected Frame \"" + std::string(typed) +
                                                  "\" cannot be selected as the " + b.what +
                                                  ": the frames of this video are the whole "
                                                  "numbers 0 to 199.");
      EXPECT_EQ(dialogs_->questions[0].message.icon, DialogIcon::Exclamation);
      EXPECT_EQ(text("txtSetupFrame"), "5");
      EXPECT_EQ(text("txtStartFrame"), "10");
      EXPECT_EQ(text("txtLastFrame"), "150");
      EXPECT_EQ(state.pass_frame_count, 141);
      EXPECT_EQ(state.sample_count, samples);
      EXPECT_EQ(state.sample_frame[1], first_frame);
      EXPECT_EQ(file_bytes(working_file("steps.txt")), steps);
    }
  }

  // The first and the last frame are frames; blanks around the number do not matter.
  dialogs_->questions.clear();
  select("0", "btnSelectSetup");
  select(" 199 ", "btnSelectLast");
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_EQ(text("txtSetupFrame"), "0");
  EXPECT_EQ(text("txtLastFrame"), "199");
  EXPECT_EQ(state.pass_frame_count, 190);
}

// Full path ends at Selected Frame, which the operator may type past the last frame: the
// measurement is refused instead of measuring the last frame again and again.
TEST_F(FrameInputTest, MeasuringFramesPastTheEndOfTheVideoIsRefused) {
  VideoScreen& screen = open_pass();
  calibrate();
  record_whatever_is_shown();
  control<QRadioButton>("Form1", "optAllFrames")->setChecked(true);
  control<QRadioButton>("Form1", "Option12")->setChecked(true);  // every second frame
  select("150", "btnSelectStart");
  c<QLineEdit>("Text1")->setText("260");
  click("btnGoToMeasure");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0],
            "Frame 200 is to be measured, but the open video has frames 0 to 199 only. Select "
            "the start and end frames of the pass in this video again.");
  EXPECT_EQ(frames_measured_, 0);
  EXPECT_TRUE(screen.isVisible());
  EXPECT_FALSE(std::filesystem::exists(working_file("boatpath.txt")));
}

// A video that fails to open (a zero-byte file) after the frames were selected in
// another: neither Proceed to Setup nor Proceed to Measure works on the empty picture.
TEST_F(FrameInputTest, NoVideoOpenRefusesSetupAndMeasurement) {
  VideoScreen& screen = open_pass();
  select("5", "btnSelectSetup");
  select("10", "btnSelectStart");
  select("150", "btnSelectLast");
  calibrate();
  record_whatever_is_shown();
  const std::filesystem::path empty = folder_ / "empty.avi";
  ASSERT_TRUE(replace_text(empty, "").ok);
  click("cmdExit");
  next_screen(empty.string());
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);  // the file could not be opened
  ASSERT_TRUE(screen.player().FileName().isEmpty());

  const std::string expected_start =
      "The video file \"" + empty.string() + "\" could not be opened, so no video is open: ";
  click("btnGoToSetup");
  ASSERT_EQ(dialogs_->message_texts().size(), 2u);
  EXPECT_EQ(dialogs_->message_texts()[1],
            expected_start +
                "there is nothing to set up. Open the video of the pass (Next Screen on the "
                "start screen, or OpenFile here) first.");
  EXPECT_TRUE(screen.isVisible());
  EXPECT_FALSE(program_->has_setup_screen());

  click("btnGoToMeasure");
  ASSERT_EQ(dialogs_->message_texts().size(), 3u);
  EXPECT_EQ(dialogs_->message_texts()[2].rfind(expected_start + "there is nothing to measure.", 0),
            0u)
      << dialogs_->message_texts()[2];
  EXPECT_EQ(frames_measured_, 0);
  EXPECT_FALSE(program_->state().pass_measured);
  EXPECT_FALSE(std::filesystem::exists(working_file("deviation.txt")));

  // Nor can frames be selected while no video is open.
  select("12", "btnSelectStart");
  ASSERT_EQ(dialogs_->message_texts().size(), 4u);
  EXPECT_EQ(dialogs_->message_texts()[3],
            "No video is open, so the Selected Frame \"12\" cannot be selected as the start "
            "frame. Open the video of the pass first.");
  EXPECT_EQ(text("txtStartFrame"), "10");
}

// A file name longer than the system allows is named as such, shortened, instead of being
// reported as a file that does not exist.
TEST_F(FrameInputTest, AVideoFileNameTooLongForTheSystemIsSaidToBeSo) {
  start();
  const std::string long_name = (folder_ / (std::string(300, 'p') + ".avi")).string();
  next_screen(long_name);
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  const std::string message = dialogs_->message_texts()[0];
  EXPECT_NE(message.find("is too long for the system"), std::string::npos) << message;
  EXPECT_NE(message.find("(" + std::to_string(long_name.size()) + " characters)"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("does not exist"), std::string::npos) << message;
  EXPECT_LT(message.size(), 300u) << message;
  EXPECT_TRUE(program_->video_screen().player().FileName().isEmpty());
}

}  // namespace
}  // namespace pathvane::testing

// Suggest Frames on the video screen of the sample pass: with the standard set-up loaded
// for this video, the start and ending frames come out within a frame of the truth's and
// the plan is made from them; without a set-up of this video the operator is told what to
// do and the frame fields stay as they were.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "screens/video_screen.h"
#include "support/pass_truth.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

const std::filesystem::path kSamples = std::filesystem::path(PATHVANE_BINARY_DIR) / "samples";
const std::filesystem::path kSample = kSamples / "SamplePass.avi";

class SuggestFramesTest : public ProgramTest {
 protected:
  void TearDown() override {
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }
  void click(const char* screen_name, const char* name) {
    auto* b = control<QAbstractButton>(screen_name, name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  QString text(const char* name) { return control<QLineEdit>("fSelect", name)->text(); }
  QString suggestion() { return control<QLabel>("fSelect", "lblSuggestFrames")->text(); }

  // Setup frame 20, Proceed to Setup, the standard setup file of the sample camera, Return.
  void set_up_sample() {
    control<QAbstractButton>("fSelect", "cb800x600")->setChecked(true);
    control<QLineEdit>("fSelect", "Text1")->setText("20");
    click("fSelect", "cmdControl_1");
    click("fSelect", "btnSelectSetup");
    click("fSelect", "btnGoToSetup");
    ASSERT_NE(screen("Grid_Setup"), nullptr);
    dialogs_->file_answers.push_back((kSamples / "SlalomOK.ipt").string());
    control<QAction>("Grid_Setup", "gridLoad")->trigger();
    ASSERT_TRUE(program_->state().calibration.complete);
    control<QAction>("Grid_Setup", "gridExit")->trigger();
    ASSERT_TRUE(screen("fSelect")->isVisible());
  }
};

TEST_F(SuggestFramesTest, FillsTheStartAndEndingFramesWithinAFrameOfTheCrossings) {
  const PassTruth truth = read_pass_truth(kSample);
  open_video_screen(kSample.string());
  set_up_sample();
  ASSERT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts()[0];

  click("fSelect", "cmdSuggestFrames");
  // The screen stays live meanwhile: the label tells how far the search has got.
  QTRY_VERIFY_WITH_TIMEOUT(
      suggestion().startsWith("Looking for the boat") || suggestion().startsWith("Suggested"),
      60000);
  QTRY_VERIFY_WITH_TIMEOUT(!suggestion().startsWith("Looking for the boat"), 600000);
  ASSERT_TRUE(suggestion().startsWith("Suggested: start")) << suggestion().toStdString();

  const int start = truth.buoys[0].start_frame;
  const int end = truth.buoys[0].end_frame;
  std::printf("suggested start %s (truth %d), end %s (truth %d)\n",
              text("txtStartFrame").toStdString().c_str(), start,
              text("txtLastFrame").toStdString().c_str(), end);
  EXPECT_LE(std::abs(text("txtStartFrame").toInt() - start), 1)
      << text("txtStartFrame").toStdString() << " for " << start;
  EXPECT_LE(std::abs(text("txtLastFrame").toInt() - end), 1)
      << text("txtLastFrame").toStdString() << " for " << end;
  // The same rule and plan as Select Start and Select Ending.
  const RunState& state = program_->state();
  ASSERT_TRUE(state.frames.start && state.frames.end);
  EXPECT_EQ(*state.frames.start, text("txtStartFrame").toLongLong());
  EXPECT_EQ(*state.frames.end, text("txtLastFrame").toLongLong());
  EXPECT_EQ(state.pass_frame_count, *state.frames.end - *state.frames.start + 1);
  EXPECT_GT(state.sample_count, 30);
  EXPECT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts()[0];
}

TEST_F(SuggestFramesTest, LeavingTheScreenStopsTheSearch) {
  open_video_screen(kSample.string());
  set_up_sample();
  click("fSelect", "cmdSuggestFrames");
  ASSERT_TRUE(suggestion().startsWith("Looking for the boat")) << suggestion().toStdString();
  click("fSelect", "cmdExit");  // Return to Start
  ASSERT_FALSE(screen("fSelect")->isVisible());
  EXPECT_EQ(suggestion(), "Suggest Frames stopped: the video screen was left");
  // Whatever the stopped search had posted is dropped.
  QCoreApplication::processEvents();
  EXPECT_EQ(suggestion(), "Suggest Frames stopped: the video screen was left");
  EXPECT_EQ(text("txtStartFrame"), "");
  EXPECT_EQ(text("txtLastFrame"), "");
}

TEST_F(SuggestFramesTest, WithoutASetUpOfThisVideoSaysWhatToDo) {
  open_video_screen(kSample.string());
  control<QLineEdit>("fSelect", "Text1")->setText("50");
  click("fSelect", "cmdControl_1");
  click("fSelect", "btnSelectStart");
  click("fSelect", "cmdSuggestFrames");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0],
            "Suggest Frames needs the set-up of this video: choose a setup frame, Proceed to "
            "Setup and mark the gate buoys, then come back.");
  EXPECT_EQ(text("txtStartFrame"), "50");
  EXPECT_EQ(text("txtLastFrame"), "");
  EXPECT_EQ(suggestion(), "");
  EXPECT_FALSE(program_->state().frames.end);
}

}  // namespace
}  // namespace pathvane::testing

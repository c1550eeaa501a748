// The video screen built on its own: its run state, recording dialogs and a video, with
// no program around it. What it does goes into the run state and out by its signals.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/run_state.h"
#include "platform/player_widget.h"
#include "screens/video_screen.h"
#include "support/fixture_video.h"
#include "support/recording_dialogs.h"
#include "support/temp_folder.h"

namespace pathvane::testing {
namespace {

// The screen is built straight from a RunState, with program and working folder both the temp
// folder, and opens the video named in details.
TEST(VideoScreenAloneTest, SelectsFramesAndHandsOverTheSetupFrameWithoutTheProgram) {
  TempFolder folder;
  // Records the questions asked while the test runs, so any message is read from dialogs.
  ScopedRecordingDialogs dialogs;
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 300;
  const FixtureVideo video = write_fixture_video(folder / "pass.avi", options);
  RunState state;
  state.folders.program = folder.str();
  state.folders.working = folder.str();
  state.details.video_file = video.path.string();

  VideoScreen screen(state);
  screen.show();
  ASSERT_EQ(screen.player().FileName().toStdString(), video.path.string());
  const auto select = [&](const char* frame, const char* button) {
    screen.findChild<QLineEdit*>("Text1")->setText(frame);
    QTest::mouseClick(screen.findChild<QPushButton*>(button), Qt::LeftButton);
  };
  select("7", "btnSelectSetup");
  select("20", "btnSelectStart");
  select("260", "btnSelectLast");
  EXPECT_EQ(state.frames.setup, 7);
  EXPECT_EQ(state.frames.start, 20);
  EXPECT_EQ(state.frames.end, 260);
  // Pass length is end - start + 1: 260 - 20 + 1 = 241.
  EXPECT_EQ(state.pass_frame_count, 241);
  EXPECT_GT(state.sample_count, 0);

  std::optional<CapturedFrame> handed;
  // The lambda copies the frame carried by setup_requested into handed, so handed stays empty
  // unless the signal fires.
  QObject::connect(&screen, &VideoScreen::setup_requested, &screen,
                   [&](const CapturedFrame& frame) { handed = frame; });
  QTest::mouseClick(screen.findChild<QPushButton*>("btnGoToSetup"), Qt::LeftButton);
  ASSERT_TRUE(handed) << ::testing::PrintToString(dialogs->message_texts());
  EXPECT_EQ(handed->frame_number, 7);
  // The handed frame is the player's own picture of setup frame 7.
  EXPECT_EQ(handed->frame, screen.player().current_image());
  EXPECT_TRUE(dialogs->message_texts().empty());
}

}  // namespace
}  // namespace pathvane::testing

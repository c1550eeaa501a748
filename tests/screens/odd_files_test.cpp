// Files that are not what they seem never stop the operator: a capture log that cannot be
// written does not stop a capture (told once), and a pipe given as the video is refused
// before it is opened, instead of waiting for ever for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/player_widget.h"
#include "screens/video_screen.h"
#include "support/fixture_video.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

using OddFilesTest = ProgramTest;

TEST_F(OddFilesTest, ACaptureLogThatCannotBeWrittenNeverStopsACapture) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 10;
  const FixtureVideo video = write_fixture_video(folder_ / "small.avi", options);
  // A folder stands where the log belongs: no line can be added to it.
  std::filesystem::create_directories(working_file("qxvidcapclipdebug.txt"));
  VideoScreen& screen = open_video_screen(video.path.string());
  dialogs_->questions.clear();
  ASSERT_TRUE(screen.player().land_on(3));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(screen.capture_frame().has_value()) << i;
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0].rfind(
                "The capture log \"qxvidcapclipdebug.txt\" could not be written: ", 0),
            0u)
      << dialogs_->message_texts()[0];
}

TEST_F(OddFilesTest, APipeAsTheVideoIsRefusedBeforeItIsOpened) {
  const std::filesystem::path pipe = folder_ / "pipe.avi";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  VideoScreen& screen = open_video_screen(pipe.string());
  EXPECT_TRUE(screen.player().FileName().isEmpty());
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_NE(dialogs_->message_texts()[0].find("is not a regular file"), std::string::npos)
      << dialogs_->message_texts()[0];
}

}  // namespace
}  // namespace pathvane::testing

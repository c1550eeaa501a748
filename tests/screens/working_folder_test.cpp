// Where the working files go: the per-user folder the environment names, made when
// missing, and never the program folder; a temporary folder when that one cannot be made.
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/app_folders.h"
#include "platform/player_widget.h"
#include "screens/video_screen.h"
#include "support/fixture_video.h"
#include "support/program_fixture.h"
#include "support/scoped_variable.h"

namespace pathvane::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

class WorkingFolderTest : public ProgramTest {
 protected:
  // Opens a small video from the program folder: the session log is written.
  void open_video() {
    FixtureOptions options;
    options.width = 160;
    options.height = 120;
    options.frames = 10;
    const FixtureVideo video = write_fixture_video(folder_ / "small.avi", options);
    VideoScreen& screen = open_video_screen(video.path.string());
    ASSERT_EQ(screen.player().FileName().toStdString(), video.path.string());
  }
};

TEST_F(WorkingFolderTest, LogsLandInTheFolderTheEnvironmentNamesAndNotInTheProgramFolder) {
  const fs::path chosen = user_folder_.path() / "not yet" / "pathvane";
  const ScopedVariable data(kDataFolderVariable, chosen.string());
  open_video();
  EXPECT_EQ(program_->state().folders.working, chosen.string());
  EXPECT_TRUE(fs::is_regular_file(chosen / "RecordLog.txt"));
  // The program folder holds what the test put there and nothing more.
  EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"small.avi"});
  EXPECT_TRUE(dialogs_->message_texts().empty());
}

TEST_F(WorkingFolderTest, AFolderThatCannotBeMadeGivesWayToTheTemporaryFolderAndIsNamedOnce) {
  // A file stands where the folder belongs.
  const fs::path blocked = user_folder_.path() / "taken";
  std::ofstream(blocked) << "a file";
  const ScopedVariable data(kDataFolderVariable, blocked.string());
  const TempFolder temporary;
  const ScopedVariable tmp("TMPDIR", temporary.str());
  open_video();
  const fs::path spare = temporary.path() / "pathvane";
  EXPECT_EQ(program_->state().folders.working, spare.string());
  EXPECT_TRUE(fs::is_regular_file(spare / "RecordLog.txt"));
  EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"small.avi"});
  const std::vector<std::string> messages = dialogs_->message_texts();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("\"" + blocked.string() + "\" cannot be written"), std::string::npos)
      << messages[0];
  EXPECT_NE(messages[0].find("\"" + spare.string() + "\" instead"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace pathvane::testing

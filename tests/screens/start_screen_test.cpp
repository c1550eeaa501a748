/*
 * Drives the start screen through the program fixture: each test calls start(), finds screens and
 * controls by object name with screen() and control(), clicks them with QTest, and checks the
 * widgets and the program's run state. Questions the screens ask are recorded in
 * dialogs_->questions instead of being shown, and answers to file requests are queued in
 * dialogs_->file_answers before the click that asks. state() is the run state the screens write
 * into, so the tests read it right after each click. A second fixture moves the program folder
 * before start() to check where working files then go.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QTest>

#include "core/pass_details.h"
#include "screens/start_screen.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

// Adds nothing to ProgramTest; it only groups these tests under their own name.
class StartScreenTest : public ProgramTest {};

TEST_F(StartScreenTest, OpensWithItsCaptionAndDefaults) {
  Program& program = start();
  QWidget* form = screen("Form1");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Video Slalom Pathvane");
  EXPECT_EQ(control<QLabel>("Form1", "Label1")->text(), "Video Slalom Pathvane");
  // Option6 is the default line length: its caption 11.25 comes back as line_length_text below,
  // while the stored effective length is 12.5, not the caption's value.
  EXPECT_TRUE(control<QRadioButton>("Form1", "Option6")->isChecked());
  EXPECT_TRUE(control<QRadioButton>("Form1", "optTowards")->isChecked());
  EXPECT_TRUE(control<QRadioButton>("Form1", "optRecordPath")->isChecked());
  // Option11 is the default frame interval, which details() reports as frame_interval 1.
  EXPECT_TRUE(control<QRadioButton>("Form1", "Option11")->isChecked());
  // The caption holds two spaces, and the check compares it exactly.
  EXPECT_EQ(control<QRadioButton>("Form1", "optAllFrames")->text(), "Full  Path Every Frame");
  EXPECT_EQ(program.state().details.effective_line_length, 12.5);
  EXPECT_FALSE(program.state().pass_measured);
  // folder_ and user_folder_ come from the fixture; working files go to user_folder_, not to the
  // program folder.
  EXPECT_EQ(program.state().folders.program, folder_.str());
  EXPECT_EQ(program.state().folders.working, user_folder_.str());
  // Only checked as positive, since the width depends on the display the test runs on.
  EXPECT_GT(program.state().screen_width_px, 0);
  // The measurement screen is loaded, hidden.
  QWidget* measure = screen("Measure");
  ASSERT_NE(measure, nullptr);
  EXPECT_FALSE(measure->isVisible());
  // No question was asked at start-up.
  EXPECT_TRUE(dialogs_->questions.empty());

  // details() gives the pass details built from the start screen; line_length_text is the chosen
  // option's caption, not the effective length kept in the run state.
  const PassDetails d = program.start_screen().details();
  EXPECT_EQ(d.line_length_text, "11.25");
  EXPECT_TRUE(d.towards_camera);
  EXPECT_FALSE(d.all_frames);
  EXPECT_EQ(d.frame_interval, 1);
}

TEST_F(StartScreenTest, LineLengthOptionsStoreTheirEffectiveLength) {
  Program& program = start();
  // Each case pairs an option's caption with the effective length it stores; from Option5 on the
  // two differ, e.g. Option7 reads 10.75 and stores 12.25.
  const struct {
    const char* option;
    const char* caption;
    double stored;
  } cases[] = {
      {"Option1", "18.25", 18.25}, {"Option2", "16.00", 16.0},  {"Option3", "14.25", 14.25},
      {"Option4", "13.00", 13.0},  {"Option5", "12.00", 12.75}, {"Option6", "11.25", 12.5},
      {"Option7", "10.75", 12.25}, {"Option8", "10.25", 12.0},  {"Option9", "9.75", 11.75},
      {"Option10", "9.25", 11.65},
  };
  // The options are clicked in order, so each click also unchecks the one before, and each case
  // reads the state after its own click.
  for (const auto& c : cases) {
    auto* option = control<QRadioButton>("Form1", c.option);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), c.caption);
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_TRUE(option->isChecked());
    // EXPECT_DOUBLE_EQ because values such as 11.65 are not exact in binary; the caption names the
    // failing case.
    EXPECT_DOUBLE_EQ(program.state().details.effective_line_length, c.stored) << c.caption;
    EXPECT_EQ(program.start_screen().details().line_length_text, c.caption);
  }
}

TEST_F(StartScreenTest, NextScreenWithoutAFileNameSaysSoAndStays) {
  start();
  // Command1 goes on to the video screen; with txtCapturedFiles empty it asks one OK question
  // instead.
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  const MessageRequest& m = dialogs_->questions[0].message;
  EXPECT_EQ(m.text, "You must indicate a captured video file before you can proceed.");
  EXPECT_EQ(m.buttons, DialogButtons::Ok);
  EXPECT_EQ(m.title, kApplicationTitle);
  EXPECT_TRUE(screen("Form1")->isVisible());
  // screen() gives nullptr for a screen never built, so this shows no video screen was made.
  EXPECT_EQ(screen("fSelect"), nullptr);
}

TEST_F(StartScreenTest, NextScreenHandsTheFileToTheVideoScreen) {
  Program& program = start();
  // Non-ASCII letters and a comma check that the names reach details() unchanged.
  control<QLineEdit>("Form1", "txtSkierName")->setText("Ånne Örsted");
  control<QLineEdit>("Form1", "txtDriver")->setText("Driver, with comma");
  QTest::mouseClick(control<QRadioButton>("Form1", "optAway"), Qt::LeftButton);
  QTest::mouseClick(control<QRadioButton>("Form1", "optAllFrames"), Qt::LeftButton);
  // Option14 is the every-sixth-frame interval, seen below as frame_interval 6.
  QTest::mouseClick(control<QRadioButton>("Form1", "Option14"), Qt::LeftButton);
  // Blanks and a non-ASCII letter in the path check that the name is handed on unchanged; the file
  // is never written.
  const std::string file = (folder_ / "passes with blanks/prøve pass.avi").string();
  control<QLineEdit>("Form1", "txtCapturedFiles")->setText(QString::fromStdString(file));
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);

  // A message here may come from the video screen failing to open the unwritten file; the check
  // only rules out the start screen's no-file refusal.
  EXPECT_TRUE(dialogs_->message_texts().empty() ||
              dialogs_->message_texts()[0].find("You must") == std::string::npos);
  QWidget* video = screen("fSelect");
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->isVisible());
  EXPECT_FALSE(screen("Form1")->isVisible());

  const PassDetails d = program.start_screen().details();
  EXPECT_EQ(d.skier_name, "Ånne Örsted");
  EXPECT_EQ(d.driver, "Driver, with comma");
  EXPECT_EQ(d.video_file, file);
  EXPECT_FALSE(d.towards_camera);
  EXPECT_TRUE(d.all_frames);
  EXPECT_EQ(d.frame_interval, 6);
}

// Each frame's options exclude each other only: the frame interval options nested in the
// measurement method's frame leave the method as chosen, and a click on the chosen option
// keeps it chosen. The pass details follow every click.
TEST_F(StartScreenTest, NestedFramesKeepTheirOwnChoiceUnderRealClicks) {
  Program& program = start();
  auto* all_frames = control<QRadioButton>("Form1", "optAllFrames");
  auto* record = control<QRadioButton>("Form1", "optRecordPath");
  auto* every_second = control<QRadioButton>("Form1", "Option12");
  auto* every_sixth = control<QRadioButton>("Form1", "Option14");
  auto* towards = control<QRadioButton>("Form1", "optTowards");
  // Reads the pair from the run state, so each check sees what the last click stored rather than
  // the widgets.
  const auto method_and_interval = [&] {
    return std::pair{program.state().details.all_frames, program.state().details.frame_interval};
  };

  // The method starts on optRecordPath, so this click moves it to all frames while the interval
  // stays at its default 1.
  QTest::mouseClick(all_frames, Qt::LeftButton);
  EXPECT_EQ(method_and_interval(), std::pair(true, 1));
  for (int i = 0; i < 2; ++i) {  // clicking the chosen option again changes nothing
    QTest::mouseClick(all_frames, Qt::LeftButton);
    EXPECT_TRUE(all_frames->isChecked());
    EXPECT_FALSE(record->isChecked());
    EXPECT_EQ(method_and_interval(), std::pair(true, 1));
  }
  // Option12 sits in its own exclusive group: two clicks leave it checked and all_frames
  // untouched.
  QTest::mouseClick(every_second, Qt::LeftButton);
  QTest::mouseClick(every_second, Qt::LeftButton);
  EXPECT_TRUE(all_frames->isChecked());
  EXPECT_TRUE(every_second->isChecked());
  EXPECT_EQ(method_and_interval(), std::pair(true, 2));
  // Clicking the method again leaves the interval choice as it was.
  QTest::mouseClick(all_frames, Qt::LeftButton);
  EXPECT_TRUE(all_frames->isChecked());
  EXPECT_TRUE(every_second->isChecked());
  QTest::mouseClick(every_sixth, Qt::LeftButton);
  EXPECT_FALSE(every_second->isChecked());
  EXPECT_EQ(method_and_interval(), std::pair(true, 6));
  // optTowards is checked from the start; the click must keep it checked and the details
  // unchanged.
  QTest::mouseClick(towards, Qt::LeftButton);
  EXPECT_TRUE(towards->isChecked());
  EXPECT_TRUE(program.state().details.towards_camera);

  // Switching the method keeps the interval, and the other way round.
  QTest::mouseClick(record, Qt::LeftButton);
  EXPECT_FALSE(all_frames->isChecked());
  EXPECT_TRUE(every_sixth->isChecked());
  EXPECT_EQ(method_and_interval(), std::pair(false, 6));
  EXPECT_TRUE(program.state().details.record_path);
}

TEST_F(StartScreenTest, BrowseFillsTheFileNameAndCancelKeepsIt) {
  start();
  auto* name = control<QLineEdit>("Form1", "txtCapturedFiles");
  auto* browse = control<QPushButton>("Form1", "Command2");
  // One answer is queued for the first Browse; the second finds the queue empty, which here counts
  // as a cancel.
  dialogs_->file_answers.push_back(std::string("/videos/pass one.avi"));
  QTest::mouseClick(browse, Qt::LeftButton);
  EXPECT_EQ(name->text(), "/videos/pass one.avi");
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  const FileRequest& request = dialogs_->questions[0].file;
  EXPECT_EQ(request.mode, FileDialogMode::Open);
  // Every kind of video the program opens first, then AVI files, then any file.
  const std::string all_videos = request.filter.substr(0, request.filter.find('|'));
  // The first filter section runs up to the first '|'; rfind at position 0 checks it begins with
  // the label, and each extension must lie within it.
  EXPECT_EQ(all_videos.rfind("Video files (", 0), 0u) << request.filter;
  for (const char* extension : {"*.avi", "*.mp4", "*.mov", "*.mkv", "*.m4v", "*.mts"}) {
    EXPECT_NE(all_videos.find(extension), std::string::npos) << extension;
  }
  // The AVI entry and the catch-all entry follow, in that order, each closed by '|'.
  EXPECT_NE(request.filter.find("|Video Files (*.avi)|*.avi|All Files (*.*)|*.*|"),
            std::string::npos)
      << request.filter;
  EXPECT_EQ(request.filter_index, 1);

  // No answer is queued, so the name field keeps the file chosen before.
  QTest::mouseClick(browse, Qt::LeftButton);  // cancelled
  EXPECT_EQ(name->text(), "/videos/pass one.avi");
}

TEST_F(StartScreenTest, BrowseOpensInTheSamplesFolderWhenNoFileIsChosen) {
  // The samples folder is made under the program folder before start(), so Browse with an empty
  // name opens there.
  std::filesystem::create_directory(folder_ / "samples");
  start();
  QTest::mouseClick(control<QPushButton>("Form1", "Command2"), Qt::LeftButton);
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].file.folder, (folder_ / "samples").string());
}

TEST_F(StartScreenTest, ManualOpensWithoutBlockingAndReturnHidesIt) {
  start();
  auto* form = static_cast<QMainWindow*>(screen("Form1"));
  QAction* manual = form->findChild<QAction*>("mnuManual");
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual->text(), "&Read Manual");
  // trigger() runs the menu action directly; the manual is not modal, so the call returns with the
  // window still shown.
  manual->trigger();
  QWidget* m = screen("Manual");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->isVisible());
  EXPECT_FALSE(m->isModal());
  EXPECT_EQ(m->windowTitle(), "Slalom Pathvane Program Manual");
  auto* text = control<QPlainTextEdit>("Manual", "Text1");
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->toPlainText().contains("HOW THE PROGRAM WORKS"));
  EXPECT_TRUE(text->toPlainText().contains("SlalomOK.ipt"));
  // A scroll position set before Return; finding it again after the second trigger shows the same
  // window is shown again, not built anew.
  text->verticalScrollBar()->setValue(5);
  QTest::mouseClick(control<QPushButton>("Manual", "Command1"), Qt::LeftButton);
  EXPECT_FALSE(m->isVisible());
  manual->trigger();
  EXPECT_TRUE(screen("Manual")->isVisible());
  EXPECT_EQ(screen("Manual"), m);
  EXPECT_EQ(text->verticalScrollBar()->value(), 5);
}

TEST_F(StartScreenTest, ExitEndsTheProgram) {
  Program& program = start();
  auto* form = static_cast<QMainWindow*>(screen("Form1"));
  QAction* exit = form->findChild<QAction*>("mnuExit");
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->text(), "E&xit");
  // Checked before the trigger so an ended state cannot come from start-up.
  EXPECT_FALSE(program.ended());
  exit->trigger();
  EXPECT_TRUE(program.ended());
}

class InstalledProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that folder_ is set before the path under it is built.
    ProgramTest::SetUp();
    // An installed program's folder, which cannot take files (here: one that does not exist).
    set_program_folder((folder_ / "installed" / "bin").string());
  }
};

TEST_F(InstalledProgramTest, LogsGoToThePerUserFolderWithoutAQuestion) {
  Program& program = start();
  EXPECT_EQ(program.state().folders.working, user_folder_.str());
  // working_file joins a name to the working folder, so the log goes to user_folder_, and no
  // question is recorded about the switch.
  EXPECT_EQ(program.working_file("RecordLog.txt"), user_folder_.path() / "RecordLog.txt");
  EXPECT_TRUE(dialogs_->questions.empty());
}

}  // namespace
}  // namespace pathvane::testing

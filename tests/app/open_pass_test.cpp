// File, Open Pass on the start screen, for the passes that do not go on measuring: files
// that cannot be read are refused and change nothing; an incomplete pass whose video is
// missing or differs opens read only on the results screen, saying what differs.
#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "app/measuring_cycle.h"
#include "core/text_file.h"
#include "platform/pass_file.h"
#include "screens/report_text_box.h"
#include "support/pass_fixture.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

namespace fs = std::filesystem;

std::string text_of(const PassRecord& record) {
  return format_pass_file(record).text.value_or("");
}

class OpenPassTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    start();
    control<QLineEdit>("Form1", "txtSkierName")->setText("Keep Me");
  }

  // Queues the file the dialog will answer before triggering the menu action, then polls every 5
  // ms for up to 20 s until checking_pass() clears, because the pass is read while the event loop
  // runs. The ASSERTs here end only this helper, not the calling test.
  void open(const fs::path& file) {
    dialogs_->file_answers.push_back(file.string());
    QAction* action = screen("Form1")->findChild<QAction*>("mnuOpenPass");
    ASSERT_NE(action, nullptr);
    action->trigger();
    QElapsedTimer waited;
    waited.start();
    while (program_->checking_pass() && waited.elapsed() < 20000) QTest::qWait(5);
    ASSERT_FALSE(program_->checking_pass());
  }

  // Writes through replace_text into the test folder. EXPECT rather than ASSERT means a failed
  // write is reported, but the path is still returned and the test goes on.
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path file = folder_ / name;
    EXPECT_TRUE(replace_text(file, bytes).ok);
    return file;
  }

  // An incomplete pass of 3 of 12 frames, measured on video.
  fs::path incomplete_pass(const std::string& video, std::uint64_t size) {
    PassRecord record = sample_pass_record(false, 3);
    // The video path and size pick which check fails: a missing file, a different size, or the
    // same size with another SHA-256.
    record.video.file = video;
    record.video.size = size;
    return write("part.pvpass", text_of(record));
  }

  // Checks both the start screen's field and the program state, and that no Results screen was
  // ever made, so a refused open leaves no partial change anywhere.
  void expect_nothing_changed() {
    EXPECT_EQ(control<QLineEdit>("Form1", "txtSkierName")->text(), "Keep Me");
    EXPECT_EQ(program_->state().details.skier_name, "Keep Me");
    EXPECT_TRUE(program_->state().samples.empty());
    EXPECT_EQ(program_->state().sample_count, 0);
    EXPECT_FALSE(program_->state().calibration.complete);
    EXPECT_EQ(screen("Results"), nullptr);
    EXPECT_TRUE(screen("Form1")->isVisible());
  }

  // There must be exactly one message, ending with the given difference and a period. With no
  // video screen and the measuring cycle stopped, the pass is only viewed, not resumed.
  void expect_read_only(const fs::path& pass, const std::string& difference) {
    ASSERT_EQ(dialogs_->message_texts().size(), 1u);
    EXPECT_EQ(dialogs_->message_texts()[0],
              "The pass \"" + pass.filename().string() +
                  "\" is not complete (3 of 12 planned frames recorded), and it opens read "
                  "only, for viewing and printing: " +
                  difference + ".");
    QWidget* results = screen("Results");
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(program_->has_video_screen());
    EXPECT_FALSE(program_->cycle().running());
    EXPECT_EQ(control<QLabel>("Results", "lblPassNote")->text().toStdString(),
              "Pass file \"" + pass.filename().string() +
                  "\", read only: measurement incomplete (3 of 12 planned frames recorded); its "
                  "video is missing or differs.");
    // The report of the samples so far, under the pass's own details.
    const std::string report = control<ReportTextBox>("Results", "txtResults")->text().toStdString();
    EXPECT_NE(report.find("Skier Name: Ada Lindqvist\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Buoy 2 Deviation: 0.06\r\n"), std::string::npos) << report;
    // Buoys beyond the recorded frames are reported as "no sample" rather than left out.
    EXPECT_NE(report.find("Buoy 3 Deviation: no sample\r\n"), std::string::npos) << report;
  }
};

// Each case is checked on its own, in turn. The same fixture state is expected after every one, so
// a case that changes something also fails the cases after it.
TEST_F(OpenPassTest, FilesThatCannotBeReadAreRefusedAndNothingChanges) {
  const std::string good = text_of(sample_pass_record());
  std::string edited = good;
  // Replaces exactly the 7 characters of "Tow 1" with its quotes by "Tow 2". The text still
  // parses, and only the digest check can refuse it.
  edited.replace(edited.find("\"Tow 1\""), 7, "\"Tow 2\"");
  // The format is raised to 2 on a parsed copy and then resealed with seal_pass_text. The digest
  // therefore matches, and only the format number refuses it.
  QJsonObject newer = QJsonDocument::fromJson(QByteArray::fromStdString(good)).object();
  newer["format"] = 2;
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  // The first case drops the last 200 bytes. Its reason is only a prefix, because the rest names
  // where the cut text ends.
  const std::vector<Case> cases{
      {"cut.pvpass", good.substr(0, good.size() - 200), "it is cut short: its text ends after "},
      {"picture.pvpass", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10),
       "it is not a text file: byte 1 (0xFF) is not text"},
      {"edited.pvpass", edited,
       "it has been changed since the program wrote it: its digest does not match its contents"},
      {"newer.pvpass", seal_pass_text(QJsonDocument(newer).toJson().toStdString()),
       "it was written by a newer version of the program (pass file format 2; this version reads "
       "format 1)"},
  };
  for (const Case& c : cases) {
    // Cleared so the single message checked belongs to this case alone.
    dialogs_->questions.clear();
    const fs::path file = write(c.name, c.bytes);
    open(file);
    ASSERT_EQ(dialogs_->message_texts().size(), 1u) << c.name;
    const std::string told = dialogs_->message_texts()[0];
    // rfind with position 0 equals 0 only when the message starts with the prefix, so this is a
    // starts-with test.
    EXPECT_EQ(told.rfind("The pass file \"" + file.string() + "\" cannot be opened: " + c.reason, 0), 0u)
        << told;
    const std::string ending = ". Nothing of the open pass has changed.";
    // std::min keeps substr's start at 0 when the message is shorter than the ending; otherwise
    // substr would throw out_of_range.
    EXPECT_EQ(told.substr(told.size() - std::min(told.size(), ending.size())), ending) << told;
    expect_nothing_changed();
  }
  // Cancelling the dialog changes nothing either.
  dialogs_->questions.clear();
  // No file answer is queued this time, so the dialog gives no file. Nothing is read, and no wait
  // is needed.
  QAction* action = screen("Form1")->findChild<QAction*>("mnuOpenPass");
  action->trigger();
  EXPECT_TRUE(dialogs_->message_texts().empty());
  expect_nothing_changed();
}

TEST_F(OpenPassTest, AnIncompletePassWhoseVideoIsGoneOpensReadOnly) {
  // The recorded video sits in a "gone" folder that is never created.
  const fs::path pass = incomplete_pass((folder_ / "gone" / "clip.avi").string(), 1234);
  open(pass);
  expect_read_only(pass, "the video \"" + (folder_ / "gone" / "clip.avi").string() +
                             "\" it was measured on is not there");
  // It prints, saying it is incomplete.
  const fs::path pdf = folder_ / "part.pdf";
  dialogs_->file_answers.push_back(pdf.string());
  control<QAbstractButton>("Results", "cmdExportPdf")->click();
  ASSERT_TRUE(fs::exists(pdf));
  // Setting PATHVANE_KEEP_PDF copies the exported PDF there to be looked at after the test.
  if (const char* keep = std::getenv("PATHVANE_KEEP_PDF")) {
    fs::create_directories(keep);
    fs::copy_file(pdf, fs::path(keep) / "read_only.pdf", fs::copy_options::overwrite_existing);
  }
  // pdftotext writes the PDF's text to standard output ("-"). The path is single-quoted for the
  // shell.
  FILE* pipe = popen(("pdftotext '" + pdf.string() + "' -").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  // A nonzero status means pdftotext is missing or failed, and the text checks below then fail
  // too.
  EXPECT_EQ(pclose(pipe), 0) << "pdftotext (poppler-utils) is needed";
  EXPECT_NE(text.find("MEASUREMENT INCOMPLETE: 3 of 12 planned frames recorded"), std::string::npos)
      << text;
  EXPECT_NE(text.find("read only"), std::string::npos) << text;
  // Return: the start screen, showing the pass's details.
  control<QAbstractButton>("Results", "Command1")->click();
  QApplication::processEvents();
  EXPECT_TRUE(screen("Form1")->isVisible());
  EXPECT_EQ(control<QLineEdit>("Form1", "txtSkierName")->text(), "Ada Lindqvist");
}

TEST_F(OpenPassTest, AVideoOfAnotherSizeFoundBesideThePassFileOpensItReadOnly) {
  // The pass and its video moved together; the video there is not the one measured.
  std::ofstream(folder_ / "clip.avi", std::ios::binary) << std::string(1000, 'v');
  // The recorded path does not exist, so the program finds the clip.avi beside the pass file. Its
  // 1000 bytes against the recorded 1234 are the difference reported.
  const fs::path pass = incomplete_pass("/nowhere/clip.avi", 1234);
  open(pass);
  expect_read_only(pass, "the video \"" + (folder_ / "clip.avi").string() +
                             "\" holds 1000 bytes, the video measured held 1234");
}

TEST_F(OpenPassTest, AVideoWithOtherContentsIsFoundOutByItsHash) {
  const fs::path video = folder_ / "clip.avi";
  // The file is the same 1234 bytes as recorded, so the size check passes and only the hash tells
  // the videos apart.
  std::ofstream(video, std::ios::binary) << std::string(1234, 'v');
  const fs::path pass = incomplete_pass(video.string(), 1234);
  open(pass);
  // The SHA-256 of 1234 "v" against the one the pass was measured on.
  const std::string measured = sample_pass_record(false, 3).video.sha256;
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  const std::string told = dialogs_->message_texts()[0];
  EXPECT_NE(told.find("its SHA-256 is "), std::string::npos) << told;
  EXPECT_NE(told.find(", the video measured had " + measured + "."), std::string::npos) << told;
  EXPECT_TRUE(screen("Results")->isVisible());
}

TEST_F(OpenPassTest, APassFileIsReadWhileTheScreensGoOn) {
  // A complete pass (true), so it opens with no message and no read-only note.
  const fs::path pass = write("done.pvpass", text_of(sample_pass_record(true)));
  dialogs_->file_answers.push_back(pass.string());
  screen("Form1")->findChild<QAction*>("mnuOpenPass")->trigger();
  // Back in the event loop before the file is read.
  EXPECT_TRUE(program_->checking_pass());
  EXPECT_EQ(screen("Results"), nullptr);
  QElapsedTimer waited;
  waited.start();
  while (program_->checking_pass() && waited.elapsed() < 20000) QTest::qWait(5);
  ASSERT_FALSE(program_->checking_pass());
  ASSERT_NE(screen("Results"), nullptr);
  EXPECT_TRUE(screen("Results")->isVisible());
  EXPECT_TRUE(dialogs_->message_texts().empty());
}

TEST_F(OpenPassTest, TheTemporaryFilesOfAWriteCutShortAreRemovedOnOpening) {
  const fs::path pass = write("done.pvpass", text_of(sample_pass_record(true)));
  // Left by a program killed while it wrote the file; another file's stays.
  const fs::path stale = write("done.pvpass.tmp123456", "{\"cut");
  const fs::path other = write("other.pvpass.tmp654321", "{\"cut");
  open(pass);
  EXPECT_TRUE(dialogs_->message_texts().empty());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(screen("Results")->isVisible());
}

TEST_F(OpenPassTest, AStoredReportThatReadsOtherwiseIsPointedOut) {
  // The stored report is replaced and the version changed. The program works the report out again
  // from the samples, names the stored version in its message, and shows the report worked out
  // now.
  PassRecord record = sample_pass_record(true);
  const std::string worked_out = record.results->report;
  record.results->report = "Slalom Pass Results\r\nas another version wrote it\r\n";
  record.program_version = "0.0.9";
  const fs::path pass = write("older.pvpass", text_of(record));
  open(pass);
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0],
            "The report worked out from the samples of \"older.pvpass\" differs from the report "
            "stored in it by version 0.0.9 of the program. The screen shows the report worked "
            "out now.");
  EXPECT_EQ(control<ReportTextBox>("Results", "txtResults")->text().toStdString(), worked_out);
  EXPECT_EQ(control<QLabel>("Results", "lblPassNote")->text().toStdString(),
            "Pass file \"older.pvpass\", measured 03-07-2026 09:04:30.");
}

}  // namespace
}  // namespace pathvane::testing

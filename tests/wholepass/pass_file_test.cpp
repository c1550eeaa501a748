// The pass file on the sample pass, as an official meets it: a measurement killed part way
// goes on from its pass file after a restart and ends with the report of a measurement
// never interrupted; a finished pass file reopens on the results screen, without its
// video, with the same report byte for byte, and prints; a pass file that cannot be
// written is reported at the Record that failed while the measurement goes on.
//
// With PATHVANE_KEEP_PDF set to a folder, the printed record and its pass file are copied
// there to be looked at.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <regex>

#include "core/pass_csv.h"
#include "pass_file_fixture.h"
#include "support/scoped_variable.h"

namespace pathvane::testing {
namespace {

TEST_F(PassFileTest, AMeasurementKilledAtSample30GoesOnFromItsPassFileToTheSameReport) {
  // The pass measured without a break, for the report it must end with.
  prepare_pass();
  operate();
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  const std::string uninterrupted = display_results();
  ASSERT_NE(uninterrupted.find("VERDICT: PATH OUT OF TOLERANCE"), std::string::npos) << uninterrupted;
  const std::vector<int> all_frames = shown_frames_;
  ASSERT_EQ(all_frames.size(), 50u);
  stop();
  ASSERT_TRUE(fs::remove(pass_file_));

  // Again, the program ended while frame 31 waits on the measurement screen.
  shown_frames_.clear();
  recorded_ = 0;
  prepare_pass();
  operate(30);
  click("fSelect", "btnGoToMeasure");
  wait_until_killed();
  ASSERT_EQ(shown_frames_.size(), 31u);

  // The pass file holds the 30 samples, the video's hash and the pictures so far.
  const PassRecord killed = read_back(pass_file_);
  EXPECT_FALSE(killed.complete());
  EXPECT_EQ(killed.samples.size(), 30u);
  EXPECT_EQ(killed.plan.size(), 50u);
  EXPECT_EQ(killed.details.skier_name, "Ada Lindqvist");
  EXPECT_EQ(killed.details.boat, "Tow 1");
  EXPECT_EQ(killed.video.sha256, sha256_of(kSamples / "SamplePass.avi"));
  EXPECT_EQ(killed.video.size, fs::file_size(kSamples / "SamplePass.avi"));
  EXPECT_EQ(killed.video.frame_count, 573);
  EXPECT_EQ(killed.calibration.grids[1].file_name, (kSamples / "SlalomOK.ipt").string());
  EXPECT_FALSE(killed.pictures.setup.empty());
  EXPECT_EQ(killed.pictures.setup.frame, 1);
  // Samples 1..30 cover buoys 1 to 4 (8 or 9 frames each): the first frame of each.
  for (int b = 1; b <= 4; ++b) {
    const StoredPicture& p = killed.pictures.buoys[static_cast<std::size_t>(b - 1)];
    EXPECT_FALSE(p.empty()) << "buoy " << b;
    EXPECT_EQ(p.frame, truth_.buoys[static_cast<std::size_t>(b - 1)].first_frame) << "buoy " << b;
  }
  EXPECT_TRUE(killed.pictures.buoys[5].empty());

  // A new start: Open Pass goes on at frame 31 with everything as it was.
  shown_frames_.clear();
  shown_samples_.clear();
  dialogs_->questions.clear();
  start();
  ASSERT_EQ(c<QLineEdit>("Form1", "txtSkierName")->text(), "");
  operate();
  open_pass(pass_file_);
  ASSERT_TRUE(program_->cycle().running()) << (dialogs_->message_texts().empty()
                                                   ? std::string("no message")
                                                   : dialogs_->message_texts().back());
  EXPECT_EQ(c<QLineEdit>("Form1", "txtSkierName")->text(), "Ada Lindqvist");
  EXPECT_EQ(c<QLineEdit>("Form1", "txtBoat")->text(), "Tow 1");
  EXPECT_EQ(c<QLineEdit>("fSelect", "txtStartFrame")->text(),
            QString::number(truth_.buoys[0].start_frame));
  wait_for_measurement();
  // Samples 31 to 50 on their frames, nothing before.
  EXPECT_EQ(shown_frames_, std::vector<int>(all_frames.begin() + 30, all_frames.end()));
  ASSERT_FALSE(shown_samples_.empty());
  EXPECT_EQ(shown_samples_.front(), 31);
  EXPECT_EQ(shown_samples_.back(), 50);
  const std::string resumed = display_results();
  EXPECT_EQ(resumed, uninterrupted);

  // The pass file is complete, with the same report.
  const PassRecord done = read_back(pass_file_);
  ASSERT_TRUE(done.complete());
  ASSERT_TRUE(done.results.has_value());
  EXPECT_EQ(done.results->report, uninterrupted);
  EXPECT_EQ(done.samples.size(), 50u);
  for (const StoredPicture& p : done.pictures.buoys) EXPECT_FALSE(p.empty());
  // The messages of the whole resumed road: the completion only.
  EXPECT_EQ(dialogs_->message_texts(),
            std::vector<std::string>{"Measurement Complete - See Results on Results Screen"});
}

TEST_F(PassFileTest, AFinishedPassReopensWithoutItsVideoWithTheSameReportAndPrints) {
  prepare_pass();
  operate();
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  const std::string measured = display_results();
  const std::vector<Sample> samples = program_->state().samples;
  stop();

  // A new start: Open Pass shows the results screen, with no video opened.
  start();
  open_pass(pass_file_);
  QWidget* results = screen("Results");
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->isVisible());
  EXPECT_FALSE(screen("Form1")->isVisible());
  EXPECT_TRUE(screen("fSelect") == nullptr || !screen("fSelect")->isVisible());
  EXPECT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts().at(0);
  auto* report = c<ReportTextBox>("Results", "txtResults");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->text().toStdString(), measured);  // byte for byte
  auto* note = c<QLabel>("Results", "lblPassNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text().toStdString(),
            "Pass file \"SamplePass.pvpass\", measured 03-07-2026 09:05:00.");
  QTest::qWait(600);  // the graph is drawn after half a second

  // Export CSV: every sample, one row each.
  const fs::path csv = folder_.path() / "export" / "pass.csv";
  fs::create_directories(csv.parent_path());
  dialogs_->file_answers.push_back(csv.string());
  click("Results", "cmdExportCsv");
  const std::string rows = file_bytes(csv);
  std::string expected;
  for (const std::string& line : sample_csv_lines(samples)) expected += line + "\r\n";
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 51);

  // Export PDF: its text holds the verdict, the video's hash and every line of each buoy.
  const fs::path pdf = folder_.path() / "export" / "record.pdf";
  dialogs_->file_answers.push_back(pdf.string());
  click("Results", "cmdExportPdf");
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts().at(0);
  if (const char* keep = std::getenv("PATHVANE_KEEP_PDF")) {
    fs::create_directories(keep);
    fs::copy_file(pdf, fs::path(keep) / "record.pdf", fs::copy_options::overwrite_existing);
    fs::copy_file(pass_file_, fs::path(keep) / pass_file_.filename(),
                  fs::copy_options::overwrite_existing);
  }
  int status = 0;
  const std::string text = run("pdftotext -layout '" + pdf.string() + "' -", status);
  ASSERT_EQ(status, 0) << "pdftotext (poppler-utils, installed by scripts/install-deps) failed";
  EXPECT_NE(text.find("VERDICT: PATH OUT OF TOLERANCE"), std::string::npos) << text;
  EXPECT_NE(text.find(sha256_of(kSamples / "SamplePass.avi")), std::string::npos) << text;
  EXPECT_NE(text.find("Ada Lindqvist"), std::string::npos);
  EXPECT_NE(text.find("SlalomOK.ipt"), std::string::npos);
  EXPECT_NE(text.find("SamplePass.pvpass"), std::string::npos);
  const std::regex buoy_line(R"(^Buoy [1-6] (Deviation|Cumulative Deviation|Uncertainty): .*$)");
  int buoy_lines = 0;
  for (const std::string& line : split_lines(measured)) {
    if (!std::regex_match(line, buoy_line)) continue;
    ++buoy_lines;
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(buoy_lines, 18);
  // A4, numbered pages.
  const std::string info = run("pdfinfo '" + pdf.string() + "'", status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+([0-9]+))"))) << info;
  EXPECT_NE(text.find("Page 1 of " + pages[1].str()), std::string::npos);
  EXPECT_NE(text.find("Page " + pages[1].str() + " of " + pages[1].str()), std::string::npos);
  // Its first page renders.
  run("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf.string() + "' '" + (folder_.path() / "page").string() +
          "'",
      status);
  EXPECT_EQ(status, 0);

  // Return goes back to the start screen: no video is open.
  click("Results", "Command1");
  QApplication::processEvents();
  EXPECT_TRUE(screen("Form1")->isVisible());
}

TEST_F(PassFileTest, APassFileThatCannotBeWrittenIsReportedOnceAndTheMeasurementGoesOn) {
  // A folder stands where the pass file belongs: no file can replace it.
  fs::create_directories(pass_file_ / "in the way");
  // The spare folder lies in the temporary folder.
  const TempFolder temporary;
  const ScopedVariable tmp("TMPDIR", temporary.str());
  prepare_pass();
  operate();
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  const std::vector<std::string> messages = dialogs_->message_texts();
  ASSERT_EQ(messages.size(), 2u);
  const fs::path spare = temporary.path() / "Pathvane" / "SamplePass.pvpass";
  EXPECT_EQ(messages[0].rfind("The pass file \"" + pass_file_.string() + "\" could not be written: ", 0),
            0u)
      << messages[0];
  EXPECT_NE(messages[0].find("The measurement goes on; the pass file is kept in \"" + spare.string() +
                             "\" instead from now on."),
            std::string::npos)
      << messages[0];
  EXPECT_EQ(messages[1], "Measurement Complete - See Results on Results Screen");
  EXPECT_TRUE(program_->state().pass_measured);
  EXPECT_EQ(program_->pass_file_written(), spare);
  const PassRecord kept = read_back(spare);
  EXPECT_TRUE(kept.complete());
  EXPECT_EQ(kept.samples.size(), 50u);
  EXPECT_TRUE(fs::is_directory(pass_file_));
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

// Abandoning a second measurement of a pass leaves its results as they were, and so its
// pass file: the file of the measurement completed before is put back.
TEST_F(PassFileTest, AbandoningAMeasurementAgainPutsBackThePassFileOfTheCompletedOne) {
  prepare_pass();
  operate();
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  const PassRecord completed = read_back(pass_file_);
  ASSERT_TRUE(completed.complete());

  // Again: five frames recorded, then the measurement window closed (Yes: abandon).
  hand_.reset();
  QObject::disconnect(&program_->measure_screen(), nullptr, &guard_, nullptr);
  MeasureScreen& measure = program_->measure_screen();
  hand_ = std::make_unique<ArrowKeyOperator>(measure);
  int seen = 0;
  PassRecord while_measuring;
  QObject::connect(&measure, &MeasureScreen::sample_ready, &guard_, [&] {
    QTimer::singleShot(0, &guard_, [&] {
      if (++seen == 6) {
        while_measuring = read_back(pass_file_);
        measure.close();
        return;
      }
      const int frame = c<QLineEdit>("Measure", "txtFrame")->text().toInt();
      hand_->move_line_to(truth_.frame(frame).twips_x + 45);  // three pixels off the truth
      click("Measure", "Command1");
    });
  });
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  // Meanwhile the file held the new measurement's five samples ...
  EXPECT_FALSE(while_measuring.complete());
  EXPECT_EQ(while_measuring.samples.size(), 5u);
  // ... and now the completed one again, as the results are.
  const PassRecord after = read_back(pass_file_);
  EXPECT_TRUE(after.complete());
  EXPECT_EQ(after.samples, completed.samples);
  EXPECT_EQ(after.results, completed.results);
  EXPECT_TRUE(program_->state().pass_measured);
  EXPECT_EQ(program_->state().samples, completed.samples);
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

// Back while measuring: the pass file and deviation.txt lose the sample taken back at once
// (with the buoy's picture when it came from that sample), and the pass measured again to
// its end gives the pass file of a measurement without Back.
TEST_F(PassFileTest, BackTakesTheSampleOutOfThePassFileAndTheEndIsAsWithoutBack) {
  prepare_pass();
  operate();
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  const PassRecord straight = read_back(pass_file_);
  ASSERT_TRUE(straight.complete());
  const std::string straight_listing = file_bytes(working_file("deviation.txt"));

  // Again: three samples recorded (the third one pixel off), Back three times, then every
  // frame recorded on the truth.
  hand_.reset();
  QObject::disconnect(&program_->measure_screen(), nullptr, &guard_, nullptr);
  MeasureScreen& measure = program_->measure_screen();
  hand_ = std::make_unique<ArrowKeyOperator>(measure);
  int seen = 0;
  std::vector<std::size_t> in_file;    // samples in the pass file on each frame shown
  std::vector<std::size_t> listed;     // lines of deviation.txt on each frame shown
  std::vector<bool> has_pictures;      // the pass file holds a buoy picture
  QObject::connect(&measure, &MeasureScreen::sample_ready, &guard_, [&] {
    QTimer::singleShot(0, &guard_, [&] {
      ++seen;
      if (seen <= 7) {
        const PassRecord now = read_back(pass_file_);
        in_file.push_back(now.samples.size());
        listed.push_back(split_lines(file_bytes(working_file("deviation.txt"))).size());
        has_pictures.push_back(std::any_of(now.pictures.buoys.begin(), now.pictures.buoys.end(),
                                           [](const StoredPicture& p) { return !p.empty(); }));
      }
      if (seen >= 4 && seen <= 6) {
        click("Measure", "cmdBack");
        return;
      }
      const int frame = c<QLineEdit>("Measure", "txtFrame")->text().toInt();
      hand_->move_line_to(truth_.frame(frame).twips_x + (seen == 3 ? 15 : 0));
      click("Measure", "Command1");
    });
  });
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  // On the first frame the pass file is still that of the completed measurement (it is
  // first written at the first Record); deviation.txt lists this measurement's samples from
  // the start.
  EXPECT_EQ(in_file, (std::vector<std::size_t>{50, 1, 2, 3, 2, 1, 0}));
  EXPECT_EQ(listed, (std::vector<std::size_t>{0, 1, 2, 3, 2, 1, 0}));
  ASSERT_EQ(has_pictures.size(), 7u);
  EXPECT_TRUE(has_pictures[3]);
  EXPECT_FALSE(has_pictures[6]);  // the first sample, whose frame gave the picture, is gone

  const PassRecord after = read_back(pass_file_);
  EXPECT_TRUE(after.complete());
  EXPECT_EQ(after.samples, straight.samples);
  EXPECT_EQ(after.results, straight.results);
  EXPECT_EQ(after.pictures.buoys, straight.pictures.buoys);
  EXPECT_EQ(file_bytes(working_file("deviation.txt")), straight_listing);
  EXPECT_EQ(program_->state().samples, straight.samples);
}

}  // namespace
}  // namespace pathvane::testing

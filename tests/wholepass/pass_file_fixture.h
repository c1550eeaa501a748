#pragma once
// The fixture of the pass-file tests on the sample pass: the start screen to the
// measurement, an operator who records every frame shown (or is ended part way, or
// abandons), and Open Pass.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>

#include "app/measuring_cycle.h"
#include "core/pass_csv.h"
#include "core/text_file.h"
#include "platform/pass_file.h"
#include "platform/player_widget.h"
#include "screens/measure_screen.h"
#include "screens/report_text_box.h"
#include "screens/video_screen.h"
#include "support/arrow_key_operator.h"
#include "support/pass_fixture.h"
#include "support/pass_truth.h"
#include "support/program_fixture.h"

namespace pathvane::testing {

namespace fs = std::filesystem;

inline const std::filesystem::path kSamples = fs::path(PATHVANE_BINARY_DIR) / "samples";

inline std::string sha256_of(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return "";
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&f);
  return hash.result().toHex().toStdString();
}

// Runs a shell command; its standard output, and its exit status in status.
inline std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  status = pclose(pipe);
  return out;
}

class PassFileTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    truth_ = read_pass_truth(kSamples / "SamplePass.avi");
    pass_file_ = working_file("SamplePass.pvpass");
  }
  void TearDown() override {
    hand_.reset();
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }

  template <typename T = QWidget>
  T* c(const char* screen_name, const char* name) const {
    return control<T>(screen_name, name);
  }
  void click(const char* screen_name, const char* name) {
    auto* button = c<QAbstractButton>(screen_name, name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  void trigger(const char* screen_name, const char* name) {
    QWidget* s = screen(screen_name);
    ASSERT_NE(s, nullptr) << screen_name;
    auto* action = s->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  void go_to_frame(int frame) {
    c<QLineEdit>("fSelect", "Text1")->setText(QString::number(frame));
    click("fSelect", "cmdControl_1");
  }

  // The start screen to the measurement: the run's details, the sample video, its frames
  // selected, the standard setup file loaded.
  void prepare_pass(const fs::path& video = kSamples / "SamplePass.avi") {
    start();
    c<QLineEdit>("Form1", "txtSkierName")->setText("Ada Lindqvist");
    c<QLineEdit>("Form1", "txtTournament")->setText("Autumn Open");
    c<QLineEdit>("Form1", "txtBoat")->setText("Tow 1");
    c<QLineEdit>("Form1", "txtCapturedFiles")->setText(QString::fromStdString(video.string()));
    click("Form1", "Command1");
    ASSERT_NE(screen("fSelect"), nullptr);
    c<QAbstractButton>("fSelect", "cb800x600")->setChecked(true);
    go_to_frame(1);
    click("fSelect", "btnSelectSetup");
    go_to_frame(truth_.buoys[0].start_frame);
    click("fSelect", "btnSelectStart");
    go_to_frame(truth_.buoys[0].end_frame);
    click("fSelect", "btnSelectLast");
    ASSERT_EQ(program_->state().sample_count, 50);
    click("fSelect", "btnGoToSetup");
    dialogs_->file_answers.push_back((kSamples / "SlalomOK.ipt").string());
    trigger("Grid_Setup", "gridLoad");
    ASSERT_TRUE(program_->state().calibration.complete);
    trigger("Grid_Setup", "gridExit");
  }

  // The operator: on every frame shown, the line onto the boat's pylon and Record
  // Deviation. With kill_after, the program is ended without its closing steps once that
  // many samples are recorded and the next frame is on the screen.
  void operate(std::optional<int> kill_after = std::nullopt) {
    MeasureScreen& measure = program_->measure_screen();
    hand_ = std::make_unique<ArrowKeyOperator>(measure);
    QObject::connect(&measure, &MeasureScreen::sample_ready, &guard_, [this, kill_after] {
      QTimer::singleShot(0, &guard_, [this, kill_after] {
        if (!hand_) return;
        const int frame = c<QLineEdit>("Measure", "txtFrame")->text().toInt();
        shown_frames_.push_back(frame);
        shown_samples_.push_back(c<QLineEdit>("Measure", "txtSample")->text().toInt());
        if (kill_after && recorded_ == *kill_after) {
          hand_.reset();
          stop_program();  // the program object destroyed, nothing closed first
          program_ = nullptr;
          return;
        }
        hand_->move_line_to(truth_.frame(frame).twips_x);
        ++recorded_;
        click("Measure", "Command1");
      });
    });
  }

  // Ends the program as closing it does, the operator's hand off the screen first.
  void stop() {
    hand_.reset();
    stop_program();
    program_ = nullptr;
    dialogs_->questions.clear();
  }

  void wait_until_killed() {
    ASSERT_TRUE(QTest::qWaitFor([] { return running_program() == nullptr; }, 600000));
    ASSERT_EQ(running_program(), nullptr) << "the program was not ended";
  }

  std::string display_results() {
    click("fSelect", "Command1");
    auto* report = c<ReportTextBox>("Results", "txtResults");
    return report ? report->text().toStdString() : std::string();
  }

  // File, Open Pass on the start screen with the file; waits while the video is checked.
  void open_pass(const fs::path& file) {
    dialogs_->file_answers.push_back(file.string());
    trigger("Form1", "mnuOpenPass");
    QElapsedTimer waited;
    waited.start();
    while (program_->checking_pass() && waited.elapsed() < 60000) QTest::qWait(5);
    ASSERT_FALSE(program_->checking_pass());
  }

  // The operator records `records` frames, then closes the measurement window and
  // abandons the measurement.
  void record_then_abandon(int records) {
    MeasureScreen& measure = program_->measure_screen();
    hand_ = std::make_unique<ArrowKeyOperator>(measure);
    QObject::connect(&measure, &MeasureScreen::sample_ready, &guard_, [this, records, &measure] {
      QTimer::singleShot(0, &guard_, [this, records, &measure] {
        if (!hand_) return;
        if (recorded_ == records) {
          measure.close();
          return;
        }
        const int frame = c<QLineEdit>("Measure", "txtFrame")->text().toInt();
        hand_->move_line_to(truth_.frame(frame).twips_x);
        ++recorded_;
        click("Measure", "Command1");
      });
    });
    click("fSelect", "btnGoToMeasure");
    wait_for_measurement();
  }

  PassRecord read_back(const fs::path& file) {
    const PassFileRead read = read_pass_file(file);
    EXPECT_TRUE(read.record.has_value()) << read.error;
    return read.record.value_or(PassRecord{});
  }

  PassTruth truth_;
  fs::path pass_file_;
  QObject guard_;
  std::unique_ptr<ArrowKeyOperator> hand_;
  std::vector<int> shown_frames_;
  std::vector<int> shown_samples_;  // the sample number shown with each frame
  int recorded_ = 0;
};

}  // namespace pathvane::testing

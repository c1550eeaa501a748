// The whole sample pass measured as an operator measures it: the pass opened and its
// frames selected on the video screen, the standard setup file loaded on the setup
// screen, and on every planned frame the measurement line moved with the arrow keys
// onto the boat's pylon before Record Deviation. The stored per-buoy means must agree with
// the rendered truth.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "app/number_text.h"
#include "calibration/projective.h"
#include "calibration/setup_file.h"
#include "measure/measure_screen.h"
#include "support/program_fixture.h"
#include "video/sequence_logic.h"

namespace pathvane::testing {
namespace {

const std::filesystem::path kSamples = std::filesystem::path(PATHVANE_BINARY_DIR) / "samples";

// A CSV file with a header line, as rows of named fields.
std::vector<std::map<std::string, std::string>> read_csv(const std::filesystem::path& file) {
  std::vector<std::map<std::string, std::string>> rows;
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> names;
  auto split = [](std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    std::vector<std::string> items;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) items.push_back(item);
    if (!text.empty() && text.back() == ',') items.emplace_back();
    return items;
  };
  if (!std::getline(in, line)) return rows;
  names = split(line);
  while (std::getline(in, line)) {
    const auto values = split(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = values[i];
    rows.push_back(std::move(row));
  }
  return rows;
}

double num(const std::map<std::string, std::string>& row, const char* name) {
  const auto it = row.find(name);
  return it == row.end() ? std::nan("") : number_value(it->second);
}

class SamplePassTest : public ProgramTest {
 protected:
  void TearDown() override {
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }

  template <typename T>
  T* find(const char* screen_name, const char* name) {
    QWidget* s = screen(screen_name);
    return s ? s->findChild<T*>(name) : nullptr;
  }
  void click(const char* screen_name, const char* name) {
    auto* b = find<QAbstractButton>(screen_name, name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  void go_to_frame(int frame) {
    find<QLineEdit>("fSelect", "Text1")->setText(QString::number(frame));
    click("fSelect", "cmdControl_1");
  }
};

TEST_F(SamplePassTest, MeasuresEveryBuoyWithinHalfAPixelOfTheTruth) {
  const auto frames = read_csv(kSamples / "SamplePass_frames.csv");
  const auto buoys = read_csv(kSamples / "SamplePass_buoys.csv");
  const auto setup = read_setup_file(kSamples / "SlalomOK.ipt");
  ASSERT_FALSE(frames.empty()) << "the sample pass is missing in " << kSamples;
  ASSERT_EQ(buoys.size(), 6u);
  ASSERT_TRUE(setup.setup.has_value()) << setup.error;
  const int start_frame = static_cast<int>(num(buoys[0], "start_frame"));
  const int end_frame = static_cast<int>(num(buoys[0], "end_frame"));

  Program& program = start();
  // Start screen: the pass video, Next Screen (line 11.25, toward the camera: the defaults).
  find<QLineEdit>("Form1", "txtCapturedFiles")
      ->setText(QString::fromStdString((kSamples / "SamplePass.avi").string()));
  click("Form1", "Command1");
  ASSERT_NE(screen("fSelect"), nullptr);

  // Video screen: 800x600 capture, setup, start and end frames, Proceed to Setup.
  find<QAbstractButton>("fSelect", "cb800x600")->setChecked(true);
  go_to_frame(start_frame);
  click("fSelect", "btnSelectSetup");
  click("fSelect", "btnSelectStart");
  go_to_frame(end_frame);
  click("fSelect", "btnSelectLast");
  ASSERT_GT(program.state().sample_count, 30);
  click("fSelect", "btnGoToSetup");

  // Setup screen: the standard setup file of the sample camera.
  ASSERT_NE(screen("Grid_Setup"), nullptr);
  dialogs_->file_answers.push_back((kSamples / "SlalomOK.ipt").string());
  find<QAction>("Grid_Setup", "gridLoad")->trigger();
  ASSERT_EQ(program.state().setup_complete, 1.0) << "Complete did not solve the set-up";
  find<QAction>("Grid_Setup", "gridExit")->trigger();

  // The operator: on each frame, arrow-key taps until the line stands on the pylon, then
  // Record Deviation.
  MeasureScreen& measure = program.measure_screen();
  int shown = 0;
  int presses = 0;
  bool keys_reached_the_window = true;
  QObject::connect(&measure, &MeasureScreen::sample_ready, &measure, [&] {
    ++shown;
    QTimer::singleShot(0, &measure, [&] {
      const int frame = find<QLineEdit>("Measure", "txtFrame")->text().toInt();
      if (frame < 0 || frame >= static_cast<int>(frames.size())) {
        ADD_FAILURE() << "frame " << frame << " is not in the truth";
        click("Measure", "Command1");  // never leave the cycle waiting
        return;
      }
      const double target = num(frames[static_cast<std::size_t>(frame)], "twips_x");
      QObject* line = measure.findChild<QObject*>("lnMeasure");
      const double x = line->property("x1").toDouble();
      const int taps = static_cast<int>(std::lround((target - x) / 15));
      if (!QTest::qWaitForWindowActive(&measure)) keys_reached_the_window = false;
      for (int i = 0; i < std::abs(taps); ++i) {
        QTest::keyClick(&measure, taps < 0 ? Qt::Key_Left : Qt::Key_Right);
      }
      presses += std::abs(taps);
      click("Measure", "Command1");
    });
  });
  click("fSelect", "btnGoToMeasure");
  ASSERT_TRUE(keys_reached_the_window);
  EXPECT_EQ(shown, static_cast<int>(program.state().sample_count));
  EXPECT_GT(presses, 0);
  EXPECT_EQ(program.state().pass_measured, 1);
  const auto messages = dialogs_->message_texts();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Measurement Complete - See Results on Results Screen");

  // Per buoy: the mean of the stored deviations against the truth over the same frames.
  const Coefficients c = current_coefficients(program.state());
  for (int b = 1; b <= 6; ++b) {
    const auto& truth = buoys[static_cast<std::size_t>(b - 1)];
    const BuoySamples& stored = program.state().buoys;
    ASSERT_GT(stored.count(b), 0) << "buoy " << b;
    double sum = 0;
    for (int k = 1; k <= stored.count(b); ++k) sum += stored.deviation(b, k);
    const double measured = sum / stored.count(b);
    const double expected = num(truth, "frames_mean_offset_m");
    // Half a pixel across the lane at the buoy's depth, where the boat is.
    const int mid = static_cast<int>((num(truth, "first_frame") + num(truth, "last_frame")) / 2);
    const auto& at = frames[static_cast<std::size_t>(mid)];
    const auto here = screen_to_course(c, num(at, "twips_x"), num(at, "twips_y"));
    const auto next = screen_to_course(c, num(at, "twips_x") + 7.5, num(at, "twips_y"));
    ASSERT_TRUE(here && next);
    const double half_pixel = std::fabs(next->x - here->x);
    const double allowed = half_pixel + 0.01;
    std::printf(
        "buoy %d: measured mean %.4f m over %d samples, truth %.4f m, |diff| %.4f m, "
        "allowed %.4f m (half pixel %.4f m)\n",
        b, measured, stored.count(b), expected, std::fabs(measured - expected), allowed,
        half_pixel);
    EXPECT_NEAR(measured, expected, allowed) << "buoy " << b;
  }
}

}  // namespace
}  // namespace pathvane::testing

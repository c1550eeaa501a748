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

#include "core/projective.h"
#include "core/setup_file.h"
#include "screens/measure_screen.h"
#include "support/arrow_key_operator.h"
#include "support/pass_truth.h"
#include "support/program_fixture.h"
#include "core/sequence_logic.h"

namespace pathvane::testing {
namespace {

const std::filesystem::path kSamples = std::filesystem::path(PATHVANE_BINARY_DIR) / "samples";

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
  const PassTruth truth = read_pass_truth(kSamples / "SamplePass.avi");
  const auto setup = read_setup_file(kSamples / "SlalomOK.ipt");
  ASSERT_TRUE(setup.setup.has_value()) << setup.error;
  const int start_frame = truth.buoys[0].start_frame;
  const int end_frame = truth.buoys[0].end_frame;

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
  ASSERT_TRUE(program.state().calibration.complete) << "Complete did not solve the set-up";
  find<QAction>("Grid_Setup", "gridExit")->trigger();

  // The operator: on each frame, the arrow key held until the line stands on the pylon,
  // then Record Deviation.
  MeasureScreen& measure = program.measure_screen();
  ArrowKeyOperator hand(measure);
  int shown = 0;
  double moved = 0;
  bool keys_reached_the_window = true;
  QObject::connect(&measure, &MeasureScreen::sample_ready, &measure, [&] {
    ++shown;
    QTimer::singleShot(0, &measure, [&] {
      const int frame = find<QLineEdit>("Measure", "txtFrame")->text().toInt();
      if (frame < 0 || frame >= static_cast<int>(truth.frames.size())) {
        ADD_FAILURE() << "frame " << frame << " is not in the truth";
        click("Measure", "Command1");  // never leave the cycle waiting
        return;
      }
      const double target = truth.frame(frame).twips_x;
      const double x = hand.line_x();
      const double reached = hand.move_line_to(target);
      if (std::fabs(reached - target) > 7.5) keys_reached_the_window = false;
      moved += std::fabs(reached - x);
      click("Measure", "Command1");
    });
  });
  click("fSelect", "btnGoToMeasure");
  wait_for_measurement();
  ASSERT_TRUE(keys_reached_the_window);
  EXPECT_EQ(shown, static_cast<int>(program.state().sample_count));
  EXPECT_GT(moved, 0);
  EXPECT_TRUE(program.state().pass_measured);
  // Every capture worked: the completion is the only message of the whole pass.
  EXPECT_EQ(dialogs_->message_texts(),
            std::vector<std::string>{"Measurement Complete - See Results on Results Screen"});

  // Per buoy: the mean of the stored deviations against the truth over the same frames.
  const Coefficients c = program.state().calibration.coefficients;
  for (int b = 1; b <= 6; ++b) {
    const BuoyTruth& buoy = truth.buoys[static_cast<std::size_t>(b - 1)];
    const BuoySamples& stored = program.state().buoys;
    ASSERT_GT(stored.count(b), 0) << "buoy " << b;
    double sum = 0;
    for (int k = 1; k <= stored.count(b); ++k) sum += stored.deviation(b, k);
    const double measured = sum / stored.count(b);
    const double expected = buoy.frames_mean_offset_m;
    // Half a pixel across the lane at the buoy's depth, where the boat is.
    const FrameTruth& at = truth.frame((buoy.first_frame + buoy.last_frame) / 2);
    const auto here = screen_to_course(c, at.twips_x, at.twips_y);
    const auto next = screen_to_course(c, at.twips_x + 7.5, at.twips_y);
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

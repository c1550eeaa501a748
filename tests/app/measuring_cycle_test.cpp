#include "app/measuring_cycle.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/projective.h"
#include "core/text_file.h"
#include "screens/measure_screen.h"
#include "support/fixture_video.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

// A video screen stand-in: records where it was asked to go and hands a plain picture,
// a new one each time, when it captures.
class FakeVideo final : public CycleVideo {
 public:
  void request_position(long long frame, Landed landed) override {
    landed(frame, position_on(frame));
  }
  std::optional<std::string> position_on(long long frame) {
    calls.push_back("position " + std::to_string(frame));
    // What the operator does while the frame decodes (the event loop runs meanwhile).
    if (while_positioning) while_positioning(frame);
    if (auto bad = failures.find(frame); bad != failures.end() && bad->second > 0) {
      --bad->second;
      return "Frame " + std::to_string(frame) + " of \"pass.avi\" cannot be decoded.";
    }
    positioned.push_back(frame);
    return std::nullopt;
  }
  void prepare(long long frame) override { calls.push_back("prepare " + std::to_string(frame)); }
  std::optional<long long> frame_on_screen() override {
    if (positioned.empty()) return std::nullopt;
    return positioned.back() + landing_error;
  }
  std::optional<CapturedFrame> capture() override {
    ++captures;
    calls.push_back("capture");
    if (failed_captures > 0) {
      --failed_captures;
      return std::nullopt;
    }
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 110 + captures % 100));
    pictures.push_back(image);
    return CapturedFrame{image, image, {}, positioned.empty() ? -1 : positioned.back()};
  }
  QWidget& screen() override { return widget; }

  std::vector<long long> positioned;  // frames shown
  std::vector<std::string> calls;     // position, prepare and capture in order
  std::vector<QImage> pictures;       // every picture handed out
  std::map<long long, int> failures;  // frame: how many landings on it fail
  std::function<void(long long)> while_positioning;
  long long landing_error = 0;
  int failed_captures = 0;  // how many captures from now on fail
  int captures = 0;
  QWidget widget;
};

class MeasuringCycleTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    start();
    measure_ = &program_->measure_screen();
    // The operator: each time a frame is ready, decide what to do once the event loop
    // runs again.
    QObject::connect(measure_, &MeasureScreen::sample_ready, measure_, [this] {
      ++frames_shown_;
      QTimer::singleShot(0, measure_, [this] {
        if (operate) operate(frames_shown_);
      });
    });
    operate = [this](int) { record_at_offset(0); };
  }
  void TearDown() override {
    cycle_.reset();
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }

  // Runs a measurement with the stand-in video to its end: the operator acts each time a
  // frame is ready, from the event loop.
  void measure() {
    if (!cycle_) cycle_ = std::make_unique<MeasuringCycle>(program_->state(), *measure_, video_);
    if (!cycle_->start()) return;
    wait_until_done(*cycle_);
  }
  static void wait_until_done(const MeasuringCycle& cycle) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cycle.running(); }, 600000));
    ASSERT_FALSE(cycle.running()) << "the measurement did not end";
  }

  // The standard survey frame: far gate at y = 0, near gate at y = -259, lane 2.5 wide,
  // seen from behind the near gate.
  void calibrate() {
    std::array<CalibrationPoint, 5> p{};
    p[1] = {6000, 2000, 2.5, 0};     // upper right
    p[2] = {9000, 6000, 2.5, -259};  // lower right
    p[3] = {4000, 2000, 0, 0};       // upper left
    p[4] = {1000, 6000, 0, -259};    // lower left
    const SolveResult solved = solve_calibration(p);
    ASSERT_TRUE(solved.solved);
    Calibration& c = program_->state().calibration;
    c.coefficients = solved.coefficients;
    c.points = p;
    c.complete = true;
  }

  void plan(const std::vector<std::pair<double, double>>& frame_and_distance) {
    RunState& s = program_->state();
    int k = 0;
    for (auto [f, d] : frame_and_distance) {
      ++k;
      s.sample_frame.set(k, f);
      s.sample_distance.set(k, d);
    }
    s.sample_count = k;
  }

  // Puts the measurement line where the guide line meets course x 1.25 + offset, and
  // presses Record Deviation.
  void record_at_offset(double offset_m) {
    const RunState& s = program_->state();
    QObject* guide = measure_->findChild<QObject*>("lnHorizPos");
    const double gy = guide->property("y1").toDouble();
    const double gx = (guide->property("x1").toDouble() + guide->property("x2").toDouble()) / 2;
    const auto here = screen_to_course(coefficients(), gx, gy);
    // Walk along the guide line to the wanted course x (the mapping is smooth there).
    const auto right = screen_to_course(coefficients(), gx + 100, gy);
    const double twips_per_m = 100 / (right->x - here->x);
    const double x = gx + (1.25 + offset_m - here->x) * twips_per_m;
    QObject* line = measure_->findChild<QObject*>("lnMeasure");
    line->setProperty("x1", x);
    line->setProperty("x2", x);
    (void)s;
    QTest::mouseClick(measure_->findChild<QPushButton*>("Command1"), Qt::LeftButton);
  }

  Coefficients coefficients() const { return program_->state().calibration.coefficients; }

  void choose(const char* option) { control<QRadioButton>("Form1", option)->setChecked(true); }

  MeasureScreen* measure_ = nullptr;
  int frames_shown_ = 0;
  std::function<void(int)> operate;
  FakeVideo video_;
  std::unique_ptr<MeasuringCycle> cycle_;
};

TEST_F(MeasuringCycleTest, NoSetupIsRefusedWithItsMessage) {
  plan({{100, 30}});
  measure();
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0],
            "The setup must be OK to proceed.  Return to the setup screen and create a valid "
            "setup");
  EXPECT_TRUE(video_.positioned.empty());
  EXPECT_FALSE(program_->state().pass_measured);
}

TEST_F(MeasuringCycleTest, RecordPathFilesSamplesByBandAndWritesTheListing) {
  calibrate();
  plan({{200, 46.0}, {201, 47.5}, {202, 50.0}, {300, 133.0}});
  std::vector<double> offsets{0.08, -0.12, 0.3, 0.0};
  operate = [&](int n) { record_at_offset(offsets[static_cast<std::size_t>(n - 1)]); };
  measure();

  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 201, 202, 300}));
  const RunState& s = program_->state();
  EXPECT_TRUE(s.pass_measured);
  ASSERT_EQ(s.buoys.count(1), 2);  // 46 m, and 47.5 m joining it
  EXPECT_EQ(s.buoys.count(2), 1);
  EXPECT_EQ(s.buoys.count(4), 1);
  EXPECT_DOUBLE_EQ(s.buoys.deviation(1, 1), 0.08);
  EXPECT_DOUBLE_EQ(s.buoys.deviation(1, 2), -0.12);
  EXPECT_NEAR(s.buoys.position(1, 2), 47.5, 0.05);
  EXPECT_DOUBLE_EQ(s.sample_deviation[3], 0.3);
  // Each recorded sample knows the buoy it was filed under.
  ASSERT_EQ(s.samples.size(), 4u);
  EXPECT_EQ(s.samples[0].buoy, 1);
  EXPECT_EQ(s.samples[1].buoy, 1);
  EXPECT_EQ(s.samples[2].buoy, 2);
  EXPECT_EQ(s.samples[3].buoy, 4);
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0], "Measurement Complete - See Results on Results Screen");
  const std::string listing = file_bytes(working_file("deviation.txt"));
  EXPECT_EQ(listing.substr(0, 36), "Buoy 1 Sample 1 Deviation 0.08 Boat ");
  EXPECT_NE(listing.find("Buoy 4 Sample 1 Deviation 0 Boat pos: 13"), std::string::npos);
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 4);
  // Fields of the last frame.
  EXPECT_EQ(control<QLineEdit>("Measure", "txtSample")->text(), "4");
  EXPECT_EQ(control<QLineEdit>("Measure", "txtFrame")->text(), "300");
  EXPECT_EQ(control<QLineEdit>("Measure", "txtDistance")->text(), "133");
  EXPECT_FALSE(measure_->isVisible());
}

// Each frame is shown on the measurement screen without the window going: the video
// screen goes once at the start and comes back once at the end; the next frame is
// prepared while this one is captured and measured.
TEST_F(MeasuringCycleTest, TheMeasurementScreenStaysUpAndTheNextFrameIsPrepared) {
  calibrate();
  plan({{200, 46.0}, {201, 47.5}, {300, 133.0}});
  video_.widget.show();
  struct Counter : QObject {
    int shows = 0, hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) ++shows;
      if (e->type() == QEvent::Hide) ++hides;
      return false;
    }
  } measure_events, video_events;
  measure_->installEventFilter(&measure_events);
  video_.widget.installEventFilter(&video_events);
  std::vector<bool> video_hidden;
  operate = [&](int) {
    video_hidden.push_back(video_.widget.isHidden());
    record_at_offset(0);
  };
  measure();
  measure_->removeEventFilter(&measure_events);
  video_.widget.removeEventFilter(&video_events);
  EXPECT_EQ(measure_events.shows, 1);
  EXPECT_EQ(measure_events.hides, 1);
  EXPECT_EQ(video_events.hides, 1);
  EXPECT_EQ(video_events.shows, 1);
  EXPECT_EQ(video_hidden, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(measure_->isVisible());
  EXPECT_TRUE(video_.widget.isVisible());
  EXPECT_EQ(video_.calls,
            (std::vector<std::string>{"position 200", "prepare 201", "capture", "position 201",
                                      "prepare 300", "capture", "position 300", "capture"}));
  EXPECT_TRUE(program_->state().pass_measured);
}

TEST_F(MeasuringCycleTest, GuideLineFollowsTheBoatGoingAway) {
  calibrate();
  choose("optAway");
  plan({{200, 41.2}});
  double guide_course_y = 0;
  double start_line_x = 0;
  operate = [&](int) {
    QObject* guide = measure_->findChild<QObject*>("lnHorizPos");
    const auto p = screen_to_course(coefficients(), guide->property("x1").toDouble() + 200,
                                    guide->property("y1").toDouble());
    guide_course_y = p->y;
    start_line_x = measure_->findChild<QObject*>("lnMeasure")->property("x1").toDouble();
    record_at_offset(0.2);
  };
  measure();
  // 41.2 m after the near gate, inside the course; not beyond the far gate.
  EXPECT_NEAR(guide_course_y, -259 + 41.2, 1e-6);
  // The line started at the lane centre of the near gate: (1.25, -259) is x 5000 twips.
  EXPECT_NEAR(start_line_x, 5000, 1e-6);
  EXPECT_EQ(program_->state().buoys.count(1), 1);  // P = 217.8 going away is buoy 1
  EXPECT_DOUBLE_EQ(program_->state().buoys.deviation(1, 1), 0.2);
}

TEST_F(MeasuringCycleTest, AbandoningKeepsThePreviousMeasurement) {
  calibrate();
  RunState& s = program_->state();
  s.buoys.add(3, 0.44, 100);
  s.sample_deviation.set(1, 0.44);
  s.pass_measured = false;
  plan({{200, 30}, {201, 31}, {202, 32}});
  dialogs_->message_answers = {DialogAnswer::No, DialogAnswer::Yes};
  operate = [&](int n) {
    if (n == 1) {
      record_at_offset(0.1);
      return;
    }
    measure_->close();  // No: keep measuring
    EXPECT_TRUE(measure_->isVisible());
    measure_->close();  // Yes: abandon
  };
  video_.widget.hide();
  measure();
  EXPECT_EQ(video_.positioned.size(), 2u);
  EXPECT_EQ(s.buoys.count(3), 1);
  EXPECT_EQ(s.buoys.count(1), 0);
  EXPECT_DOUBLE_EQ(s.sample_deviation[1], 0.44);
  EXPECT_FALSE(s.pass_measured);
  EXPECT_TRUE(s.samples.empty());
  EXPECT_FALSE(std::filesystem::exists(working_file("deviation.txt")));
  EXPECT_FALSE(measure_->isVisible());
  EXPECT_TRUE(video_.widget.isVisible());
  EXPECT_EQ(dialogs_->questions.size(), 2u);  // the two questions, no completion message

  // A later measurement runs normally.
  operate = [&](int) { record_at_offset(0); };
  measure();
  EXPECT_TRUE(s.pass_measured);
  EXPECT_EQ(s.buoys.count(1), 3);
  EXPECT_EQ(s.buoys.count(3), 0);
}

// Abandoning while the next frame decodes ends the measurement there: that frame is
// neither captured nor shown, and the video screen stays.
TEST_F(MeasuringCycleTest, AbandoningWhileAFrameDecodesShowsNothingMore) {
  calibrate();
  plan({{200, 30}, {201, 31}, {202, 32}});
  dialogs_->message_answers = {DialogAnswer::Yes};
  video_.while_positioning = [&](long long frame) {
    if (frame == 201) measure_->close();  // Yes: abandon
  };
  video_.widget.hide();
  measure();
  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 201}));
  EXPECT_EQ(video_.captures, 1);
  EXPECT_EQ(frames_shown_, 1);
  EXPECT_FALSE(cycle_->running());
  EXPECT_FALSE(measure_->isVisible());
  EXPECT_TRUE(video_.widget.isVisible());
  EXPECT_FALSE(program_->state().pass_measured);
}

TEST_F(MeasuringCycleTest, FullPathEverySixthFrameWritesTheSummary) {
  calibrate();
  choose("optAllFrames");
  choose("Option14");
  program_->state().frames.start = 1;
  program_->state().frames.selected = 600;  // the frame in Selected Frame ends the path
  operate = [&](int n) { record_at_offset(n == 3 ? -0.5 : 0.1); };
  measure();
  ASSERT_EQ(video_.positioned.size(), 100u);
  EXPECT_EQ(video_.positioned[1], 7);
  EXPECT_EQ(video_.positioned.back(), 595);
  const RunState& s = program_->state();
  EXPECT_FALSE(s.pass_measured);
  EXPECT_DOUBLE_EQ(s.sample_deviation[13], -0.5);
  EXPECT_DOUBLE_EQ(s.sample_deviation[595], 0.1);
  EXPECT_EQ(s.buoys.count(1), 0);
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_EQ(file_bytes(working_file("boatpath.txt")),
            "Boat Path Deviation\r\nMean Absolute Deviation: 0.104\r\n"
            "Max deviation of 0.5 at frame 13\r\n");
}

TEST_F(MeasuringCycleTest, LimitsAreRefusedBeforeTheCycle) {
  calibrate();
  choose("optAllFrames");
  program_->state().frames.start = 650;
  program_->state().frames.selected = 760;
  measure();
  EXPECT_TRUE(video_.positioned.empty());
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_NE(dialogs_->message_texts()[0].find("700"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(working_file("boatpath.txt")));
}

TEST_F(MeasuringCycleTest, NoImageAtTheGuideLineIsRefused) {
  calibrate();
  RunState& s = program_->state();
  Coefficients& c = s.calibration.coefficients;
  c = {};
  plan({{200, 30}});
  measure();
  EXPECT_TRUE(video_.positioned.empty());
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_NE(dialogs_->message_texts()[0].find("no image"), std::string::npos);

  // A mapping whose horizon lies at course y = -30: the start gate maps, the guide line of
  // a boat 30 m into the course does not.
  c[2] = 1;
  c[8] = 1;
  c[5] = -1.0 / 30;
  plan({{150, 20}, {200, 30}});
  measure();
  EXPECT_TRUE(video_.positioned.empty());
  ASSERT_EQ(dialogs_->message_texts().size(), 2u);
  EXPECT_NE(dialogs_->message_texts()[1].find("frame 200 (30 m"), std::string::npos)
      << dialogs_->message_texts()[1];
  EXPECT_FALSE(s.pass_measured);
}

TEST_F(MeasuringCycleTest, ShowsTheFrameReallyOnScreen) {
  calibrate();
  plan({{200, 30}});
  video_.landing_error = -1;
  QString frame_shown;
  operate = [&](int) {
    frame_shown = measure_->findChild<QLineEdit*>("txtFrame")->text();
    record_at_offset(0);
  };
  measure();
  EXPECT_EQ(frame_shown, "199");
  EXPECT_EQ(program_->state().buoys.count(1), 1);
}

// A frame that cannot be captured is never measured on the picture before it: the cycle
// stops on it, names it, and the operator captures it again (Retry) or abandons the
// measurement (Abort), which keeps the previous results.
TEST_F(MeasuringCycleTest, AFrameThatCannotBeCapturedIsCapturedAgainOrTheMeasurementAbandoned) {
  calibrate();
  plan({{200, 30}, {201, 31}});
  video_.failed_captures = 2;
  dialogs_->message_answers = {DialogAnswer::Retry, DialogAnswer::Retry};
  std::vector<bool> shown_as_captured;
  operate = [&](int) {
    shown_as_captured.push_back(!video_.pictures.empty() &&
                                measure_->picture() == video_.pictures.back());
    record_at_offset(0.1);
  };
  measure();
  ASSERT_GE(dialogs_->questions.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const MessageRequest& m = dialogs_->questions[i].message;
    EXPECT_EQ(m.buttons, DialogButtons::RetryAbort);
    EXPECT_EQ(m.text.rfind("Frame 200 of the plan could not be captured, so it cannot be measured.",
                           0),
              0u)
        << m.text;
  }
  EXPECT_EQ(shown_as_captured, (std::vector<bool>{true, true}));
  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 200, 200, 201}));
  EXPECT_TRUE(program_->state().pass_measured);
  EXPECT_EQ(program_->state().samples.size(), 2u);

  // Abort on the second frame: nothing of this measurement is kept.
  RunState& s = program_->state();
  s.buoys = {};
  s.buoys.add(3, 0.44, 100);
  s.samples.clear();
  dialogs_->questions.clear();
  dialogs_->message_answers = {DialogAnswer::Abort};
  int recorded = 0;
  operate = [&](int) {
    ++recorded;
    video_.failed_captures = 1;  // the next frame's capture fails
    record_at_offset(0.1);
  };
  measure();
  EXPECT_EQ(recorded, 1);
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].message.text.rfind("Frame 201 of the plan could not be captured", 0),
            0u);
  EXPECT_EQ(s.buoys.count(3), 1);
  EXPECT_EQ(s.buoys.count(1), 0);
  EXPECT_TRUE(s.samples.empty());
  EXPECT_FALSE(measure_->isVisible());
  EXPECT_TRUE(video_.widget.isVisible());
}

// The real video screen and player: every measured frame is the planned one, on the
// measurement screen as well as in its Frame Number field.
TEST_F(MeasuringCycleTest, LandsOnEachPlannedFrameThroughTheVideoScreen) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 200;
  const FixtureVideo fixture = write_fixture_video(folder_ / "pass.avi", options);
  control<QLineEdit>("Form1", "txtCapturedFiles")
      ->setText(QString::fromStdString(fixture.path.string()));
  control<QPushButton>("Form1", "Command1")->click();
  ASSERT_NE(screen("fSelect"), nullptr);
  calibrate();
  plan({{150, 30}, {151, 31}, {60, 100}, {199, 140}});
  std::vector<int> painted;
  std::vector<QString> fields;
  operate = [&](int) {
    const QImage picture = measure_->picture().convertToFormat(QImage::Format_RGB888);
    painted.push_back(
        picture.isNull() ? -2
                         : read_frame_number(picture.constBits(), picture.width(), picture.height(),
                                             static_cast<int>(picture.bytesPerLine())));
    fields.push_back(measure_->findChild<QLineEdit*>("txtFrame")->text());
    EXPECT_FALSE(screen("fSelect")->isVisible());
    record_at_offset(0.05);
  };
  control<QPushButton>("fSelect", "btnGoToMeasure")->click();
  wait_until_done(program_->cycle());
  EXPECT_EQ(painted, (std::vector<int>{150, 151, 60, 199}));
  EXPECT_EQ(fields, (std::vector<QString>{"150", "151", "60", "199"}));
  EXPECT_TRUE(program_->state().pass_measured);
  EXPECT_TRUE(screen("fSelect")->isVisible());
  EXPECT_FALSE(measure_->isVisible());
}

// The captured picture travels by value: whatever another program puts on the clipboard
// while the operator works changes nothing on the measurement screen, and Record still
// records. Each sample keeps its exact deviation beside the whole centimetres stored.
TEST_F(MeasuringCycleTest, TheClipboardIsNotTheDataPath) {
  calibrate();
  plan({{200, 46.0}, {201, 47.5}, {202, 50.0}});
  std::vector<bool> shown_as_captured;
  const std::vector<double> offsets{0.0834, -0.1249, 0.205};
  operate = [&](int n) {
    QApplication::clipboard()->setText("a note copied in another program");
    measure_->show_latest_frame();
    QCoreApplication::processEvents();
    shown_as_captured.push_back(measure_->picture() == video_.pictures.back());
    record_at_offset(offsets[static_cast<std::size_t>(n - 1)]);
  };
  measure();
  EXPECT_EQ(shown_as_captured, (std::vector<bool>{true, true, true}));
  const RunState& s = program_->state();
  ASSERT_TRUE(s.pass_measured);
  ASSERT_EQ(s.samples.size(), 3u);
  const std::vector<double> stored{0.08, -0.12, 0.21};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(s.samples[i].deviation_exact, offsets[i], 1e-6) << i;
    EXPECT_DOUBLE_EQ(s.samples[i].deviation, stored[i]) << i;
    EXPECT_EQ(s.samples[i].frame, 200 + static_cast<long long>(i));
    EXPECT_EQ(s.samples[i].number, static_cast<int>(i) + 1);
  }
  EXPECT_DOUBLE_EQ(s.buoys.deviation(1, 1), 0.08);
  EXPECT_DOUBLE_EQ(s.buoys.deviation(1, 2), -0.12);
  EXPECT_DOUBLE_EQ(s.buoys.deviation(2, 1), 0.21);
}

// The cycle returns to the event loop while it waits: a second Proceed to Measure while
// one runs is refused, and a Record before a frame is ready is not taken.
TEST_F(MeasuringCycleTest, OneMeasurementAtATime) {
  calibrate();
  plan({{200, 46.0}, {201, 47.5}});
  cycle_ = std::make_unique<MeasuringCycle>(program_->state(), *measure_, video_);
  operate = nullptr;
  ASSERT_TRUE(cycle_->start());
  EXPECT_TRUE(cycle_->running());
  EXPECT_FALSE(cycle_->start());
  EXPECT_EQ(video_.positioned, (std::vector<long long>{200}));
  record_at_offset(0);
  record_at_offset(0);
  EXPECT_FALSE(cycle_->running());
  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 201}));
  EXPECT_EQ(program_->state().samples.size(), 2u);
}

// A planned frame that cannot be shown stops the cycle on it and asks: Retry shows it
// again, Ignore goes on without a sample for it; the completion names the skipped frame.
TEST_F(MeasuringCycleTest, AFrameThatCannotBeShownIsRetriedOrSkippedAsTheOperatorSays) {
  calibrate();
  plan({{200, 46.0}, {201, 50.0}, {202, 52.0}, {300, 133.0}});
  video_.failures = {{201, 1}, {202, 100}};
  dialogs_->message_answers = {DialogAnswer::Retry, DialogAnswer::Retry, DialogAnswer::Ignore};
  std::vector<QString> measured;
  operate = [&](int) {
    measured.push_back(measure_->findChild<QLineEdit*>("txtFrame")->text());
    record_at_offset(0.1);
  };
  measure();

  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 201, 300}));
  EXPECT_EQ(measured, (std::vector<QString>{"200", "201", "300"}));
  // 201 once, then 202 twice before it was skipped.
  ASSERT_EQ(dialogs_->questions.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    const MessageRequest& m = dialogs_->questions[i].message;
    EXPECT_EQ(m.buttons, DialogButtons::AbortRetryIgnore);
    EXPECT_EQ(m.icon, DialogIcon::Exclamation);
    const std::string frame = i == 0 ? "201" : "202";
    EXPECT_EQ(m.text, "Frame " + frame +
                          " of the plan could not be shown, so it cannot be measured. Frame " +
                          frame +
                          " of \"pass.avi\" cannot be decoded.\n\nRetry shows the frame again, "
                          "Ignore goes on without a sample for this frame, Abort abandons the "
                          "measurement and keeps the previous results.");
  }
  const RunState& s = program_->state();
  EXPECT_TRUE(s.pass_measured);
  EXPECT_EQ(s.buoys.count(1), 1);  // 46 m
  EXPECT_EQ(s.buoys.count(2), 1);  // 50 m; 52 m was skipped
  EXPECT_EQ(s.buoys.count(4), 1);
  EXPECT_EQ(dialogs_->questions[3].message.text,
            "Measurement Complete - See Results on Results Screen\n\nFrame 202 could not be "
            "shown and has no sample.");
  const std::string listing = file_bytes(working_file("deviation.txt"));
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3);
}

// Abort abandons the measurement as closing the measurement screen does: the previous
// results stay and no file is written.
TEST_F(MeasuringCycleTest, AbortOnAFrameThatCannotBeShownKeepsThePreviousResults) {
  calibrate();
  RunState& s = program_->state();
  s.buoys.add(3, 0.44, 100);
  s.pass_measured = true;
  plan({{200, 30}, {201, 31}, {202, 32}});
  video_.failures = {{201, 100}};
  dialogs_->message_answers = {DialogAnswer::Abort};
  measure();
  EXPECT_EQ(video_.positioned, std::vector<long long>{200});
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].message.buttons, DialogButtons::AbortRetryIgnore);
  EXPECT_EQ(s.buoys.count(3), 1);
  EXPECT_EQ(s.buoys.count(1), 0);
  EXPECT_FALSE(std::filesystem::exists(working_file("deviation.txt")));
  EXPECT_FALSE(measure_->isVisible());
  EXPECT_TRUE(video_.widget.isVisible());
}

// The full path leaves a skipped frame out of its summary and says so.
TEST_F(MeasuringCycleTest, FullPathLeavesASkippedFrameOutOfTheSummary) {
  calibrate();
  choose("optAllFrames");
  choose("Option14");
  program_->state().frames.start = 1;
  program_->state().frames.selected = 18;
  video_.failures = {{7, 100}};
  dialogs_->message_answers = {DialogAnswer::Ignore};
  operate = [&](int n) { record_at_offset(n == 1 ? 0.3 : 0.1); };
  measure();
  EXPECT_EQ(video_.positioned, (std::vector<long long>{1, 13}));
  ASSERT_EQ(dialogs_->message_texts().size(), 2u);
  EXPECT_EQ(dialogs_->message_texts()[1],
            "The boat path summary leaves out the frames that were skipped. Frame 7 could not "
            "be shown and has no sample.");
  EXPECT_EQ(file_bytes(working_file("boatpath.txt")),
            "Boat Path Deviation\r\nMean Absolute Deviation: 0.2\r\n"
            "Max deviation of 0.3 at frame 1\r\n");

  // With no frame shown at all, no summary is written: it would read as a perfect path.
  video_.failures = {{1, 100}, {7, 100}, {13, 100}};
  dialogs_->questions.clear();
  dialogs_->message_answers = {DialogAnswer::Ignore, DialogAnswer::Ignore, DialogAnswer::Ignore};
  measure();
  ASSERT_EQ(dialogs_->message_texts().size(), 4u);
  EXPECT_EQ(dialogs_->message_texts()[3],
            "No frame of the boat path could be shown, so no summary was written. 3 frames could "
            "not be shown and have no sample: 1, 7, 13.");
  EXPECT_EQ(split_lines(file_bytes(working_file("boatpath.txt"))).size(), 3u);
}

// A video cut short while it is open: the frames past the cut cannot be shown. The
// cycle stops on the first of them instead of measuring the picture before it.
TEST_F(MeasuringCycleTest, AVideoCutShortWhileOpenStopsOnTheFrameItCannotShow) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 200;
  const FixtureVideo fixture = write_fixture_video(folder_ / "pass.avi", options);
  control<QLineEdit>("Form1", "txtCapturedFiles")
      ->setText(QString::fromStdString(fixture.path.string()));
  control<QPushButton>("Form1", "Command1")->click();
  ASSERT_NE(screen("fSelect"), nullptr);
  calibrate();
  plan({{50, 30}, {150, 31}, {60, 100}});
  // The file now ends about half way: frame 150's picture is gone, frame 60's is there.
  std::filesystem::resize_file(fixture.path, std::filesystem::file_size(fixture.path) * 55 / 100);
  dialogs_->message_answers = {DialogAnswer::Ok, DialogAnswer::Retry, DialogAnswer::Ignore};
  std::vector<int> painted;
  operate = [&](int) {
    const QImage picture = measure_->picture().convertToFormat(QImage::Format_RGB888);
    painted.push_back(read_frame_number(picture.constBits(), picture.width(), picture.height(),
                                        static_cast<int>(picture.bytesPerLine())));
    record_at_offset(0.05);
  };
  control<QPushButton>("fSelect", "btnGoToMeasure")->click();
  wait_for_measurement();
  EXPECT_EQ(painted, (std::vector<int>{50, 60}));
  // The change of the file on disk, Retry, Ignore, completion.
  ASSERT_EQ(dialogs_->questions.size(), 4u);
  EXPECT_NE(dialogs_->questions[0].message.text.find(
                "has been changed or replaced on disk since it was opened"),
            std::string::npos)
      << dialogs_->questions[0].message.text;
  EXPECT_EQ(dialogs_->questions[1].message.text.rfind(
                "Frame 150 of the plan could not be shown, so it cannot be measured.", 0),
            0u)
      << dialogs_->questions[1].message.text;
  EXPECT_EQ(dialogs_->questions[2].message.buttons, DialogButtons::AbortRetryIgnore);
  EXPECT_NE(dialogs_->questions[3].message.text.find("Frame 150 could not be shown"),
            std::string::npos);
  EXPECT_EQ(program_->state().buoys.count(1), 1);
  EXPECT_EQ(program_->state().buoys.count(3), 1);
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

// A measurement stopped part way (the program ended while a frame waited) goes on from the
// samples it had: the next planned frame comes first, the line stands where the last
// sample left it, and the results are those of a measurement never stopped.
TEST_F(MeasuringCycleTest, ResumeGoesOnAtTheNextPlannedFrameWithTheSamplesSoFar) {
  calibrate();
  plan({{200, 30}, {201, 31}, {300, 70}, {301, 71}, {400, 110}});
  const std::vector<double> offsets{0.08, -0.12, 0.3, 0.0, 0.05};
  operate = [&](int n) { record_at_offset(offsets[static_cast<std::size_t>(n - 1)]); };
  measure();
  const RunState whole = program_->state();
  ASSERT_EQ(whole.samples.size(), 5u);

  // Again, the cycle destroyed while the fourth frame waits.
  program_->state().pass_measured = false;
  program_->state().samples.clear();
  frames_shown_ = 0;
  std::vector<Sample> so_far;
  operate = [&](int n) {
    if (n == 4) {
      so_far = cycle_->samples();
      cycle_.reset();
      return;
    }
    record_at_offset(offsets[static_cast<std::size_t>(n - 1)]);
  };
  cycle_ = std::make_unique<MeasuringCycle>(program_->state(), *measure_, video_);
  ASSERT_TRUE(cycle_->start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return cycle_ == nullptr; }, 600000));
  ASSERT_EQ(cycle_, nullptr);
  ASSERT_EQ(so_far.size(), 3u);
  EXPECT_FALSE(program_->state().pass_measured);

  // A new cycle goes on from the three samples.
  video_.positioned.clear();
  frames_shown_ = 0;
  double line_at_first_frame = 0;
  operate = [&](int n) {
    if (n == 1) line_at_first_frame = measure_->findChild<QObject*>("lnMeasure")->property("x1").toDouble();
    record_at_offset(offsets[static_cast<std::size_t>(n + 2)]);
  };
  cycle_ = std::make_unique<MeasuringCycle>(program_->state(), *measure_, video_);
  ASSERT_TRUE(cycle_->resume(so_far, {}));
  wait_until_done(*cycle_);
  EXPECT_EQ(video_.positioned, (std::vector<long long>{301, 400}));
  EXPECT_DOUBLE_EQ(line_at_first_frame, so_far.back().line_x);
  const RunState& resumed = program_->state();
  EXPECT_TRUE(resumed.pass_measured);
  EXPECT_EQ(resumed.samples, whole.samples);
  for (int b = 1; b <= kBuoyCount; ++b) {
    ASSERT_EQ(resumed.buoys.count(b), whole.buoys.count(b)) << "buoy " << b;
    for (int c = 1; c <= whole.buoys.count(b); ++c) {
      EXPECT_EQ(resumed.buoys.deviation(b, c), whole.buoys.deviation(b, c));
      EXPECT_EQ(resumed.buoys.position(b, c), whole.buoys.position(b, c));
    }
  }
}

TEST_F(MeasuringCycleTest, ResumeSkipsWhatWasSkippedAndRefusesSamplesOfAnotherPlan) {
  calibrate();
  plan({{200, 30}, {201, 31}, {300, 70}});
  Sample second;
  second.number = 2;
  second.frame = 201;
  second.course_x = 1.3;
  second.course_y = -31;
  second.deviation = 0.05;
  operate = [&](int) { record_at_offset(0); };
  cycle_ = std::make_unique<MeasuringCycle>(program_->state(), *measure_, video_);
  // Frame 200 could not be shown; sample 2 was recorded: frame 300 is next.
  ASSERT_TRUE(cycle_->resume({second}, {200}));
  wait_until_done(*cycle_);
  EXPECT_EQ(video_.positioned, (std::vector<long long>{300}));
  EXPECT_EQ(program_->state().samples.size(), 2u);
  EXPECT_EQ(program_->state().skipped_frames, (std::vector<long long>{200}));
  EXPECT_EQ(program_->state().buoys.count(1), 1);
  EXPECT_EQ(dialogs_->message_texts().back().rfind("Measurement Complete", 0), 0u);

  // Samples that are not the first steps of this plan are refused, and nothing is shown.
  video_.positioned.clear();
  const std::size_t before = dialogs_->message_texts().size();
  Sample stray = second;
  stray.number = 1;
  stray.frame = 999;
  EXPECT_FALSE(cycle_->resume({stray}, {}));
  EXPECT_FALSE(cycle_->running());
  EXPECT_TRUE(video_.positioned.empty());
  ASSERT_EQ(dialogs_->message_texts().size(), before + 1);
  EXPECT_EQ(dialogs_->message_texts().back(),
            "The measurement cannot go on from the samples recorded so far: its sample 1 "
            "(frame 999) is not the next frame of its plan (frame 200).");
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

// Back: the operator takes back recorded samples one at a time and measures them again.
class MeasuringCycleBackTest : public MeasuringCycleTest {
 protected:
  void click_back() {
    QTest::mouseClick(measure_->findChild<QPushButton*>("cmdBack"), Qt::LeftButton);
  }
  std::string listing() const { return file_bytes(working_file("deviation.txt")); }
  bool back_enabled() const { return measure_->findChild<QPushButton*>("cmdBack")->isEnabled(); }
  QString sample_field() const { return measure_->findChild<QLineEdit*>("txtSample")->text(); }
  static std::size_t lines(const std::string& text) { return split_lines(text).size(); }
};

// Three samples recorded, two taken back, measured again: after every step the counter,
// the samples and deviation.txt say the same, and the end is that of a run without Back.
TEST_F(MeasuringCycleBackTest, BackTakesSamplesBackOneByOneAndTheEndIsThatOfARunWithoutBack) {
  calibrate();
  plan({{200, 46.0}, {201, 47.5}, {202, 50.0}, {300, 133.0}});
  const std::vector<double> offsets{0.08, -0.12, 0.3, 0.0};
  operate = [&](int n) { record_at_offset(offsets[static_cast<std::size_t>(n - 1)]); };
  measure();
  const RunState straight = program_->state();
  const std::string straight_listing = listing();
  ASSERT_EQ(lines(straight_listing), 4u);
  ASSERT_EQ(straight.samples.size(), 4u);

  program_->state().pass_measured = false;
  program_->state().samples.clear();
  video_.positioned.clear();
  frames_shown_ = 0;
  dialogs_->questions.clear();
  // What the operator sees on each frame shown.
  struct Seen {
    QString sample;
    std::size_t samples = 0;
    std::string listing;
    bool back = false;
    double line_x = 0;
  };
  std::vector<Seen> seen;
  QObject* line = measure_->findChild<QObject*>("lnMeasure");
  // Recorded values as taken back do not come again: sample 3 first at 0.5, sample 2 at 0.4.
  operate = [&](int n) {
    seen.push_back({sample_field(), cycle_->samples().size(), listing(), back_enabled(),
                    line->property("x1").toDouble()});
    switch (n) {
      case 1:
        click_back();  // nothing to go back to: refused by the screen...
        emit measure_->back_requested();  // ...and by the cycle
        record_at_offset(offsets[0]);
        return;
      case 2: record_at_offset(0.4); return;
      case 3: record_at_offset(0.5); return;
      case 4:
        line->setProperty("x1", 4321.0);  // the operator has moved the line; Back keeps it
        line->setProperty("x2", 4321.0);
        click_back();
        return;
      case 5: click_back(); return;
      case 6: record_at_offset(offsets[1]); return;
      case 7: record_at_offset(offsets[2]); return;
      default: record_at_offset(offsets[3]); return;
    }
  };
  measure();

  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 201, 202, 300, 202, 201, 202, 300}));
  ASSERT_EQ(seen.size(), 8u);
  const std::vector<QString> counter{"1", "2", "3", "4", "3", "2", "3", "4"};
  const std::vector<std::size_t> recorded{0, 1, 2, 3, 2, 1, 2, 3};
  const std::vector<bool> back{false, true, true, true, true, true, true, true};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].sample, counter[i]) << "frame shown " << i + 1;
    EXPECT_EQ(seen[i].samples, recorded[i]) << "frame shown " << i + 1;
    EXPECT_EQ(lines(seen[i].listing), recorded[i]) << "frame shown " << i + 1;
    EXPECT_EQ(seen[i].back, back[i]) << "frame shown " << i + 1;
  }
  // Back puts the listing back to what it was when that sample was measured first.
  EXPECT_EQ(seen[4].listing, seen[2].listing);
  EXPECT_EQ(seen[5].listing, seen[1].listing);
  EXPECT_NE(seen[3].listing.find("Deviation 0.5 "), std::string::npos);
  EXPECT_EQ(seen[4].listing.find("Deviation 0.5 "), std::string::npos);
  EXPECT_EQ(seen[5].listing.find("Deviation 0.4 "), std::string::npos);
  // The line stays where the operator left it.
  EXPECT_DOUBLE_EQ(seen[4].line_x, 4321);
  EXPECT_DOUBLE_EQ(seen[5].line_x, 4321);

  const RunState& s = program_->state();
  EXPECT_TRUE(s.pass_measured);
  EXPECT_EQ(listing(), straight_listing);
  ASSERT_EQ(s.samples.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.samples[i].number, straight.samples[i].number);
    EXPECT_EQ(s.samples[i].frame, straight.samples[i].frame);
    EXPECT_EQ(s.samples[i].buoy, straight.samples[i].buoy);
    EXPECT_DOUBLE_EQ(s.samples[i].deviation, straight.samples[i].deviation);
  }
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.sample_deviation[k], straight.sample_deviation[k]) << k;
  for (int b = 1; b <= kBuoyCount; ++b) {
    ASSERT_EQ(s.buoys.count(b), straight.buoys.count(b)) << "buoy " << b;
    for (int c = 1; c <= s.buoys.count(b); ++c) {
      EXPECT_EQ(s.buoys.deviation(b, c), straight.buoys.deviation(b, c));
      EXPECT_EQ(s.buoys.position(b, c), straight.buoys.position(b, c));
    }
  }
  EXPECT_EQ(s.current_buoy, straight.current_buoy);
  EXPECT_EQ(dialogs_->message_texts(),
            std::vector<std::string>{"Measurement Complete - See Results on Results Screen"});
}

// While a frame decodes no sample is awaited: Back is not offered and not taken.
TEST_F(MeasuringCycleBackTest, BackIsNotTakenWhileAFrameDecodes) {
  calibrate();
  plan({{200, 30}, {201, 31}});
  std::vector<bool> offered;
  video_.while_positioning = [&](long long frame) {
    if (frame != 201) return;
    offered.push_back(back_enabled());
    emit measure_->back_requested();
  };
  measure();
  EXPECT_EQ(offered, std::vector<bool>{false});
  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 201}));
  EXPECT_EQ(program_->state().samples.size(), 2u);
}

// A frame skipped after the sample taken back is offered again when the cycle comes to it:
// the recorded and skipped frames stay the first steps of the plan.
TEST_F(MeasuringCycleBackTest, AFrameSkippedAfterTheSampleTakenBackIsOfferedAgain) {
  calibrate();
  plan({{200, 46.0}, {201, 47.0}, {202, 50.0}, {300, 133.0}});
  video_.failures = {{201, 1}};
  dialogs_->message_answers = {DialogAnswer::Ignore};
  std::vector<std::vector<long long>> skipped;
  std::vector<bool> back;
  operate = [&](int n) {
    skipped.push_back(cycle_->skipped_frames());
    back.push_back(back_enabled());
    if (n == 2) {
      click_back();
      return;
    }
    record_at_offset(0.1);
  };
  measure();
  EXPECT_EQ(video_.positioned, (std::vector<long long>{200, 202, 200, 201, 202, 300}));
  EXPECT_EQ(skipped, (std::vector<std::vector<long long>>{{}, {201}, {}, {}, {}, {}}));
  EXPECT_EQ(back, (std::vector<bool>{false, true, false, true, true, true}));
  const RunState& s = program_->state();
  EXPECT_TRUE(s.skipped_frames.empty());
  ASSERT_EQ(s.samples.size(), 4u);
  EXPECT_EQ(s.samples[1].frame, 201);
  EXPECT_EQ(dialogs_->message_texts().back(),
            "Measurement Complete - See Results on Results Screen");
}

// The full path: Back takes the frame's deviation out of the summary as well.
TEST_F(MeasuringCycleBackTest, FullPathBackTakesTheFrameOutOfTheSummary) {
  calibrate();
  choose("optAllFrames");
  choose("Option14");
  program_->state().frames.start = 1;
  program_->state().frames.selected = 18;  // frames 1, 7, 13
  operate = [&](int n) {
    switch (n) {
      case 1: record_at_offset(0.3); return;
      case 2: record_at_offset(0.5); return;  // frame 7, taken back
      case 3: click_back(); return;
      default: record_at_offset(0.1); return;
    }
  };
  measure();
  EXPECT_EQ(video_.positioned, (std::vector<long long>{1, 7, 13, 7, 13}));
  const RunState& s = program_->state();
  ASSERT_EQ(s.samples.size(), 3u);
  EXPECT_EQ(s.samples[1].frame, 7);
  EXPECT_DOUBLE_EQ(s.sample_deviation[7], 0.1);
  // Frames 1, 7, 13 at 0.3, 0.1, 0.1; frame 7 counted twice would give 0.15.
  EXPECT_EQ(file_bytes(working_file("boatpath.txt")),
            "Boat Path Deviation\r\nMean Absolute Deviation: 0.166666666666667\r\n"
            "Max deviation of 0.3 at frame 1\r\n");
  EXPECT_FALSE(std::filesystem::exists(working_file("deviation.txt")));
}

// deviation.txt follows the measurement, but an abandoned measurement leaves the previous
// results: the file is put back as it was, or removed when there was none.
TEST_F(MeasuringCycleBackTest, AbandoningAfterBackPutsBackThePreviousListing) {
  calibrate();
  RunState& s = program_->state();
  s.buoys.add(3, 0.44, 100);
  plan({{200, 30}, {201, 31}, {202, 32}});
  for (const bool had_listing : {true, false}) {
    SCOPED_TRACE(had_listing ? "a previous listing" : "no previous listing");
    const std::string previous = "Buoy 3 Sample 1 Deviation 0.44 Boat pos: 100\r\n";
    std::filesystem::remove(working_file("deviation.txt"));
    if (had_listing) {
      ASSERT_TRUE(replace_text(working_file("deviation.txt"), previous).ok);
    }
    dialogs_->message_answers = {DialogAnswer::Yes};
    frames_shown_ = 0;
    std::string during;
    operate = [&](int n) {
      if (n <= 2) {
        record_at_offset(0.1);
        return;
      }
      if (n == 3) {
        click_back();
        return;
      }
      during = listing();
      measure_->close();  // Yes: abandon
    };
    measure();
    EXPECT_EQ(lines(during), 1u);  // the listing followed the measurement
    EXPECT_EQ(s.buoys.count(3), 1);
    EXPECT_EQ(s.buoys.count(1), 0);
    EXPECT_FALSE(s.pass_measured);
    if (had_listing) {
      EXPECT_EQ(listing(), previous);
    } else {
      EXPECT_FALSE(std::filesystem::exists(working_file("deviation.txt")));
    }
  }
}

// A listing that cannot be written is told once; the measurement goes on to its end.
TEST_F(MeasuringCycleBackTest, AListingThatCannotBeWrittenIsToldOnce) {
  calibrate();
  plan({{200, 30}, {201, 31}, {202, 32}});
  std::filesystem::create_directory(working_file("deviation.txt"));  // no file can go there
  operate = [&](int n) {
    if (n == 3) {
      click_back();
      return;
    }
    record_at_offset(0);
  };
  measure();
  const std::vector<std::string> texts = dialogs_->message_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("The deviations could not be written to deviation.txt: ", 0), 0u)
      << texts[0];
  EXPECT_NE(texts[0].find("The measurement goes on"), std::string::npos);
  EXPECT_EQ(texts[1], "Measurement Complete - See Results on Results Screen");
  EXPECT_TRUE(program_->state().pass_measured);
  EXPECT_EQ(program_->state().samples.size(), 3u);
  EXPECT_TRUE(std::filesystem::is_directory(working_file("deviation.txt")));
}

}  // namespace
}  // namespace pathvane::testing

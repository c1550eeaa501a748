#include "screens/measure_screen.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "screens/magnifier.h"
#include "screens/start_screen.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

class MeasureScreenTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    start();
    measure_ = &program_->measure_screen();
    measure_->set_key_clock([this] { return now_; });
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }

  // course x = sx / 1000, course y = -sy / 100: 1 twip is 1 mm across, 1 cm along.
  void set_linear_mapping() {
    Coefficients& c = program_->state().calibration.coefficients;
    c = {};
    c[2] = 0.001;
    c[8] = -0.01;
  }

  double line_x(const char* name) const {
    QObject* line = measure_->findChild<QObject*>(name);
    EXPECT_NE(line, nullptr);
    return line ? line->property("x1").toDouble() : 0;
  }

  void show_active() {
    measure_->show();
    measure_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(measure_));
  }

  void show_picture(const QImage& picture) { measure_->show_frame({picture, picture, {}, 0}); }

  std::int64_t now_ = 0;
  MeasureScreen* measure_ = nullptr;
};

TEST_F(MeasureScreenTest, LoadedHiddenWithItsControlsLinesAndTimers) {
  QWidget* m = screen("Measure");
  ASSERT_EQ(m, measure_);
  EXPECT_FALSE(m->isVisible());
  EXPECT_EQ(m->windowTitle(), "Boat Path Measurement");
  EXPECT_EQ(control<QLabel>("Measure", "Label1")->text(), "Sample Number:");
  EXPECT_EQ(control<QLabel>("Measure", "Label2")->text(), "Distance from start:");
  EXPECT_EQ(control<QLabel>("Measure", "Label3")->text(), "Frame Number:");
  EXPECT_EQ(control<QLabel>("Measure", "Label4")->text(), "Deviation from Center:");
  EXPECT_EQ(control<QPushButton>("Measure", "Command1")->text(), "Record Deviation");
  EXPECT_EQ(control<QPushButton>("Measure", "cmdBack")->text(), "Back");
  for (const char* f : {"txtSample", "txtDistance", "txtFrame", "txtDeviation"}) {
    EXPECT_NE(m->findChild<QLineEdit*>(f), nullptr) << f;
  }
  QObject* ln = m->findChild<QObject*>("lnMeasure");
  ASSERT_NE(ln, nullptr);
  EXPECT_EQ(ln->property("x1").toDouble(), 3720);
  EXPECT_EQ(ln->property("y1").toDouble(), 720);
  EXPECT_EQ(ln->property("x2").toDouble(), 3720);
  EXPECT_EQ(ln->property("y2").toDouble(), 6360);
  QObject* guide = m->findChild<QObject*>("lnHorizPos");
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->property("x1").toDouble(), 4440);
  EXPECT_EQ(guide->property("y2").toDouble(), 3120);
  auto* t1 = m->findChild<QTimer*>("Timer1");
  auto* t2 = m->findChild<QTimer*>("Timer2");
  ASSERT_TRUE(t1 && t2);
  EXPECT_TRUE(t1->isActive());
  EXPECT_TRUE(t2->isActive());
  EXPECT_EQ(t1->interval(), 50);
  EXPECT_EQ(t2->interval(), 500);
  EXPECT_EQ(measure_->cross_size(), 90);  // no setup screen yet
}

TEST_F(MeasureScreenTest, TimerMapsTheCrossingPointToTheDeviation) {
  set_linear_mapping();
  QObject* ln = measure_->findChild<QObject*>("lnMeasure");
  QObject* guide = measure_->findChild<QObject*>("lnHorizPos");
  guide->setProperty("y1", 5000.0);
  for (auto [x, shown] : {std::pair<double, const char*>{1250, "0"},
                          {1334.9, "0.08"},
                          {1165.1, "-0.08"},
                          {3000, "1.75"}}) {
    ln->setProperty("x1", x);
    measure_->move_line_and_read();
    EXPECT_EQ(control<QLineEdit>("Measure", "txtDeviation")->text(), shown) << x;
  }
  const std::optional<LineReading>& r = measure_->reading();
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->line_x, 3000);
  EXPECT_DOUBLE_EQ(r->guide_y, 5000);
  EXPECT_DOUBLE_EQ(r->course_x, 3.0);
  EXPECT_DOUBLE_EQ(r->course_y, -50.0);
}

TEST_F(MeasureScreenTest, NoImageShowsNothingAndRecordIsRefused) {
  set_linear_mapping();
  program_->state().calibration.coefficients[4] = -0.001;  // w = 0 at x = 1000 twips
  measure_->findChild<QObject*>("lnMeasure")->setProperty("x1", 1000.0);
  measure_->move_line_and_read();
  EXPECT_TRUE(control<QLineEdit>("Measure", "txtDeviation")->text().isEmpty());
  EXPECT_FALSE(measure_->reading());  // nothing infinite kept
  int recorded = 0;
  QObject::connect(measure_, &MeasureScreen::recorded, [&] { ++recorded; });
  measure_->show();
  QTest::mouseClick(control<QPushButton>("Measure", "Command1"), Qt::LeftButton);
  EXPECT_EQ(recorded, 0);
  EXPECT_TRUE(measure_->isVisible());
  ASSERT_EQ(dialogs_->questions.size(), 1u);
}

TEST_F(MeasureScreenTest, RecordDeviationSignalsHidesAndShowsTheVideoScreen) {
  set_linear_mapping();
  measure_->show();
  bool recorded = false;
  QObject::connect(measure_, &MeasureScreen::recorded, [&] { recorded = true; });
  QTest::mouseClick(control<QPushButton>("Measure", "Command1"), Qt::LeftButton);
  EXPECT_TRUE(recorded);
  EXPECT_FALSE(measure_->isVisible());
  ASSERT_NE(screen("fSelect"), nullptr);
  EXPECT_TRUE(screen("fSelect")->isVisible());
}

// Back is offered only while the screen waits on a sample and the cycle allows it; then
// the button and the Backspace key ask for it, otherwise neither does.
TEST_F(MeasureScreenTest, BackIsAskedForOnlyWhileAllowedAndWaiting) {
  auto* back = control<QPushButton>("Measure", "cmdBack");
  int asked = 0;
  QObject::connect(measure_, &MeasureScreen::back_requested, [&] { ++asked; });
  show_active();
  auto press_both = [&] {
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::keyClick(measure_, Qt::Key_Backspace);
  };
  struct Case {
    bool waiting, allowed;
    int asked;  // by the click and the key together
  };
  for (const Case c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 0},
                       Case{true, true, 2}}) {
    SCOPED_TRACE(std::string("waiting ") + (c.waiting ? "yes" : "no") + ", allowed " +
                 (c.allowed ? "yes" : "no"));
    measure_->set_waiting(c.waiting);
    measure_->allow_back(c.allowed);
    EXPECT_EQ(back->isEnabled(), c.asked > 0);
    asked = 0;
    press_both();
    EXPECT_EQ(asked, c.asked);
  }
  // The screen stops waiting (the measurement ended): Back goes with it.
  measure_->set_waiting(false);
  EXPECT_FALSE(back->isEnabled());
  asked = 0;
  press_both();
  EXPECT_EQ(asked, 0);
  measure_->hide();
}

TEST_F(MeasureScreenTest, HeldArrowRepeatsAtThreeHundredTwipsASecondOnlyWhileActive) {
  set_linear_mapping();
  show_active();
  const double x0 = line_x("lnMeasure");
  now_ = 10'000;
  // Held for 1.25 s: one step at once, then one every 50 ms from 250 ms on.
  QTest::keyPress(measure_, Qt::Key_Left);
  for (int i = 0; i < 25; ++i) {
    measure_->move_line_and_read();
    now_ += 50;
  }
  QTest::keyRelease(measure_, Qt::Key_Left);
  measure_->move_line_and_read();
  EXPECT_DOUBLE_EQ(line_x("lnMeasure"), x0 - 330);
  EXPECT_DOUBLE_EQ(measure_->findChild<QObject*>("lnMeasure")->property("x2").toDouble(), x0 - 330);

  // A normal tap (80 ms) moves one pixel, also when the text box would want the key.
  QLineEdit* field = control<QLineEdit>("Measure", "txtDeviation");
  QTest::keyPress(field, Qt::Key_Right);
  measure_->move_line_and_read();
  now_ += 80;
  measure_->move_line_and_read();
  QTest::keyRelease(field, Qt::Key_Right);
  measure_->move_line_and_read();
  EXPECT_DOUBLE_EQ(line_x("lnMeasure"), x0 - 315);
  // With Shift, an eighth of a pixel.
  QTest::keyClick(measure_, Qt::Key_Right, Qt::ShiftModifier);
  measure_->move_line_and_read();
  EXPECT_DOUBLE_EQ(line_x("lnMeasure"), x0 - 315 + 1.875);
  QTest::keyClick(measure_, Qt::Key_Left, Qt::ShiftModifier);
  measure_->move_line_and_read();
  EXPECT_DOUBLE_EQ(line_x("lnMeasure"), x0 - 315);

  // Another window of the program is active: its arrow keys do not move the line.
  QWidget* start_screen = screen("Form1");
  start_screen->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(start_screen));
  QTest::keyPress(start_screen, Qt::Key_Right);
  QTest::keyPress(measure_, Qt::Key_Right);  // sent straight at the inactive window
  for (int i = 0; i < 10; ++i) {
    now_ += 50;
    measure_->move_line_and_read();
  }
  QTest::keyRelease(start_screen, Qt::Key_Right);
  EXPECT_DOUBLE_EQ(line_x("lnMeasure"), x0 - 315);
}

TEST_F(MeasureScreenTest, KeyHeldWhenTheWindowLosesTheKeyboardStops) {
  show_active();
  const double x0 = line_x("lnMeasure");
  now_ = 0;
  QTest::keyPress(measure_, Qt::Key_Right);
  measure_->move_line_and_read();  // one step at once
  now_ = 400;
  QWidget* start_screen = screen("Form1");
  start_screen->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(start_screen));
  now_ = 2000;  // the release happens elsewhere and is never seen here
  measure_->move_line_and_read();
  EXPECT_DOUBLE_EQ(line_x("lnMeasure"), x0 + 75);  // 400 ms held: five steps
}

TEST_F(MeasureScreenTest, PictureHandedInWithTheOverlayInWhite) {
  set_linear_mapping();
  CalibrationPoint& upper_left = program_->state().calibration.point(GateBuoy::UpperLeft);
  upper_left.screen_x = 1500;  // a gate marker at pixel (100, 50)
  upper_left.screen_y = 750;
  QImage frame(320, 240, QImage::Format_RGB32);
  frame.fill(QColor(10, 40, 90));
  show_picture(frame);
  ASSERT_EQ(measure_->picture().size(), frame.size());
  measure_->findChild<QObject*>("lnMeasure")->setProperty("x1", 3000.0);
  measure_->findChild<QObject*>("lnMeasure")->setProperty("x2", 3000.0);
  const QImage shot = measure_->grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 230), QColor(10, 40, 90));  // the picture at the top left
  // Lane centre at skier buoy 1: course (1.25, -27) is twips (1250, 2700), pixel (83, 180).
  EXPECT_EQ(shot.pixelColor(83, 180), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(83 + 5, 180), QColor(Qt::white));  // arm of 90 twips = 6 px
  EXPECT_EQ(shot.pixelColor(83 + 9, 180), QColor(10, 40, 90));
  // The gate marker's circle of radius 180 twips (12 px) and its centre dot.
  EXPECT_EQ(shot.pixelColor(100, 50), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(112, 50), QColor(Qt::white));
  // The measurement line in black at pixel x 200.
  EXPECT_EQ(shot.pixelColor(200, 120), QColor(Qt::black));

  // Whatever another program puts on the clipboard changes nothing here.
  QImage other(50, 50, QImage::Format_RGB32);
  other.fill(Qt::red);
  QApplication::clipboard()->setImage(other);
  measure_->show_latest_frame();
  EXPECT_EQ(measure_->picture().size(), frame.size());
  QApplication::clipboard()->setText("copied elsewhere");
  measure_->show_latest_frame();
  EXPECT_EQ(measure_->grab().toImage().pixelColor(5, 230), QColor(10, 40, 90));

  // A frame without a picture: none shown, the overlay is still drawn.
  show_picture(QImage());
  EXPECT_TRUE(measure_->picture().isNull());
  const QImage bare = measure_->grab().toImage();
  EXPECT_NE(bare.pixelColor(5, 230), QColor(10, 40, 90));
  EXPECT_EQ(bare.pixelColor(83, 180), QColor(Qt::white));
}

// A new frame or a moved line repaints only what changed: what is on the screen is the
// new picture with the line where it is now, the old line gone, and the fields untouched.
TEST_F(MeasureScreenTest, ANewFrameOrAMovedLineRepaintsOnlyWhatChanged) {
  set_linear_mapping();
  QImage frame(320, 240, QImage::Format_RGB32);
  frame.fill(QColor(10, 40, 90));
  show_picture(frame);
  QObject* line = measure_->findChild<QObject*>("lnMeasure");
  line->setProperty("x1", 3000.0);  // pixel x 200
  line->setProperty("x2", 3000.0);
  measure_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(measure_));
  QCoreApplication::processEvents();
  const auto on_screen = [&] {
    QCoreApplication::processEvents();
    return measure_->screen()->grabWindow(measure_->winId()).toImage();
  };
  QLineEdit* field = control<QLineEdit>("Measure", "txtSample");
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } field_paints;
  field->installEventFilter(&field_paints);
  const QRect field_area = field->geometry();
  const QImage before = on_screen();
  EXPECT_EQ(before.pixelColor(200, 120), QColor(Qt::black));

  line->setProperty("x1", 1500.0);  // pixel x 100
  line->setProperty("x2", 1500.0);
  const QImage moved = on_screen();
  EXPECT_EQ(moved.pixelColor(100, 120), QColor(Qt::black));
  EXPECT_EQ(moved.pixelColor(200, 120), QColor(10, 40, 90));

  frame.fill(QColor(200, 150, 30));
  show_picture(frame);
  const QImage next = on_screen();
  EXPECT_EQ(next.pixelColor(5, 230), QColor(200, 150, 30));
  EXPECT_EQ(next.pixelColor(200, 120), QColor(200, 150, 30));
  EXPECT_EQ(next.pixelColor(100, 120), QColor(Qt::black));
  EXPECT_EQ(next.copy(field_area), before.copy(field_area));
  EXPECT_EQ(field_paints.paints, 0);
  field->removeEventFilter(&field_paints);
}

// Capture pixel j shows twips 15 j: the measurement line at 15 j covers column j alone in
// black, with a white pixel either side so that it shows on any background; the guide
// line likewise on its row; the course crosses are centred on their pixel.
TEST_F(MeasureScreenTest, LinesAndCrossesAreDrawnCentredOnTheirPixels) {
  set_linear_mapping();
  QImage frame(320, 240, QImage::Format_RGB32);
  const QColor water(10, 40, 90);
  frame.fill(water);
  show_picture(frame);
  QObject* line = measure_->findChild<QObject*>("lnMeasure");
  QObject* guide = measure_->findChild<QObject*>("lnHorizPos");
  line->setProperty("x1", 150 * 15.0);
  line->setProperty("x2", 150 * 15.0);
  guide->setProperty("y1", 30 * 15.0);
  guide->setProperty("y2", 30 * 15.0);
  guide->setProperty("x1", 160 * 15.0);
  guide->setProperty("x2", 200 * 15.0);
  const QImage shot = measure_->grab().toImage();
  const int y = 120;
  EXPECT_EQ(shot.pixelColor(150, y), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(149, y), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(151, y), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(148, y), water);
  EXPECT_EQ(shot.pixelColor(152, y), water);
  EXPECT_EQ(shot.pixelColor(180, 30), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(180, 29), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(180, 31), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(180, 28), water);
  EXPECT_EQ(shot.pixelColor(180, 32), water);
  // Lane centre at skier buoy 1: course (1.25, -27) is twips (1250, 2700). 1250 twips is
  // not a whole pixel: the cross stands on the pixel whose twips are nearest, 83 (1245).
  // Its arms of 90 twips reach 6 pixels either side, no more.
  for (int d : {-6, 0, 6}) {
    EXPECT_EQ(shot.pixelColor(83 + d, 180), QColor(Qt::white)) << d;
    EXPECT_EQ(shot.pixelColor(83, 180 + d), QColor(Qt::white)) << d;
  }
  for (int d : {-7, 7}) {
    EXPECT_EQ(shot.pixelColor(83 + d, 180), water) << d;
    EXPECT_EQ(shot.pixelColor(83, 180 + d), water) << d;
  }
}

// The magnifier is off until the operator asks (M, or its box). It enlarges the decoded
// frame behind the picture, at the video's own resolution, around the line's foot, with
// the line drawn at its exact, fractional place.
TEST_F(MeasureScreenTest, TheMagnifierShowsTheFramesOwnPixelsAroundTheLinesFoot) {
  set_linear_mapping();
  // A 1600 x 1200 frame of one-pixel columns alternating dark and light, shown as an
  // 800 x 600 capture: the capture cannot show the columns, the loupe must.
  QImage frame(1600, 1200, QImage::Format_RGB32);
  for (int x = 0; x < frame.width(); ++x) {
    const QRgb c = x % 2 == 0 ? qRgb(20, 20, 20) : qRgb(230, 230, 230);
    for (int y = 0; y < frame.height(); ++y) frame.setPixel(x, y, c);
  }
  const QImage picture = frame.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  measure_->show();
  auto* loupe = measure_->findChild<QWidget*>("Magnifier");
  ASSERT_NE(loupe, nullptr);
  measure_->show_frame({picture, frame, QRectF(0, 0, 1600, 1200), 3});
  EXPECT_FALSE(loupe->isVisible());
  show_active();
  QTest::keyClick(measure_, Qt::Key_M);
  EXPECT_TRUE(loupe->isVisible());
  EXPECT_TRUE(control<QCheckBox>("Measure", "chkMagnifier")->isChecked());
  measure_->show_frame({picture, frame, QRectF(0, 0, 1600, 1200), 4});

  // The foot at capture pixel (100, 200): the loupe's centre shows frame pixels 200..201
  // of row 400..401, enlarged 4 times the capture's (2 times the frame's) pixels.
  QObject* line = measure_->findChild<QObject*>("lnMeasure");
  QObject* guide = measure_->findChild<QObject*>("lnHorizPos");
  guide->setProperty("y1", 200 * 15.0);
  guide->setProperty("y2", 200 * 15.0);
  line->setProperty("x1", 100 * 15.0 + 7.5);  // half a pixel right of pixel 100's centre
  line->setProperty("x2", 100 * 15.0 + 7.5);
  Magnifier& m = measure_->magnifier();
  EXPECT_DOUBLE_EQ(m.centre_x(), 1507.5);
  EXPECT_DOUBLE_EQ(m.centre_y(), 3000);
  const QImage shot = loupe->grab().toImage();
  // Columns two loupe pixels wide alternate dark and light, away from the line.
  const int row = Magnifier::kSidePixels / 2 - 30;
  std::vector<bool> dark;
  for (int x = 20; x < 60; ++x) dark.push_back(qGray(shot.pixel(x, row)) < 128);
  int changes = 0;
  for (std::size_t i = 1; i < dark.size(); ++i) changes += dark[i] != dark[i - 1];
  EXPECT_GE(changes, 18);  // 40 pixels of 2-pixel columns
  // The line runs through the centre: black there, white either side.
  const int c = Magnifier::kSidePixels / 2;
  EXPECT_EQ(QColor(shot.pixel(c, row)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(c - 1, row)), QColor(Qt::white));
  EXPECT_EQ(QColor(shot.pixel(c + 1, row)), QColor(Qt::white));
  // 8 times: the same point at twice the size.
  control<QCheckBox>("Measure", "chkMagnify8")->setChecked(true);
  EXPECT_EQ(m.power(), 8);
  EXPECT_DOUBLE_EQ(m.to_loupe(1507.5 + 15, 3000).x() - m.to_loupe(1507.5, 3000).x(), 8.0);
  QTest::keyClick(measure_, Qt::Key_M);
  EXPECT_FALSE(loupe->isVisible());
}

TEST_F(MeasureScreenTest, ClosingWhileWaitingAsksBeforeAbandoning) {
  screen("Form1")->hide();  // as during a measurement: only this window is on screen
  int last_window_closed = 0;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { ++last_window_closed; });
  measure_->show();
  measure_->set_waiting(true);
  int abandoned = 0;
  // Whoever drives the screen brings another window up on this signal; the screen is
  // still up when it comes, so the program never stands without a window.
  QWidget stand_in;
  QObject::connect(measure_, &MeasureScreen::abandon_requested, [&] {
    ++abandoned;
    EXPECT_TRUE(measure_->isVisible());
    stand_in.show();
  });
  dialogs_->message_answers.push_back(DialogAnswer::No);
  measure_->close();
  EXPECT_TRUE(measure_->isVisible());
  EXPECT_EQ(abandoned, 0);
  dialogs_->message_answers.push_back(DialogAnswer::Yes);
  measure_->close();
  EXPECT_FALSE(measure_->isVisible());
  EXPECT_EQ(abandoned, 1);
  EXPECT_EQ(last_window_closed, 0);
  ASSERT_EQ(dialogs_->questions.size(), 2u);
  EXPECT_EQ(dialogs_->questions[0].message.buttons, DialogButtons::YesNo);
  measure_->set_waiting(false);
}

TEST_F(MeasureScreenTest, CrossesTakeTheSetupScreensCrossSize) {
  set_linear_mapping();
  program_->setup_screen();
  auto* bar = control<QAbstractSlider>("Grid_Setup", "Setup_Cross_size");
  ASSERT_NE(bar, nullptr);
  bar->setValue(30);
  EXPECT_EQ(measure_->cross_size(), 30);
  QImage frame(320, 240, QImage::Format_RGB32);
  frame.fill(QColor(10, 40, 90));
  show_picture(frame);
  const QImage shot = measure_->grab().toImage();
  // Lane centre at skier buoy 1, pixel (83, 180): arms of 30 twips reach 2 pixels.
  EXPECT_EQ(shot.pixelColor(83 + 2, 180), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(83 + 5, 180), QColor(10, 40, 90));
}

TEST_F(MeasureScreenTest, ControlsNeverCoverThePicture) {
  for (QSize size : {QSize(320, 240), QSize(800, 600), QSize(1024, 768)}) {
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::darkBlue);
    show_picture(frame);
    const QRect picture(QPoint(0, 0), size);
    for (const char* name : {"Command1", "cmdBack", "txtDeviation", "txtSample", "Label5"}) {
      const QWidget* w = measure_->findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr);
      EXPECT_FALSE(w->geometry().intersects(picture)) << name << " over a " << size.width();
      EXPECT_TRUE(measure_->rect().contains(w->geometry())) << name << " outside the window";
    }
  }
}

}  // namespace
}  // namespace pathvane::testing

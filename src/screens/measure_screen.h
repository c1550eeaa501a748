#pragma once
// The measurement screen "Measure": the captured frame with the calibrated course drawn
// over it, the guide line where the boat should be on this frame and the measurement
// line that the operator moves onto the boat with the arrow keys. "Record Deviation"
// hands the sample back to the measuring cycle; "Back" (or the Backspace key) asks it to
// return to the sample before, whose record is then taken back.
//
// Loaded hidden at start-up; its two timers run from then on: Timer1 (50 ms) moves the
// line and shows the deviation, Timer2 (500 ms) shows the frame last handed to it.
// All positions are twips of the window's client area, 15 to a pixel, with the picture
// at the top-left corner at its natural size, exactly as on the setup screen.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/line_keys.h"
#include "core/picture_correction.h"
#include "platform/captured_frame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pathvane {

struct RunState;
class Magnifier;
class MeasureLine;

// Where the measurement line crosses the guide line: on the picture (twips) and on the
// course (metres).
struct LineReading {
  double line_x = 0, guide_y = 0;
  double course_x = 0, course_y = 0;
};

// One frame to measure as the screen shows it.
struct SampleDisplay {
  CapturedFrame frame;
  std::optional<QString> sample;  // txtSample; nothing leaves it as it is
  QString frame_number, distance;
  double guide_x = 0, guide_y = 0;  // the guide line's middle, twips
  std::optional<PictureCorrection> correction;
  QString correction_text;
};

class MeasureScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultCrossSize = 90;

  // The screen shows the calibration and cross size of state; it changes nothing there.
  explicit MeasureScreen(const RunState& state);
  ~MeasureScreen() override;

  // Handlers.
  void move_line_and_read();  // line movement and deviation
  void show_latest_frame();   // the frame handed in, if not yet shown
  void record_sample();       // Record Deviation
  void step_back();           // Back

  // For the measuring cycle.
  MeasureLine& measure_line() { return *lnMeasure_; }
  MeasureLine& guide_line() { return *lnHorizPos_; }
  // A measurement begins: the measurement line stands at x, no camera move nor suggestion
  // is shown, and closing the window asks whether to abandon the measurement.
  void begin_measurement(double line_x);
  // Puts the measurement line's foot at x (it stays upright).
  void place_measure_line(double x);
  double measure_line_x() const;
  // Shows one frame to measure, with its fields and guide line, and brings the screen up.
  void present_sample(const SampleDisplay& sample);
  // The measurement ended: the screen no longer waits and goes.
  void end_measurement();
  QString deviation_text() const;
  // Shows a captured frame (at once).
  void show_frame(const CapturedFrame& frame);
  // The magnifier around the line's foot: on or off (M, or its box), 4 or 8 times.
  void show_magnifier(bool on);
  bool magnifier_shown() const;
  Magnifier& magnifier() { return *magnifier_; }
  // What the line measures now; nothing where the set-up has no image for its point.
  const std::optional<LineReading>& reading() const { return reading_; }
  // Back is offered only while the cycle waits on a sample and has one recorded before
  // it; off until the cycle says so, and whenever the screen stops waiting.
  void allow_back(bool allowed);
  bool back_allowed() const;
  // While waiting, closing the window asks whether to abandon the measurement.
  void set_waiting(bool waiting);
  bool waiting() const { return waiting_; }
  // Tells whoever drives the screen that a frame is on it and the operator may work.
  void announce_sample_ready() { emit sample_ready(); }
  const QImage& picture() const { return picture_; }
  // The camera's move on the frame shown: the line is read, and the course drawn, through
  // the calibration moved by it; nothing reads and draws them as the set-up frame stood.
  // text goes to lblCameraShift.
  void set_camera_correction(std::optional<PictureCorrection> correction, const QString& text);
  const std::optional<PictureCorrection>& camera_correction() const { return correction_; }
  // What the program proposes for the line on this frame (lblSuggestion), and whether the
  // operator wants proposals (chkSuggest, on at start).
  void set_suggestion_text(const QString& text);
  bool suggestions_wanted() const;
  int cross_size() const;

  // Milliseconds of a steady clock for the key motion (tests give a simulated clock; an
  // empty function restores the real one).
  void set_key_clock(std::function<std::int64_t()> clock);

 signals:
  void recorded();
  // Back, while allowed: the cycle returns to the sample before.
  void back_requested();
  void abandon_requested();
  // Record Deviation outside a measurement: the screen has hidden itself.
  void left();
  void sample_ready();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void start_timers();
  void place_controls();
  void line_changed(const MeasureLine& line, QRect& shown);
  void give_magnifier_frame();
  void follow_the_line_foot();
  std::int64_t now_ms() const;
  // This window has the keyboard: the arrow keys are this window's.
  bool holds_keyboard() const;

  const RunState& state_;
  CapturedFrame frame_;
  std::optional<LineReading> reading_;
  QImage picture_;
  MeasureLine* lnMeasure_;
  MeasureLine* lnHorizPos_;
  QLabel* lblSample_;
  QLineEdit* txtSample_;
  QLabel* lblDistance_;
  QLineEdit* txtDistance_;
  QLabel* lblFrame_;
  QLineEdit* txtFrame_;
  QLabel* lblDeviation_;
  QLineEdit* txtDeviation_;
  QLabel* lblHowTo_;
  QLabel* lblCameraShift_;
  QLabel* lblSuggestion_;
  QCheckBox* chkSuggest_;
  std::optional<PictureCorrection> correction_;
  QPushButton* cmdRecord_;
  QPushButton* cmdBack_;
  QCheckBox* chkMagnifier_;
  QCheckBox* chkEightTimes_;
  Magnifier* magnifier_;
  QTimer* tmrLine_;
  QTimer* tmrFrame_;
  LineKeys keys_;
  std::function<std::int64_t()> key_clock_;
  bool waiting_ = false;
  QRect measure_area_;  // where each line was last drawn
  QRect guide_area_;
};

}  // namespace pathvane

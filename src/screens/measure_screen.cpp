#include "screens/measure_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QTimer>
#include <QTransform>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/course_overlay.h"
#include "core/run_state.h"
#include "core/sequence_logic.h"
#include "platform/operator_dialogs.h"
#include "screens/course_overlay_painter.h"
#include "screens/magnifier.h"
#include "screens/measure_line.h"
#include "core/twips.h"

namespace pathvane {
namespace {

// Anything farther out than this is no place on a picture: not drawn.
constexpr double kDrawableTwips = 1.0e6;

bool drawable(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < kDrawableTwips &&
         std::fabs(y) < kDrawableTwips;
}

// Where a position in twips is drawn: the centre of the pixel it names.
QPointF px(double x_twips, double y_twips) {
  return {twips::to_pixel_centre(x_twips), twips::to_pixel_centre(y_twips)};
}

// A line of the screen: one dark pixel wide, centred on the pixels its twips name, with a
// light pixel either side, so that it shows on light water and on a dark pylon alike.
void draw_line(QPainter& painter, const MeasureLine& line) {
  const QPointF a = px(line.x1(), line.y1());
  const QPointF b = px(line.x2(), line.y2());
  painter.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(a, b);
  painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(a, b);
}

// The pixels a line of the screen covers, with room for its pen; empty when not drawn.
QRect line_area(const MeasureLine& line) {
  if (!line.visible() || !drawable(line.x1(), line.y1()) || !drawable(line.x2(), line.y2())) {
    return {};
  }
  constexpr int kMargin = 3;  // pen of 2 pixels, rounded outwards
  return QRectF(px(line.x1(), line.y1()), px(line.x2(), line.y2()))
      .normalized()
      .toAlignedRect()
      .adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

// The fields change with every frame: a plain sunken box paints in a fraction of the
// time of the rounded, shaded one.
class PlainFieldStyle final : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_PanelLineEdit) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const QRect r = option->rect;
    painter->fillRect(r, option->palette.base());
    painter->setPen(option->palette.color(QPalette::Dark));
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(option->palette.color(QPalette::Midlight));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
  }
};

QLineEdit* make_field(const char* name, QStyle* style, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::NoFocus);
  field->setStyle(style);
  return field;
}

QLabel* make_label(const char* name, const char* caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

// The picture's move as a drawing transform, pixels of the window: the shift and roll of
// the correction, which is affine on the picture.
QTransform shift_transform(const PictureCorrection& c) {
  constexpr double kSpan = 1500;  // twips
  const PicturePoint2 o = c.shift.apply(c.frame, {0, 0});
  const PicturePoint2 ex = c.shift.apply(c.frame, {kSpan, 0});
  const PicturePoint2 ey = c.shift.apply(c.frame, {0, kSpan});
  const double m11 = (ex.x - o.x) / kSpan, m12 = (ex.y - o.y) / kSpan;
  const double m21 = (ey.x - o.x) / kSpan, m22 = (ey.y - o.y) / kSpan;
  // Twips t are drawn at pixel t / 15 + 0.5.
  const double dx = o.x / 15 + 0.5 - (m11 * 0.5 + m21 * 0.5);
  const double dy = o.y / 15 + 0.5 - (m12 * 0.5 + m22 * 0.5);
  if (!std::isfinite(dx) || !std::isfinite(dy)) return {};
  return QTransform(m11, m12, m21, m22, dx, dy);
}

std::int64_t steady_ms() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

}  // namespace

MeasureScreen::MeasureScreen(const RunState& state) : state_(state) {
  setObjectName("Measure");
  setWindowTitle("Boat Path Measurement");
  // paintEvent fills what the picture leaves uncovered.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setAutoFillBackground(false);
  auto* field_style = new PlainFieldStyle;
  field_style->setParent(this);
  setFocusPolicy(Qt::StrongFocus);

  lnMeasure_ = new MeasureLine("lnMeasure", 3720, 720, 3720, 6360, this);
  lnHorizPos_ = new MeasureLine("lnHorizPos", 4440, 3120, 6120, 3120, this);
  // A line that moves repaints where it was and where it is, not the whole window.
  measure_area_ = line_area(*lnMeasure_);
  guide_area_ = line_area(*lnHorizPos_);
  connect(lnMeasure_, &MeasureLine::changed, this,
          [this] { line_changed(*lnMeasure_, measure_area_); });
  connect(lnHorizPos_, &MeasureLine::changed, this,
          [this] { line_changed(*lnHorizPos_, guide_area_); });

  lblSample_ = make_label("Label1", "Sample Number:", this);
  txtSample_ = make_field("txtSample", field_style, this);
  lblDistance_ = make_label("Label2", "Distance from start:", this);
  txtDistance_ = make_field("txtDistance", field_style, this);
  lblFrame_ = make_label("Label3", "Frame Number:", this);
  txtFrame_ = make_field("txtFrame", field_style, this);
  lblDeviation_ = make_label("Label4", "Deviation from Center:", this);
  txtDeviation_ = make_field("txtDeviation", field_style, this);
  lblHowTo_ = make_label("Label5",
                       "Use Right and Left Arrow keys to position the line at the center of "
                       "the boat and then Record Deviation",
                       this);
  lblHowTo_->setWordWrap(true);
  lblCameraShift_ = make_label("lblCameraShift", "", this);
  lblSuggestion_ = make_label("lblSuggestion", "", this);
  // Their reasons run to a sentence: wrapped, never cut off.
  for (QLabel* label : {lblCameraShift_, lblSuggestion_}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  chkSuggest_ = new QCheckBox("Suggest the line", this);
  chkSuggest_->setObjectName("chkSuggest");
  chkSuggest_->setChecked(true);
  chkSuggest_->setFocusPolicy(Qt::NoFocus);
  cmdRecord_ = new QPushButton("Record Deviation", this);
  cmdRecord_->setObjectName("Command1");
  cmdRecord_->setFocusPolicy(Qt::NoFocus);  // the arrow keys belong to the line
  connect(cmdRecord_, &QPushButton::clicked, this, [this] { record_sample(); });
  cmdBack_ = new QPushButton("Back", this);
  cmdBack_->setObjectName("cmdBack");
  cmdBack_->setFocusPolicy(Qt::NoFocus);
  cmdBack_->setEnabled(false);  // nothing to go back to until the cycle says so
  connect(cmdBack_, &QPushButton::clicked, this, [this] { step_back(); });

  chkMagnifier_ = new QCheckBox("Magnifier (M)", this);
  chkMagnifier_->setObjectName("chkMagnifier");
  chkEightTimes_ = new QCheckBox("8 times", this);
  chkEightTimes_->setObjectName("chkMagnify8");
  for (QCheckBox* box : {chkMagnifier_, chkEightTimes_}) box->setFocusPolicy(Qt::NoFocus);
  magnifier_ = new Magnifier(this);
  connect(chkMagnifier_, &QCheckBox::toggled, this, &MeasureScreen::show_magnifier);
  connect(chkEightTimes_, &QCheckBox::toggled, this,
          [this](bool eight) { magnifier_->set_power(eight ? 8 : 4); });
  // In the loupe, the line and the guide line at their exact places, one pixel wide.
  magnifier_->set_marks([this](QPainter& painter, const Magnifier& loupe) {
    for (const MeasureLine* line : {lnMeasure_, lnHorizPos_}) {
      if (!line->visible()) continue;
      const QPointF a = loupe.to_loupe(line->x1(), line->y1());
      const QPointF b = loupe.to_loupe(line->x2(), line->y2());
      painter.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(a, b);
      painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(a, b);
    }
  });
  for (MeasureLine* line : {lnMeasure_, lnHorizPos_}) {
    connect(line, &MeasureLine::changed, this, [this] { follow_the_line_foot(); });
  }

  tmrLine_ = new QTimer(this);
  tmrLine_->setObjectName("Timer1");
  connect(tmrLine_, &QTimer::timeout, this, [this] { move_line_and_read(); });
  tmrFrame_ = new QTimer(this);
  tmrFrame_->setObjectName("Timer2");
  connect(tmrFrame_, &QTimer::timeout, this, [this] { show_latest_frame(); });

  // The arrow keys are looked at before any control of this window sees them.
  qApp->installEventFilter(this);

  place_controls();
  start_timers();
}

MeasureScreen::~MeasureScreen() {
  qApp->removeEventFilter(this);
}

void MeasureScreen::start_timers() {
  tmrLine_->setInterval(50);
  tmrLine_->start();
  tmrFrame_->setInterval(500);
  tmrFrame_->start();
}

void MeasureScreen::place_controls() {
  // The picture keeps the top-left corner. The controls stand in a column to its right
  // when the screen is wide enough, otherwise in a band under the picture.
  constexpr int kGap = 16;
  constexpr int kColumn = 240;
  // Record Deviation and Back share one row of the column.
  constexpr int kRecordWidth = 164;
  constexpr int kButtonGap = 6;
  const std::pair<QLabel*, QLineEdit*> pairs[] = {{lblSample_, txtSample_},
                                                  {lblFrame_, txtFrame_},
                                                  {lblDistance_, txtDistance_},
                                                  {lblDeviation_, txtDeviation_}};
  const int picture_width = std::max(picture_.width(), 320);
  const QScreen* s = screen();
  const int screen_width = s ? s->availableGeometry().width() : 1280;
  if (picture_width + kColumn + 2 * kGap <= screen_width) {
    const int left = picture_width + kGap;
    int top = kGap;
    for (auto [label, field] : pairs) {
      label->setGeometry(left, top, kColumn, 20);
      field->setGeometry(left, top + 20, kColumn, 26);
      top += 56;
    }
    lblHowTo_->setGeometry(left, top, kColumn, 60);
    top += 68;
    lblCameraShift_->setGeometry(left, top, kColumn, 50);
    lblSuggestion_->setGeometry(left, top + 52, kColumn, 50);
    chkSuggest_->setGeometry(left, top + 104, kColumn, 22);
    top += 132;
    cmdRecord_->setGeometry(left, top, kRecordWidth, 36);
    cmdBack_->setGeometry(left + kRecordWidth + kButtonGap, top, kColumn - kRecordWidth - kButtonGap,
                          36);
    top += 52;
    chkMagnifier_->setGeometry(left, top, kColumn / 2, 22);
    chkEightTimes_->setGeometry(left + kColumn / 2, top, kColumn / 2, 22);
    top += 30;
    magnifier_->move(left, top);  // the loupe stands in the column
    top += Magnifier::kSidePixels + kGap;
    resize(left + kColumn + kGap, std::max(picture_.height(), top));
    return;
  }
  const int top = std::max(picture_.height(), 240) + 8;
  constexpr int kCell = 160;
  int left = kGap;
  for (auto [label, field] : pairs) {
    label->setGeometry(left, top, kCell - 8, 20);
    field->setGeometry(left, top + 20, kCell - 8, 26);
    left += kCell;
  }
  cmdRecord_->setGeometry(left, top + 14, kRecordWidth, 36);
  cmdBack_->setGeometry(left + kRecordWidth + kButtonGap, top + 14,
                        kColumn - kRecordWidth - kButtonGap, 36);
  chkMagnifier_->setGeometry(left + kColumn + kGap, top + 6, 140, 22);
  chkEightTimes_->setGeometry(left + kColumn + kGap, top + 30, 140, 22);
  lblHowTo_->setGeometry(kGap, top + 54, 4 * kCell + kColumn, 40);
  lblCameraShift_->setGeometry(kGap, top + 96, 2 * kCell - 8, 50);
  lblSuggestion_->setGeometry(kGap + 2 * kCell, top + 96, 2 * kCell - 8, 50);
  chkSuggest_->setGeometry(kGap + 4 * kCell, top + 96, kColumn, 22);
  // The loupe stands over the picture's top right corner.
  magnifier_->move(std::max(0, picture_width - Magnifier::kSidePixels), 0);
  resize(std::max(picture_width, left + kColumn + kGap), top + 152);
}

int MeasureScreen::cross_size() const {
  return state_.cross_size;
}

void MeasureScreen::set_key_clock(std::function<std::int64_t()> clock) {
  key_clock_ = std::move(clock);
}

std::int64_t MeasureScreen::now_ms() const {
  return key_clock_ ? key_clock_() : steady_ms();
}

void MeasureScreen::begin_measurement(double line_x) {
  place_measure_line(line_x);
  set_camera_correction(std::nullopt, {});
  set_suggestion_text({});
  set_waiting(true);
}

void MeasureScreen::place_measure_line(double x) {
  lnMeasure_->set_ends(x, lnMeasure_->y1(), x, lnMeasure_->y2());
}

double MeasureScreen::measure_line_x() const {
  return lnMeasure_->x1();
}

void MeasureScreen::present_sample(const SampleDisplay& sample) {
  show_frame(sample.frame);
  if (sample.sample) txtSample_->setText(*sample.sample);
  txtFrame_->setText(sample.frame_number);
  txtDistance_->setText(sample.distance);
  set_camera_correction(sample.correction, sample.correction_text);
  lnHorizPos_->set_ends(sample.guide_x - kGuideHalfLength, sample.guide_y,
                        sample.guide_x + kGuideHalfLength, sample.guide_y);
  // The screen stays up from the first frame to the last: each frame only repaints its
  // picture, lines and fields.
  if (!isVisible()) {
    show();
    raise();
    activateWindow();
  }
}

void MeasureScreen::end_measurement() {
  set_waiting(false);
  hide();
}
QString MeasureScreen::deviation_text() const {
  return txtDeviation_->text();
}

void MeasureScreen::move_line_and_read() {
  const std::int64_t now = now_ms();
  if (!holds_keyboard()) keys_.release_all(now);  // keys count only on this window
  const double dx = keys_.take_motion(now);
  if (dx != 0) lnMeasure_->shift_x(dx);

  // The measured point: where the measurement line crosses the guide line.
  LineReading r;
  r.line_x = lnMeasure_->x1();
  r.guide_y = lnHorizPos_->y1();
  const auto course =
      correction_ ? corrected_picture_to_course(state_.calibration.coefficients, *correction_,
                                                {r.line_x, r.guide_y})
                  : state_.calibration.picture_to_course(r.line_x, r.guide_y);
  if (!course) {
    // The set-up has no image for this point: nothing to show and nothing to record.
    reading_.reset();
    txtDeviation_->clear();
    return;
  }
  r.course_x = course->x;
  r.course_y = course->y;
  reading_ = r;
  txtDeviation_->setText(QString::fromStdString(pathvane::deviation_text(course->x)));
}

void MeasureScreen::show_frame(const CapturedFrame& frame) {
  // The screen shows the captured picture. Unless the magnifier needs it, it lets go of
  // the decoded frame behind it, so that the player can decode the next frame into its
  // own picture instead of copying it.
  frame_ = frame;
  if (!magnifier_shown()) frame_.frame = QImage();
  show_latest_frame();  // at once, not at the next refresh
  give_magnifier_frame();
}

void MeasureScreen::give_magnifier_frame() {
  if (!magnifier_shown()) return;
  // Without the decoded frame (the magnifier was off when it came), the loupe enlarges
  // the captured picture itself.
  CapturedFrame shown = frame_;
  if (shown.frame.isNull()) {
    shown.frame = shown.picture;
    shown.frame_area = QRectF();
  }
  magnifier_->set_frame(shown);
  follow_the_line_foot();
}

void MeasureScreen::follow_the_line_foot() {
  if (magnifier_shown()) magnifier_->look_at(lnMeasure_->x1(), lnHorizPos_->y1());
}

void MeasureScreen::show_magnifier(bool on) {
  if (chkMagnifier_->isChecked() != on) chkMagnifier_->setChecked(on);
  magnifier_->setVisible(on);
  if (on) {
    magnifier_->raise();
    give_magnifier_frame();
  }
}

bool MeasureScreen::magnifier_shown() const {
  return chkMagnifier_->isChecked();
}

void MeasureScreen::show_latest_frame() {
  const QImage image = frame_.picture;
  if (image.isNull() && picture_.isNull()) return;
  if (!image.isNull() && image.cacheKey() == picture_.cacheKey()) return;
  const bool size_changed = image.size() != picture_.size();
  const QRect old_area = picture_.rect();
  picture_ = image;
  if (size_changed) {
    place_controls();
    update();
    return;
  }
  update(old_area);  // the same place: the fields and button stay as they are
}

void MeasureScreen::line_changed(const MeasureLine& line, QRect& shown) {
  const QRect now = line_area(line);
  update(QRegion(shown) + QRegion(now));
  shown = now;
}

void MeasureScreen::record_sample() {
  move_line_and_read();  // what is recorded is what the line shows at this moment
  if (txtDeviation_->text().isEmpty()) {
    show_message(
        "The measurement line is at a point of the picture that the set-up cannot map to the "
        "course. Move the line onto the boat, or check the setup, before recording.",
        DialogIcon::Exclamation);
    return;
  }
  // Within a measurement the cycle keeps this window up for the next frame and brings
  // the video screen back at the end; outside one, the screen leaves.
  if (!waiting_) {
    hide();
    emit left();
  }
  emit recorded();
}

void MeasureScreen::step_back() {
  if (!cmdBack_->isEnabled()) return;
  emit back_requested();
}

void MeasureScreen::allow_back(bool allowed) {
  cmdBack_->setEnabled(allowed && waiting_);
}

bool MeasureScreen::back_allowed() const {
  return cmdBack_->isEnabled();
}

void MeasureScreen::set_waiting(bool waiting) {
  waiting_ = waiting;
  if (!waiting) cmdBack_->setEnabled(false);
}

void MeasureScreen::closeEvent(QCloseEvent* event) {
  if (!waiting_) {
    event->accept();
    return;
  }
  const DialogAnswer answer = ask_yes_no(
      "Abandon this measurement? The results of the previous measurement stay as they were. "
      "The frames measured so far stay in the pass file, and the measurement can go on from "
      "them later (File, Open Pass); but where the pass file held a complete measurement of "
      "this video, that measurement is put back instead.",
      kApplicationTitle, DialogIcon::Question);
  if (answer != DialogAnswer::Yes) {
    event->ignore();
    return;
  }
  // The video screen comes back (the cycle shows it on this signal) before this window
  // goes, so the program never stands without a window (which would end it).
  emit abandon_requested();
  event->accept();
}

bool MeasureScreen::holds_keyboard() const {
  if (isActiveWindow()) return true;
  // On an X display without a window manager this window can get the keyboard back after
  // being hidden and shown while no focus change reaches the widgets, which then count no
  // window as active: the window system's own word decides.
  const QWindow* window = windowHandle();
  return window && isVisible() && QGuiApplication::focusWindow() == window;
}

void MeasureScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !holds_keyboard()) {
    keys_.release_all(now_ms());  // a key let go in another window is never seen here
  }
  QWidget::changeEvent(event);
}

bool MeasureScreen::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this || !holds_keyboard()) return false;
  auto* key_event = static_cast<QKeyEvent*>(event);
  if (key_event->key() == Qt::Key_M) {
    if (type == QEvent::KeyPress && !key_event->isAutoRepeat()) show_magnifier(!magnifier_shown());
    return true;
  }
  // Backspace is Back, as a browser's key goes back a page.
  if (key_event->key() == Qt::Key_Backspace) {
    if (type == QEvent::KeyPress && !key_event->isAutoRepeat()) step_back();
    return true;
  }
  LineKeys::Key key;
  if (key_event->key() == Qt::Key_Left) {
    key = LineKeys::Key::Left;
  } else if (key_event->key() == Qt::Key_Right) {
    key = LineKeys::Key::Right;
  } else {
    return false;
  }
  if (!key_event->isAutoRepeat()) {
    if (type == QEvent::KeyPress) {
      // With Shift, an eighth of a capture pixel.
      const bool fine = key_event->modifiers().testFlag(Qt::ShiftModifier);
      keys_.press(key, now_ms(), fine ? LineKeys::Step::Fine : LineKeys::Step::Whole);
    } else {
      keys_.release(key, now_ms());
    }
  }
  return true;
}

void MeasureScreen::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const QRect& r : event->region() - QRegion(picture_.rect())) {
    painter.fillRect(r, palette().window());
  }
  if (!picture_.isNull()) painter.drawImage(QPointF(0, 0), picture_);
  const int s = cross_size();
  // The course drawn where the moved camera shows it.
  painter.save();
  if (correction_) painter.setTransform(shift_transform(*correction_), true);
  CourseOverlayPainter overlay(painter, QColor(0xFF, 0xFF, 0xFF));
  overlay.gate_circles(state_.calibration, 2.0 * s);
  overlay.course_crosses(state_.calibration, measurement_crosses(), s);
  painter.restore();

  for (const MeasureLine* line : {lnMeasure_, lnHorizPos_}) {
    if (!line->visible()) continue;
    if (!drawable(line->x1(), line->y1()) || !drawable(line->x2(), line->y2())) continue;
    draw_line(painter, *line);
  }
}

void MeasureScreen::set_camera_correction(std::optional<PictureCorrection> correction,
                                          const QString& text) {
  correction_ = correction;
  lblCameraShift_->setText(text);
  update();
  move_line_and_read();  // the deviation shown follows at once
}

void MeasureScreen::set_suggestion_text(const QString& text) {
  lblSuggestion_->setText(text);
}

bool MeasureScreen::suggestions_wanted() const {
  return chkSuggest_->isChecked();
}

}  // namespace pathvane

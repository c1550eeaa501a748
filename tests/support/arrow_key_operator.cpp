#include "support/arrow_key_operator.h"

#include <QCheckBox>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "core/line_keys.h"
#include "screens/measure_line.h"
#include "screens/measure_screen.h"

namespace pathvane::testing {

ArrowKeyOperator::ArrowKeyOperator(MeasureScreen& screen, bool keep_suggestions)
    : screen_(screen) {
  screen_.set_key_clock([this] { return now_ms_; });
  if (!keep_suggestions) {
    if (auto* suggest = screen_.findChild<QCheckBox*>("chkSuggest")) suggest->setChecked(false);
  }
}

ArrowKeyOperator::~ArrowKeyOperator() {
  screen_.set_key_clock({});
}

double ArrowKeyOperator::line_x() const {
  return screen_.measure_line().x1();
}

void ArrowKeyOperator::activate() {
  screen_.activateWindow();
  (void)QTest::qWaitForWindowActive(&screen_, 1000);
}

double ArrowKeyOperator::move_line_to(double target_x_twips) {
  const long long steps = std::llround((target_x_twips - line_x()) / LineKeys::kStepTwips);
  if (steps == 0) return line_x();
  if (!screen_.isActiveWindow()) activate();
  const Qt::Key key = steps > 0 ? Qt::Key_Right : Qt::Key_Left;
  const long long n = std::llabs(steps);
  // One step at once; held, one more at 250 ms and then every 50 ms: a key held for
  // 250 + 50 (n - 2) ms moves the line n steps.
  QTest::keyPress(&screen_, key);
  ++presses_;
  now_ms_ += n == 1 ? 10 : LineKeys::kRepeatDelayMs + LineKeys::kStepMs * (n - 2);
  QTest::keyRelease(&screen_, key);
  screen_.move_line_and_read();
  now_ms_ += 1000;  // the next press comes later
  return line_x();
}

double ArrowKeyOperator::move_line_finely_to(double target_x_twips) {
  move_line_to(target_x_twips);
  const long long eighths = std::llround((target_x_twips - line_x()) / LineKeys::kFineStepTwips);
  if (eighths == 0) return line_x();
  if (!screen_.isActiveWindow()) activate();
  const Qt::Key key = eighths > 0 ? Qt::Key_Right : Qt::Key_Left;
  // Taps with Shift, each an eighth of a pixel.
  for (long long i = 0; i < std::llabs(eighths); ++i) {
    QTest::keyPress(&screen_, key, Qt::ShiftModifier);
    ++presses_;
    now_ms_ += 80;
    QTest::keyRelease(&screen_, key, Qt::ShiftModifier);
    screen_.move_line_and_read();
    now_ms_ += 300;
  }
  return line_x();
}

}  // namespace pathvane::testing

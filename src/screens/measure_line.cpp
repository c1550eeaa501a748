/*
 * Stores a line's end points and visibility, and emits changed only when a value actually changes,
 * so each real move triggers exactly one repaint of the old and new line areas.
 */
#include "screens/measure_line.h"

#include <cmath>

namespace pathvane {

MeasureLine::MeasureLine(const char* name, double x1, double y1, double x2, double y2,
                         QObject* parent)
    : QObject(parent), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {
  setObjectName(name);
}

void MeasureLine::set(double& field, double v) {
  if (!std::isfinite(v) || field == v) return;  // a line never goes to infinity
  field = v;
  emit changed();
}

void MeasureLine::setVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  emit changed();
}

void MeasureLine::set_ends(double x1, double y1, double x2, double y2) {
  // A move with any non-finite end is dropped whole, so shift_x never moves just one end of the
  // line.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  if (x1 == x1_ && y1 == y1_ && x2 == x2_ && y2 == y2_) return;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  emit changed();
}

}  // namespace pathvane

#pragma once
// A straight line drawn on a screen, found by its objectName; its end points are the Qt
// properties x1, y1, x2, y2 in the screen's unit (twips on the measurement screen).
#include <QObject>

namespace pathvane {

class MeasureLine : public QObject {
  Q_OBJECT
  Q_PROPERTY(double x1 READ x1 WRITE setX1 NOTIFY changed)
  Q_PROPERTY(double y1 READ y1 WRITE setY1 NOTIFY changed)
  Q_PROPERTY(double x2 READ x2 WRITE setX2 NOTIFY changed)
  Q_PROPERTY(double y2 READ y2 WRITE setY2 NOTIFY changed)
  Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY changed)

 public:
  MeasureLine(const char* name, double x1, double y1, double x2, double y2, QObject* parent);

  double x1() const { return x1_; }
  double y1() const { return y1_; }
  double x2() const { return x2_; }
  double y2() const { return y2_; }
  bool visible() const { return visible_; }
  void setX1(double v) { set(x1_, v); }
  void setY1(double v) { set(y1_, v); }
  void setX2(double v) { set(x2_, v); }
  void setY2(double v) { set(y2_, v); }
  void setVisible(bool v);
  void set_ends(double x1, double y1, double x2, double y2);
  // Moves both ends sideways.
  void shift_x(double dx) { set_ends(x1_ + dx, y1_, x2_ + dx, y2_); }

 signals:
  void changed();

 private:
  void set(double& field, double v);
  double x1_, y1_, x2_, y2_;
  bool visible_ = true;
};

}  // namespace pathvane

#pragma once
// A named straight line drawn by its screen: found by objectName, its end points read as
// the properties x1, y1, x2, y2 in twips.
#include <QObject>

namespace pathvane {

class LineControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(int x1 READ x1 CONSTANT)
  Q_PROPERTY(int y1 READ y1 CONSTANT)
  Q_PROPERTY(int x2 READ x2 CONSTANT)
  Q_PROPERTY(int y2 READ y2 CONSTANT)
  Q_PROPERTY(bool dotted READ dotted CONSTANT)
 public:
  LineControl(const QString& name, int x1, int y1, int x2, int y2, bool dotted, QObject* parent)
      : QObject(parent), x1_(x1), y1_(y1), x2_(x2), y2_(y2), dotted_(dotted) {
    setObjectName(name);
  }
  int x1() const { return x1_; }
  int y1() const { return y1_; }
  int x2() const { return x2_; }
  int y2() const { return y2_; }
  bool dotted() const { return dotted_; }

 private:
  int x1_, y1_, x2_, y2_;
  bool dotted_;
};

}  // namespace pathvane

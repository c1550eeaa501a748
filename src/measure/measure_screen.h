#pragma once
// The measurement screen "Measure". Placeholder until the measurement lands: loaded
// hidden at start-up.
#include <QWidget>

namespace pathvane {

class Program;

class MeasureScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MeasureScreen(Program& program);

 private:
  Program& program_;
};

}  // namespace pathvane

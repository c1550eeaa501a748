#pragma once
// The setup screen "Grid_Setup". Placeholder until the calibration screens land: it shows
// the picture that was on the clipboard when it was first shown.
#include <QWidget>

class QLabel;

namespace pathvane {

class Program;

class SetupScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SetupScreen(Program& program);

 private:
  Program& program_;
  QLabel* picture_;
};

}  // namespace pathvane

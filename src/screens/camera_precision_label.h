#pragma once
// The label on the setup screen that tells the camera's precision once the set-up is
// complete: how much of the course one capture pixel spans at buoys 1 and 6, and a
// warning, all in red, when the camera is too coarse for a 20 cm limit. Empty while the
// set-up is not complete.
#include <QLabel>

namespace pathvane {

struct RunState;

class CameraPrecisionLabel : public QLabel {
  Q_OBJECT
 public:
  explicit CameraPrecisionLabel(QWidget* parent);

  // Shows the precision of the set-up of state when it is complete, else nothing.
  void show_for(const RunState& state);
};

}  // namespace pathvane

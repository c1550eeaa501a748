#pragma once
// The setup screen's loupe (Magnifier) as the screen uses it: on and off with its switch,
// standing at the top of the picture on the side away from the point it shows, and
// following the pointer over the picture; off the picture there is nothing to show, and
// it stands aside until the pointer is back.
#include <QObject>

#include "platform/captured_frame.h"

class QCheckBox;

namespace pathvane {

class DrawingCanvas;
class Magnifier;

class SetupLoupe : public QObject {
 public:
  // The loupe shows the frame on canvas; on_switch turns it on and off.
  SetupLoupe(Magnifier& loupe, DrawingCanvas& canvas, QCheckBox& on_switch);

  // Turns it on (showing capture, or the canvas's picture when capture holds no frame)
  // or off; the switch follows.
  void show(bool on, const CapturedFrame& capture);
  bool shown() const;

 private:
  void place(double x_twips);
  void follow(double x_twips, double y_twips);

  Magnifier& loupe_;
  DrawingCanvas& canvas_;
  QCheckBox& on_switch_;
};

}  // namespace pathvane

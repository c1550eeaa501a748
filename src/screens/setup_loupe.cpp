/*
 * Keeps the setup screen's loupe in step with its switch and the pointer: show hands it a frame
 * and places it, while follow, driven by the canvas's pointer moves, hides it off the picture and
 * otherwise moves it to the side away from the pointer and looks at that point.
 */
#include "screens/setup_loupe.h"

#include <QCheckBox>
#include <algorithm>

#include "core/twips.h"
#include "screens/drawing_canvas.h"
#include "screens/magnifier.h"

namespace pathvane {

SetupLoupe::SetupLoupe(Magnifier& loupe, DrawingCanvas& canvas, QCheckBox& on_switch)
    : QObject(&canvas), loupe_(loupe), canvas_(canvas), on_switch_(on_switch) {
  connect(&canvas_, &DrawingCanvas::pointer_moved, this, &SetupLoupe::follow);
  connect(&canvas_, &DrawingCanvas::pointer_left, this, [this] { loupe_.hide(); });
}

void SetupLoupe::show(bool on, const CapturedFrame& capture) {
  if (on_switch_.isChecked() != on) on_switch_.setChecked(on);
  if (on) {
    // Without a captured frame, the canvas's picture fills both picture fields and the frame
    // number is kept.
    loupe_.set_frame(
        capture.frame.isNull()
            ? CapturedFrame{canvas_.picture(), canvas_.picture(), {}, capture.frame_number}
            : capture);
    place(loupe_.centre_x());
    loupe_.raise();
  }
  loupe_.setVisible(on);
}

bool SetupLoupe::shown() const {
  return on_switch_.isChecked();
}

void SetupLoupe::place(double x_twips) {
  // A picture narrower than two loupe widths is treated as exactly two wide, so the right-hand
  // place, width less one side less 8, never comes out smaller than the side less 8.
  const int picture_width = std::max(canvas_.picture().width(), Magnifier::kSidePixels * 2);
  const bool point_on_left = twips::to_pixels(x_twips) < picture_width / 2.0;
  const int left = point_on_left ? picture_width - Magnifier::kSidePixels - 8 : 8;
  loupe_.move(left, twips::nearest_pixel(2100));
}

void SetupLoupe::follow(double x, double y) {
  if (!shown()) return;
  const QImage& picture = canvas_.picture();
  // Bounds are half-open: a pointer at exactly the picture's width or height counts as off it.
  const bool on_picture = !picture.isNull() && x >= 0 && y >= 0 &&
                          x < twips::from_pixels(picture.width()) &&
                          y < twips::from_pixels(picture.height());
  loupe_.setVisible(on_picture);
  if (!on_picture) return;
  place(x);
  loupe_.look_at(x, y);
}

}  // namespace pathvane

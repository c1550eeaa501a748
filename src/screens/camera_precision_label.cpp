/*
 * Fills the setup screen's precision label from a run state. While the calibration is incomplete
 * the label is emptied and hidden. Once it is complete, the lines of camera_precision_lines are
 * joined with newlines and shown in red when the precision is too coarse, black otherwise.
 */
#include "screens/camera_precision_label.h"

#include "core/camera_precision.h"
#include "core/run_state.h"

namespace pathvane {
namespace {

void set_text_colour(QWidget* w, const QColor& colour) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Window, QColor(255, 255, 255));
  w->setPalette(palette);
}

}  // namespace

CameraPrecisionLabel::CameraPrecisionLabel(QWidget* parent) : QLabel(parent) {
  setObjectName("lblCameraPrecision");
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Without automatic fill, the white Window colour that set_text_colour sets would never be
  // painted behind the text.
  setAutoFillBackground(true);
  setMargin(2);
  hide();
}

void CameraPrecisionLabel::show_for(const RunState& state) {
  if (!state.calibration.complete) {
    clear();
    hide();
    return;
  }
  const CameraPrecision precision =
      camera_precision(state.calibration, state.details.towards_camera);
  QString text;
  for (const std::string& line : camera_precision_lines(precision)) {
    if (!text.isEmpty()) text += '\n';
    text += QString::fromStdString(line);
  }
  // The whole notice turns red when the camera is too coarse for a record.
  set_text_colour(this, precision.too_coarse() ? QColor(192, 0, 0) : QColor(0, 0, 0));
  setText(text);
  // Resizes the label to the joined lines, so a longer notice is not clipped.
  adjustSize();
  show();
}

}  // namespace pathvane

/*
 * Paints the setup overlay in a fixed order, so later marks lie over earlier ones: the accuracy
 * lattice in black, then in white the gate circles, the course crosses and the marker crosses,
 * then the camera check's buoys, and after E&xit crosses of arm 100 with two gate sides.
 * paint_loupe_marks works in the loupe's own coordinates instead, with arms that grow with its
 * power.
 */
#include "screens/setup_overlay.h"

#include <QPainter>

#include "core/course_overlay.h"
#include "screens/course_overlay_painter.h"
#include "screens/magnifier.h"
#include "screens/setup_camera_check.h"

namespace pathvane {
namespace {

const QColor kWhite(255, 255, 255);

}  // namespace

void SetupOverlay::paint(QPainter& painter, const Calibration& calibration, double cross_radius,
                         const SetupCameraCheck& camera_check) const {
  CourseOverlayPainter overlay(painter, Qt::black);
  if (lattice) {
    // Each lattice column is one line from row 0 to row 6; the loop is inclusive, so kLatticeSteps
    // + 1 lines are drawn.
    for (std::size_t col = 0; col <= static_cast<std::size_t>(kLatticeSteps); ++col) {
      overlay.line(lattice->x[0][col], lattice->y[0][col], lattice->x[6][col], lattice->y[6][col]);
    }
  }
  overlay.set_colour(kWhite);
  if (gate_circles) overlay.gate_circles(calibration, cross_radius);
  if (course_arm) overlay.course_crosses(calibration, boat_guide_buoys(), *course_arm);
  for (GateBuoy b : kGateBuoys) {
    const std::optional<double>& arm = crosses[static_cast<std::size_t>(b)];
    const CalibrationPoint& p = calibration.point(b);
    if (arm) overlay.cross(p.screen_x, p.screen_y, *arm);
  }
  camera_check.paint(painter);
  if (!leaving_frame) return;
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration.point(b);
    overlay.cross(p.screen_x, p.screen_y, 100);
  }
  const CalibrationPoint& ur = calibration.point(GateBuoy::UpperRight);
  const CalibrationPoint& lr = calibration.point(GateBuoy::LowerRight);
  const CalibrationPoint& ul = calibration.point(GateBuoy::UpperLeft);
  const CalibrationPoint& ll = calibration.point(GateBuoy::LowerLeft);
  // Only the two sides, lower to upper on each side, are joined; no line crosses the gate.
  overlay.line(lr.screen_x, lr.screen_y, ur.screen_x, ur.screen_y);
  overlay.line(ll.screen_x, ll.screen_y, ul.screen_x, ul.screen_y);
}

void SetupOverlay::paint_loupe_marks(QPainter& painter, const Calibration& calibration,
                                     const Magnifier& loupe) {
  painter.setPen(QPen(kWhite, 1));
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration.point(b);
    // A mark at exactly (0, 0) counts as not placed, the place the screen resets marks to at its
    // first showing.
    if (p.screen_x == 0 && p.screen_y == 0) continue;  // not placed yet
    const QPointF at = loupe.to_loupe(p.screen_x, p.screen_y);
    // The arm grows with the power: 12 at power 4 and 24 at power 8.
    const double arm = 3 * loupe.power();
    painter.drawLine(QPointF(at.x() - arm, at.y()), QPointF(at.x() + arm, at.y()));
    painter.drawLine(QPointF(at.x(), at.y() - arm), QPointF(at.x(), at.y() + arm));
  }
}

}  // namespace pathvane

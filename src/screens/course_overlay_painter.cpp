#include "screens/course_overlay_painter.h"

#include <QPainter>
#include <cmath>

#include "core/twips.h"

namespace pathvane {
namespace {

// Lines one pixel wide, centred on the pixels their twips name; the centre mark three
// pixels square around its pixel.
constexpr int kPenPixels = 1;
constexpr double kMarkPixels = 3;

// No screen is this large; a position beyond it is a runaway value, not a place to draw.
constexpr double kFarTwips = 1.0e7;

bool drawable(double value) {
  return std::isfinite(value) && std::fabs(value) <= kFarTwips;
}

QPointF at(double x, double y) {
  return {twips::to_pixel_centre(x), twips::to_pixel_centre(y)};
}

}  // namespace

CourseOverlayPainter::CourseOverlayPainter(QPainter& painter, const QColor& colour)
    : painter_(painter), colour_(colour) {}

void CourseOverlayPainter::line(double x1, double y1, double x2, double y2) {
  if (!drawable(x1) || !drawable(y1) || !drawable(x2) || !drawable(y2)) return;
  painter_.setPen(QPen(colour_, kPenPixels, Qt::SolidLine, Qt::FlatCap));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawLine(at(x1, y1), at(x2, y2));
}

void CourseOverlayPainter::circle(double cx, double cy, double radius) {
  if (!drawable(cx) || !drawable(cy) || !drawable(radius)) return;
  painter_.setPen(QPen(colour_, kPenPixels));
  painter_.setBrush(Qt::NoBrush);
  const double r = twips::to_pixels(std::fabs(radius));
  painter_.drawEllipse(at(cx, cy), r, r);
}

void CourseOverlayPainter::point(double x, double y) {
  if (!drawable(x) || !drawable(y)) return;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(colour_);
  const QPointF centre = at(x, y);
  constexpr double w = kMarkPixels;
  painter_.drawRect(QRectF(centre.x() - w / 2, centre.y() - w / 2, w, w));
  painter_.setBrush(Qt::NoBrush);
}

void CourseOverlayPainter::cross(double x, double y, double arm) {
  if (!drawable(x) || !drawable(y) || !drawable(arm)) return;
  // Two bars one pixel thick through the pixel of (x, y), reaching as far either side.
  const QPointF centre = at(x, y);
  const double reach = twips::to_pixels(std::fabs(arm)) + 0.5;
  painter_.fillRect(QRectF(centre.x() - reach, centre.y() - 0.5, 2 * reach, 1), colour_);
  painter_.fillRect(QRectF(centre.x() - 0.5, centre.y() - reach, 1, 2 * reach), colour_);
}

void CourseOverlayPainter::gate_circles(const Calibration& calibration, double radius) {
  for (GateBuoy buoy : kGateBuoys) {
    const CalibrationPoint& p = calibration.point(buoy);
    circle(p.screen_x, p.screen_y, radius);
  }
  for (GateBuoy buoy : kGateBuoys) {
    const CalibrationPoint& p = calibration.point(buoy);
    for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {5.0, 0.0}, {-5.0, 0.0}, {0.0, 5.0},
                                 {0.0, -5.0}}) {
      point(p.screen_x + dx, p.screen_y + dy);
    }
  }
}

void CourseOverlayPainter::course_crosses(const Calibration& calibration,
                                          const std::vector<CoursePoint>& points, double arm) {
  for (const CoursePoint& c : points) {
    const auto p = calibration.course_to_picture(c.x, c.y);
    if (p) cross(p->x, p->y, arm);
  }
}

}  // namespace pathvane

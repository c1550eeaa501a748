#include "screens/course_overlay_painter.h"

#include <QPainter>
#include <cmath>

#include "core/twips.h"

namespace pathvane {
namespace {

constexpr int kPenPixels = 2;

// No screen is this large; a position beyond it is a runaway value, not a place to draw.
constexpr double kFarTwips = 1.0e7;

bool drawable(double value) {
  return std::isfinite(value) && std::fabs(value) <= kFarTwips;
}

QPointF at(double x, double y) {
  return {twips::to_pixels(x), twips::to_pixels(y)};
}

}  // namespace

CourseOverlayPainter::CourseOverlayPainter(QPainter& painter, const QColor& colour)
    : painter_(painter), colour_(colour) {}

void CourseOverlayPainter::line(double x1, double y1, double x2, double y2) {
  if (!drawable(x1) || !drawable(y1) || !drawable(x2) || !drawable(y2)) return;
  painter_.setPen(QPen(colour_, kPenPixels, Qt::SolidLine, Qt::SquareCap));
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
  constexpr double w = kPenPixels;
  painter_.drawRect(QRectF(centre.x() - w / 2, centre.y() - w / 2, w, w));
  painter_.setBrush(Qt::NoBrush);
}

void CourseOverlayPainter::cross(double x, double y, double arm) {
  line(x - arm, y, x + arm, y);
  line(x, y - arm, x, y + arm);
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

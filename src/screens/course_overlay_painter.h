#pragma once
// Draws the course over a captured picture, in twips of the picture: circles on the gate
// buoys with their centre marks, crosses at course positions mapped through the
// calibration, marker crosses and lines, with a pen two pixels wide. The setup and the
// measurement screens both draw their overlay with it, from the calibration, in their
// paint events. Anything not finite, or far outside any screen, is left undrawn.
#include <QColor>
#include <vector>

#include "core/calibration.h"
#include "core/course_overlay.h"

class QPainter;

namespace pathvane {

class CourseOverlayPainter {
 public:
  CourseOverlayPainter(QPainter& painter, const QColor& colour);

  void set_colour(const QColor& colour) { colour_ = colour; }

  void line(double x1, double y1, double x2, double y2);
  void circle(double cx, double cy, double radius);
  void point(double x, double y);
  // Two lines of half-length arm through (x, y), across and down.
  void cross(double x, double y, double arm);

  // A circle of radius around each gate mark, with its centre marked by a point and its
  // four neighbours 5 twips away.
  void gate_circles(const Calibration& calibration, double radius);
  // A cross of half-length arm at each course point that has an image through the
  // calibration.
  void course_crosses(const Calibration& calibration, const std::vector<CoursePoint>& points,
                      double arm);

 private:
  QPainter& painter_;
  QColor colour_;
};

}  // namespace pathvane

/*
 * Draws the path graph through one QPainter. Every point is given in twips and passes through the
 * mapping at_ before it is drawn. The style picks the pens and fills, whether mapped points are
 * snapped to whole pixels, and whether a sample is a dot or a single point. The results screen
 * calls draw_line, then draw_error_bars, then draw_path, so each lies over the one before.
 */
#include "screens/path_graph_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <utility>

namespace pathvane {

PathGraphPainter::PathGraphPainter(QPainter& painter, PathGraphStyle style,
                                   std::function<QPointF(double x, double y)> at)
    : painter_(painter), style_(std::move(style)), at_(std::move(at)) {}

void PathGraphPainter::segment(const TwipPoint& from, const TwipPoint& to) {
  const QPointF a = at_(from.x, from.y);
  const QPointF b = at_(to.x, to.y);
  // Whole pixels: both ends go through toPoint and are drawn as an integer line, so an aliased
  // painter lights the same pixels on every repaint.
  if (style_.whole_pixels) {
    painter_.drawLine(a.toPoint(), b.toPoint());
  } else {
    painter_.drawLine(a, b);
  }
}

void PathGraphPainter::draw_lines() {
  for (const GraphLine& line : kGraphLines) {
    draw_line({static_cast<double>(line.x1), static_cast<double>(line.y1)},
              {static_cast<double>(line.x2), static_cast<double>(line.y2)}, line.dotted);
  }
}

void PathGraphPainter::draw_line(const TwipPoint& from, const TwipPoint& to, bool dotted) {
  painter_.setPen(dotted ? style_.dotted_line : style_.line);
  segment(from, to);
}

void PathGraphPainter::draw_error_bars(const std::vector<ErrorBar>& bars) {
  painter_.setPen(style_.error_bar);
  // Used only for the fractional square; the whole-pixel square works from the integer side
  // instead.
  const double half = style_.mean_size / 2;
  for (const ErrorBar& bar : bars) {
    for (const TwipSegment& s : bar.segments()) segment(s.from, s.to);
    const QPointF mean = at_(bar.mean.x, bar.mean.y);
    painter_.setBrush(style_.mean_fill);
    if (style_.whole_pixels) {
      // With mean_size 2, side is 2 and the square's corner sits at (m.x - 1, m.y - 1), so the
      // mean is at its middle.
      const QPoint m = mean.toPoint();
      const int side = static_cast<int>(style_.mean_size);
      painter_.drawRect(m.x() - side / 2, m.y() - side / 2, side, side);
    } else {
      painter_.drawRect(
          QRectF(mean - QPointF(half, half), QSizeF(style_.mean_size, style_.mean_size)));
    }
    // Reset after every bar, so nothing drawn later on this painter picks up the mean's fill.
    painter_.setBrush(Qt::NoBrush);
  }
}

void PathGraphPainter::draw_path(const std::vector<TwipPoint>& path) {
  if (path.size() < 2) return;
  painter_.setPen(style_.path);
  if (style_.whole_pixels) {
    for (std::size_t i = 1; i < path.size(); ++i) segment(path[i - 1], path[i]);
  } else {
    // On paper the steps form one QPainterPath, so the whole path is stroked as a single line.
    QPainterPath line(at_(path[0].x, path[0].y));
    for (std::size_t i = 1; i < path.size(); ++i) line.lineTo(at_(path[i].x, path[i].y));
    painter_.drawPath(line);
  }
  // The sample points go on top of the lines that join them.
  if (style_.sample_radius <= 0) {
    painter_.setPen(style_.sample_pen);
    // Starts at 1: path[0] is the pen start, not a sample, so it gets no mark.
    for (std::size_t i = 1; i < path.size(); ++i) {
      const QPointF p = at_(path[i].x, path[i].y);
      if (style_.whole_pixels) {
        painter_.drawPoint(p.toPoint());
      } else {
        painter_.drawPoint(p);
      }
    }
    return;
  }
  painter_.setBrush(style_.sample_fill);
  // No pen, so each dot is only its fill at sample_radius.
  painter_.setPen(Qt::NoPen);
  for (std::size_t i = 1; i < path.size(); ++i) {
    painter_.drawEllipse(at_(path[i].x, path[i].y), style_.sample_radius, style_.sample_radius);
  }
  painter_.setBrush(Qt::NoBrush);
}

}  // namespace pathvane

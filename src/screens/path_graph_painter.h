#pragma once
// Paints the path graph (core/path_graph.h) for the results screen and the printed record:
// the box with the buoy lines and the 10 cm lines, each buoy's mean with its error bar,
// and the path through the samples. Both draw with the same code; what differs is where
// a twip lands (the mapping) and the pens (the style).
//
// On the screen every point is rounded down to a whole pixel and drawn aliased, one
// line a step of the path and one pixel a sample; on paper the path is one stroked line
// and each sample a small dot.
#include <QBrush>
#include <QPen>
#include <QPointF>
#include <functional>
#include <vector>

#include "core/path_graph.h"

class QPainter;

namespace pathvane {

struct PathGraphStyle {
  // Points land on whole pixels: the screen's drawing.
  bool whole_pixels = false;
  QPen line;         // the box and the buoy lines
  QPen dotted_line;  // the 10 cm lines
  QPen error_bar;
  QBrush mean_fill = Qt::NoBrush;
  double mean_size = 2;  // the side of the square at a buoy's mean
  QPen path;
  // A sample: a dot of this radius and fill, or with radius 0 one point in sample_pen.
  QPen sample_pen;
  QBrush sample_fill = Qt::NoBrush;
  double sample_radius = 0;
};

class PathGraphPainter {
 public:
  // at: where a point of the graph (twips) lands on the painter.
  PathGraphPainter(QPainter& painter, PathGraphStyle style,
                   std::function<QPointF(double x, double y)> at);

  // The box, the buoy lines and the 10 cm lines of the graph.
  void draw_lines();
  // One of them, or a line moved from its place.
  void draw_line(const TwipPoint& from, const TwipPoint& to, bool dotted);
  void draw_error_bars(const std::vector<ErrorBar>& bars);
  // Nothing for fewer than two points (the pen start alone).
  void draw_path(const std::vector<TwipPoint>& path);

 private:
  void segment(const TwipPoint& from, const TwipPoint& to);

  QPainter& painter_;
  PathGraphStyle style_;
  std::function<QPointF(double x, double y)> at_;
};

}  // namespace pathvane

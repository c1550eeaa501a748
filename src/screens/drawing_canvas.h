#pragma once
// The client area of the setup screen: a magenta background, the screen's picture at its
// natural size at the top-left corner, and a drawing layer over both. Drawing goes onto
// the layer, which keeps what was drawn through repaints; clearing the layer leaves the
// picture. Positions are twips (15 to a pixel) from the top-left corner.
#include <QColor>
#include <QImage>
#include <QWidget>

namespace pathvane {

class DrawingCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingCanvas(QWidget* parent);

  void set_picture(const QImage& picture);
  void clear_picture();
  const QImage& picture() const { return picture_; }

  // Drawing in twips with the current drawing width (pixels). Anything not finite, or
  // far outside any screen, is left undrawn.
  void set_draw_width(int pixels) { draw_width_ = pixels; }
  int draw_width() const { return draw_width_; }
  void draw_line(double x1, double y1, double x2, double y2, const QColor& colour);
  void draw_circle(double cx, double cy, double radius, const QColor& colour);
  void draw_point(double x, double y, const QColor& colour);
  void clear_layer();

  // The drawing layer (transparent where nothing is drawn) and the screen as composed:
  // background, picture and layer, without the controls.
  const QImage& layer() const { return layer_; }
  QImage composed() const;

 signals:
  // A mouse button went down on the canvas (not on a control), position in twips.
  void pressed(double x_twips, double y_twips);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ensure_layer_covers(QSize size);
  void paint_on(QPainter& painter, const QRect& area) const;

  QImage picture_;
  QImage layer_;
  int draw_width_ = 1;
};

}  // namespace pathvane

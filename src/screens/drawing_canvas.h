#pragma once
// The client area of the setup screen: a magenta background, the screen's picture at its
// natural size at the top-left corner, and an overlay that the screen draws afresh in
// every paint from its model (nothing drawn is kept, so nothing needs erasing). Positions
// are twips (15 to a pixel) from the top-left corner.
#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;

namespace pathvane {

class DrawingCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingCanvas(QWidget* parent);

  void set_picture(const QImage& picture);
  void clear_picture();
  const QImage& picture() const { return picture_; }

  // The function that draws the overlay, in every paint; the screen calls
  // overlay_changed() when what it draws has changed.
  using Overlay = std::function<void(QPainter&)>;
  void set_overlay(Overlay overlay);
  void overlay_changed() { update(); }

  // The overlay alone (transparent where nothing is drawn), and the canvas as composed:
  // background, picture and overlay, without the controls.
  QImage layer() const;
  QImage composed() const;

 signals:
  // A mouse button went down on the canvas (not on a control), position in twips.
  void pressed(double x_twips, double y_twips);
  // The pointer moved over the canvas, position in twips.
  void pointer_moved(double x_twips, double y_twips);
  // The pointer left the canvas (moving onto one of its own children is not leaving it).
  void pointer_left();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QSize drawing_size() const;
  void paint_on(QPainter& painter, const QRect& area) const;

  QImage picture_;
  Overlay overlay_;
};

}  // namespace pathvane

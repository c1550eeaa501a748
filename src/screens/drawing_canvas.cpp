#include "screens/drawing_canvas.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "core/twips.h"

namespace pathvane {
namespace {

const QColor kBackground(255, 0, 255);

// No screen is this large; a position beyond it is a runaway value, not a place to draw.
constexpr double kFarTwips = 1.0e7;

bool drawable(double value) {
  return std::isfinite(value) && std::fabs(value) <= kFarTwips;
}

// A position in twips as a point in pixels.
QPointF at(double x, double y) {
  return {twips::to_pixels(x), twips::to_pixels(y)};
}

}  // namespace

DrawingCanvas::DrawingCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName("picture_area");
  setAttribute(Qt::WA_OpaquePaintEvent);
  QSize start(1, 1);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) start = screen->geometry().size();
  ensure_layer_covers(start);
}

void DrawingCanvas::ensure_layer_covers(QSize size) {
  size = size.expandedTo(layer_.size()).expandedTo(picture_.size()).expandedTo(QSize(1, 1));
  if (size == layer_.size()) return;
  QImage grown(size, QImage::Format_ARGB32_Premultiplied);
  grown.fill(Qt::transparent);
  if (!layer_.isNull()) {
    QPainter p(&grown);
    p.drawImage(0, 0, layer_);
  }
  layer_ = std::move(grown);
}

void DrawingCanvas::set_picture(const QImage& picture) {
  picture_ = picture;
  ensure_layer_covers(size());
  update();
}

void DrawingCanvas::clear_picture() {
  picture_ = QImage();
  update();
}

void DrawingCanvas::draw_line(double x1, double y1, double x2, double y2, const QColor& colour) {
  if (!drawable(x1) || !drawable(y1) || !drawable(x2) || !drawable(y2)) return;
  QPainter p(&layer_);
  p.setPen(QPen(colour, draw_width_, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(at(x1, y1), at(x2, y2));
  update();
}

void DrawingCanvas::draw_circle(double cx, double cy, double radius, const QColor& colour) {
  if (!drawable(cx) || !drawable(cy) || !drawable(radius)) return;
  QPainter p(&layer_);
  p.setPen(QPen(colour, draw_width_));
  p.setBrush(Qt::NoBrush);
  const double r = twips::to_pixels(std::fabs(radius));
  p.drawEllipse(at(cx, cy), r, r);
  update();
}

void DrawingCanvas::draw_point(double x, double y, const QColor& colour) {
  if (!drawable(x) || !drawable(y)) return;
  QPainter p(&layer_);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const QPointF centre = at(x, y);
  const double w = draw_width_;
  p.drawRect(QRectF(centre.x() - w / 2, centre.y() - w / 2, w, w));
  update();
}

void DrawingCanvas::clear_layer() {
  layer_.fill(Qt::transparent);
  update();
}

void DrawingCanvas::paint_on(QPainter& painter, const QRect& area) const {
  painter.fillRect(area, kBackground);
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
  painter.drawImage(0, 0, layer_);
}

QImage DrawingCanvas::composed() const {
  QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter p(&image);
  paint_on(p, image.rect());
  return image;
}

void DrawingCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint_on(p, rect());
}

void DrawingCanvas::resizeEvent(QResizeEvent* event) {
  ensure_layer_covers(size());
  QWidget::resizeEvent(event);
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  emit pressed(twips::from_pixels(at.x()), twips::from_pixels(at.y()));
}

}  // namespace pathvane

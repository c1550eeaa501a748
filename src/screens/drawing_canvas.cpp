/*
 * Every paint goes through paint_on in one order: a magenta fill of the asked area, the picture at
 * the top-left corner, then the overlay function, so nothing from an earlier paint survives.
 * composed() runs the same path into an offscreen image the size of the widget. layer() runs only
 * the overlay into a transparent image. Mouse positions are turned into twips of the pixel under
 * the pointer before the signals go out.
 */
#include "screens/drawing_canvas.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "core/twips.h"

namespace pathvane {
namespace {

const QColor kBackground(255, 0, 255);

}  // namespace

DrawingCanvas::DrawingCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName("picture_area");
  // Allowed because paint_on fills the whole area before drawing anything, so Qt need not clear it
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void DrawingCanvas::set_picture(const QImage& picture) {
  picture_ = picture;
  update();
}

void DrawingCanvas::clear_picture() {
  picture_ = QImage();
  update();
}

void DrawingCanvas::set_overlay(Overlay overlay) {
  overlay_ = std::move(overlay);
  update();
}

QSize DrawingCanvas::drawing_size() const {
  // The layer is at least as large as the widget, the picture and 1 by 1, and grows to the primary
  // screen's size when there is a primary screen. An overlay drawn beyond the widget still lands
  // in the image.
  QSize size = this->size().expandedTo(picture_.size()).expandedTo(QSize(1, 1));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    size = size.expandedTo(screen->geometry().size());
  }
  return size;
}

QImage DrawingCanvas::layer() const {
  QImage image(drawing_size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  if (overlay_) overlay_(p);
  return image;
}

void DrawingCanvas::paint_on(QPainter& painter, const QRect& area) const {
  painter.fillRect(area, kBackground);
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
  if (overlay_) overlay_(painter);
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

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  emit pointer_moved(twips::pixel_under(at.x()), twips::pixel_under(at.y()));
}

void DrawingCanvas::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  emit pointer_left();
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  emit pressed(twips::pixel_under(at.x()), twips::pixel_under(at.y()));
}

}  // namespace pathvane

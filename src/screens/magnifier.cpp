#include "screens/magnifier.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/twips.h"

namespace pathvane {

Magnifier::Magnifier(QWidget* parent) : QWidget(parent) {
  setObjectName("Magnifier");
  setFixedSize(kSidePixels, kSidePixels);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
  hide();
}

void Magnifier::set_frame(const CapturedFrame& frame) {
  frame_ = frame;
  // A capture made before the part of the frame was known shows the whole frame.
  if (frame_.frame_area.isEmpty() && !frame_.frame.isNull()) {
    frame_.frame_area = QRectF(QPointF(0, 0), QSizeF(frame_.frame.size()));
  }
  update();
}

void Magnifier::set_power(int power) {
  power_ = power == 8 ? 8 : 4;
  update();
}

void Magnifier::look_at(double x_twips, double y_twips) {
  centre_x_ = x_twips;
  centre_y_ = y_twips;
  update();
}

void Magnifier::set_marks(Marks marks) {
  marks_ = std::move(marks);
  update();
}

double Magnifier::frame_per_picture_x() const {
  const int w = frame_.picture.width();
  return w > 0 ? frame_.frame_area.width() / w : 1.0;
}

double Magnifier::frame_per_picture_y() const {
  const int h = frame_.picture.height();
  return h > 0 ? frame_.frame_area.height() / h : 1.0;
}

double Magnifier::scale() const {
  return power_ / twips::kPerPixel;
}

QPointF Magnifier::to_loupe(double x_twips, double y_twips) const {
  return {width() / 2.0 + (x_twips - centre_x_) * scale(),
          height() / 2.0 + (y_twips - centre_y_) * scale()};
}

QPointF Magnifier::to_twips(const QPointF& loupe) const {
  return {centre_x_ + (loupe.x() - width() / 2.0) / scale(),
          centre_y_ + (loupe.y() - height() / 2.0) / scale()};
}

void Magnifier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!frame_.frame.isNull()) {
    // The frame's continuous coordinates of the picture's point (twips): capture pixel j
    // spans [j, j + 1) of the picture, whose width covers the frame's area.
    const double u = twips::to_pixel_centre(centre_x_);
    const double v = twips::to_pixel_centre(centre_y_);
    const double fx = frame_.frame_area.x() + u * frame_per_picture_x();
    const double fy = frame_.frame_area.y() + v * frame_per_picture_y();
    const double kx = power_ / frame_per_picture_x();  // loupe pixels per frame pixel
    const double ky = power_ / frame_per_picture_y();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(kx, ky);
    painter.translate(-fx, -fy);
    painter.drawImage(QPointF(0, 0), frame_.frame);
    painter.restore();
  }
  if (marks_) marks_(painter, *this);
  painter.setPen(QPen(QColor(255, 255, 255), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Magnifier::mousePressEvent(QMouseEvent* event) {
  // The position is that of the pixel's centre under the pointer, as on the picture.
  const QPointF at(std::floor(event->position().x()) + 0.5, std::floor(event->position().y()) + 0.5);
  const QPointF point = to_twips(at);
  // The twips of a continuous position p of the picture are 15 (p - 0.5): to_twips works
  // in twips already, from the centre the loupe looks at.
  emit clicked(point.x(), point.y());
}

}  // namespace pathvane

#pragma once
// A loupe over a captured picture: it shows the decoded frame behind the picture, at the
// video's own resolution, around one point, enlarged 4 or 8 times the capture's pixels,
// without smoothing, so that each of the video's pixels can be seen; the screen that
// holds it draws its marks and lines in it at their exact, fractional places. A click in
// it names the fractional point clicked, in twips of the capture picture.
//
// Positions are twips of the capture picture: capture pixel j shows twips 15 j, its
// centre.
#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "platform/captured_frame.h"

namespace pathvane {

class Magnifier : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSidePixels = 240;

  explicit Magnifier(QWidget* parent);

  // The frame to show: the capture's decoded frame, the part of it the picture shows, and
  // the picture's size.
  void set_frame(const CapturedFrame& frame);
  bool has_frame() const { return !frame_.frame.isNull(); }
  // 4 or 8 times the capture's pixels.
  void set_power(int power);
  int power() const { return power_; }
  // The point at the loupe's centre, twips.
  void look_at(double x_twips, double y_twips);
  double centre_x() const { return centre_x_; }
  double centre_y() const { return centre_y_; }

  // Where a point of the picture (twips) stands in the loupe (pixels), and the reverse.
  QPointF to_loupe(double x_twips, double y_twips) const;
  QPointF to_twips(const QPointF& loupe) const;
  // Loupe pixels per twip.
  double scale() const;

  // The screen's marks, drawn over the enlarged frame with to_loupe().
  using Marks = std::function<void(QPainter& painter, const Magnifier& loupe)>;
  void set_marks(Marks marks);

 signals:
  // A click in the loupe, at the fractional point of the picture it shows (twips).
  void clicked(double x_twips, double y_twips);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Frame pixels per capture pixel, across and down.
  double frame_per_picture_x() const;
  double frame_per_picture_y() const;

  CapturedFrame frame_;
  int power_ = 4;
  double centre_x_ = 0, centre_y_ = 0;
  Marks marks_;
};

}  // namespace pathvane

/*
 * Holds one picture, a validated clip rectangle and an optional output size, and builds the
 * cut-out on demand. set_picture clears any earlier clip, so set_clip must follow it, while the
 * output size lasts across pictures. clipped copies the rectangle and, when the output size
 * differs, stretches it smoothly, splitting the rows between this thread and a pooled one.
 */
#include "platform/picture_clip.h"

#include <QPainter>
#include <QThreadPool>
#include <cmath>
#include <future>

#include "core/number_text.h"

namespace pathvane {
namespace {

constexpr double kLargestSide = 32767;  // QImage's limit on one side

bool whole_in_range(double v, double low, double high) {
  // Accepts only finite whole numbers within [low, high]: 2.5, NaN and infinities all fail.
  return std::isfinite(v) && v == std::floor(v) && v >= low && v <= high;
}

ClipError no_picture() {
  return {PictureClip::kNoPicture, "There is no picture to cut the frame from."};
}

}  // namespace

ClipError PictureClip::set_picture(const QImage& picture) {
  picture_ = picture;
  clip_set_ = false;
  if (picture_.isNull()) return no_picture();
  return {};
}

ClipError PictureClip::set_clip(double x, double y, double w, double h) {
  if (!has_picture()) return no_picture();
  // The width and height ranges depend on x and y. In a 640-wide picture with x 600, w may be at
  // most 40.
  const bool inside = whole_in_range(x, 0, width() - 1) && whole_in_range(y, 0, height() - 1) &&
                      whole_in_range(w, 1, width() - x) && whole_in_range(h, 1, height() - y);
  if (!inside) {
    return {kInvalidValue, "The part to cut out (x " + general_form(x) + ", y " + general_form(y) +
                               ", width " + general_form(w) + ", height " + general_form(h) +
                               ") does not lie within the " + std::to_string(width()) + " x " +
                               std::to_string(height()) + " picture."};
  }
  x_ = static_cast<int>(x);
  y_ = static_cast<int>(y);
  w_ = static_cast<int>(w);
  h_ = static_cast<int>(h);
  clip_set_ = true;
  return {};
}

ClipError PictureClip::set_output_size(double w, double h) {
  if (!whole_in_range(w, 1, kLargestSide) || !whole_in_range(h, 1, kLargestSide)) {
    return {kInvalidValue, "The output size " + general_form(w) + " x " + general_form(h) +
                               " is not a valid picture size."};
  }
  out_w_ = static_cast<int>(w);
  out_h_ = static_cast<int>(h);
  return {};
}

ClipError PictureClip::clipped(QImage& out) const {
  if (!has_picture()) return no_picture();
  if (!clip_set_) return {kInvalidValue, "No part of the picture was chosen to cut out."};
  // When the clip is the whole picture, no copy is made.
  const bool whole = x_ == 0 && y_ == 0 && w_ == picture_.width() && h_ == picture_.height();
  const QImage cut = whole ? picture_ : picture_.copy(x_, y_, w_, h_);
  // An output side of 0 means none was set, and the clip's own size is used.
  const int ow = out_w_ > 0 ? out_w_ : w_;
  const int oh = out_h_ > 0 ? out_h_ : h_;
  if (ow == w_ && oh == h_) {
    out = cut;
    return {};
  }
  // Bilinear stretch, drawn straight into the output picture: the lower half by a pooled
  // thread while this one draws the upper half.
  QImage stretched(ow, oh, QImage::Format_RGB32);
  const auto draw_rows = [&stretched, &cut, ow, oh](int top, int bottom) {
    // This QImage wraps rows top..bottom of stretched's own memory, so the two threads paint
    // separate bands of the same picture.
    QImage rows(stretched.bits() + static_cast<qsizetype>(top) * stretched.bytesPerLine(), ow,
                bottom - top, stretched.bytesPerLine(), stretched.format());
    QPainter painter(&rows);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Shifting up by top draws the full scaled picture in its own coordinates, so only the rows of
    // this band land in the buffer.
    painter.translate(0, -top);
    painter.drawImage(QRectF(0, 0, ow, oh), cut);
  };
  const int middle = oh / 2;
  std::promise<void> lower_done;
  QThreadPool* pool = QThreadPool::globalInstance();
  // tryStart can fail when the pool has no free thread; then this thread draws every row. A height
  // of 1 gives middle 0 and takes the same path.
  if (middle > 0 && pool->tryStart([&] {
        draw_rows(middle, oh);
        lower_done.set_value();
      })) {
    draw_rows(0, middle);
    // The wait must come before returning, because the pooled task refers to stretched, cut and
    // lower_done on this stack.
    lower_done.get_future().wait();
  } else {
    draw_rows(0, oh);
  }
  out = stretched;
  return {};
}

}  // namespace pathvane

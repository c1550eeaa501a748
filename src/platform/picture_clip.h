#pragma once
// A picture cutter: holds one picture, cuts a rectangle out of it and hands the cut-out
// scaled to an output size. Errors carry a number and a description for the operator.
#include <QImage>
#include <string>

namespace pathvane {

struct ClipError {
  int number = 0;  // 0: no error
  std::string description;
  explicit operator bool() const { return number != 0; }
};

class PictureClip {
 public:
  static constexpr int kNoPicture = 481;
  static constexpr int kInvalidValue = 380;

  // Takes the picture; a null picture leaves the clip without one (an error).
  ClipError set_picture(const QImage& picture);
  bool has_picture() const { return !picture_.isNull(); }

  // Size of the whole picture held (0 x 0 without one).
  int width() const { return picture_.width(); }
  int height() const { return picture_.height(); }

  // The rectangle to cut, in pixels of the picture; it must lie inside the picture and
  // have a positive width and height.
  ClipError set_clip(double x, double y, double w, double h);
  // The size the cut-out is scaled to; positive width and height.
  ClipError set_output_size(double w, double h);

  // The cut-out scaled to the output size (the cut-out's own size when no output size was
  // set), or an error when there is no picture or no valid clip.
  ClipError clipped(QImage& out) const;

 private:
  QImage picture_;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  bool clip_set_ = false;
  int out_w_ = 0, out_h_ = 0;
};

}  // namespace pathvane

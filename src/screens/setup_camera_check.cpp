#include "screens/setup_camera_check.h"

#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/twips.h"
#include "screens/buoy_list.h"
#include "vision/buoy_snap.h"

namespace pathvane {
namespace {

constexpr double kSixteenNine = 16.0 / 9.0;
constexpr double kBuoyRadius = 0.115;  // metres: a slalom buoy is 23 cm across

// The picture the buoys are searched on: the decoded frame, or the capture itself when
// the frame is not at hand (a picture loaded or pasted).
struct SearchPicture {
  QImage image;
  CaptureOnFrame geometry;
};

SearchPicture search_picture(const CapturedFrame& capture) {
  SearchPicture s;
  const QImage& picture = capture.picture;
  if (picture.isNull()) return s;
  const bool frame_at_hand = !capture.frame.isNull();
  s.image = (frame_at_hand ? capture.frame : picture).convertToFormat(QImage::Format_RGB32);
  QRectF area = frame_at_hand ? capture.frame_area : QRectF();
  if (area.isEmpty()) area = QRectF(QPointF(0, 0), QSizeF(s.image.size()));
  CaptureOnFrame& g = s.geometry;
  g.area_x = area.x();
  g.area_y = area.y();
  g.area_width = area.width();
  g.area_height = area.height();
  g.picture_width = picture.width();
  g.picture_height = picture.height();
  // A frame of the wide shape is seen wide with square pixels; any other (720 x 480,
  // 720 x 576, 640 x 480, a capture) is a picture seen at 4:3.
  const double shape = area.width() / area.height();
  g.display_aspect = std::abs(shape - kSixteenNine) < 0.02 ? kSixteenNine : 4.0 / 3.0;
  return s;
}

// A buoy's half-width, frame pixels, from the warm row through a point of its dome: the
// run of pixels warmer than halfway between the water beside it and the point, its ends
// interpolated. The row through the dome's centre of area (0.42 of its height above the
// water line) is 0.91 of the buoy's width. Nothing when the row holds no such run.
std::optional<double> dome_half_width(const cv::Mat& warmth, double x, double y, double reach) {
  const int row = static_cast<int>(std::floor(y));
  const int col = static_cast<int>(std::floor(x));
  if (row < 0 || row >= warmth.rows || col < 0 || col >= warmth.cols) return std::nullopt;
  const float* w = warmth.ptr<float>(row);
  const int first = std::max(0, static_cast<int>(col - reach));
  const int last = std::min(warmth.cols - 1, static_cast<int>(col + reach));
  std::vector<float> side(w + first, w + last + 1);
  std::nth_element(side.begin(), side.begin() + side.size() / 2, side.end());
  const float water = side[side.size() / 2];
  const float half = (w[col] + water) / 2;
  if (!(w[col] > water)) return std::nullopt;
  auto edge = [&](int step) {
    int i = col;
    while (i + step >= first && i + step <= last && w[i + step] > half) i += step;
    if (i + step < first || i + step > last) return i + 0.5;
    // Where the warmth crosses half between pixel i and the next one out.
    const double t = (w[i] - half) / (w[i] - w[i + step]);
    return i + 0.5 + step * t;
  };
  const double width = edge(1) - edge(-1);
  if (!(width > 0)) return std::nullopt;
  return width / 2 / std::sqrt(1 - 0.42 * 0.42);
}

std::string lens_note(const SetupLens& lens) {
  switch (lens.state) {
    case SetupLens::State::NotChecked:
      return "The setup file's lens was not checked. ";
    case SetupLens::State::NoCorrection:
      return "The setup file's lens needed no correction. ";
    case SetupLens::State::Corrected:
      break;
  }
  char text[96];
  std::snprintf(text, sizeof text, "The setup file's lens: k = %.3f +/- %.3f. ", lens.k,
                lens.k_error);
  return text;
}

}  // namespace

SetupCameraCheck::SetupCameraCheck(QWidget* panel_parent, Calibration& calibration)
    : QObject(panel_parent), calibration_(calibration) {
  list_ = new BuoyList(panel_parent);
  list_->hide();
  connect(list_, &BuoyList::kept_changed, this, &SetupCameraCheck::keep);
}

SetupCameraCheck::~SetupCameraCheck() {
  if (worker_) worker_->wait();
}

void SetupCameraCheck::set_capture(const CapturedFrame& capture) {
  capture_ = capture;
  warmth_ = cv::Mat();
  if (searching_) forget();  // a search of the picture before stands for nothing now
}

const cv::Mat& SetupCameraCheck::warmth() {
  if (warmth_.empty()) {
    const SearchPicture s = search_picture(capture_);
    geometry_ = s.geometry;
    if (!s.image.isNull()) {
      const vision::PixelBuffer buffer{s.image.constBits(), s.image.width(), s.image.height(),
                                       s.image.bytesPerLine(), vision::PixelLayout::Bgrx32};
      warmth_ = vision::warmth_picture(buffer);
    }
  }
  return warmth_;
}

void SetupCameraCheck::check_completed() {
  from_file_ = false;
  calibration_.set_lens(SetupLens{});
  search();
}

void SetupCameraCheck::check_loaded() {
  from_file_ = true;
  file_lens_ = calibration_.lens;
  search();
}

void SetupCameraCheck::forget() {
  ++generation_;  // a search under way no longer stands for the set-up
  searching_ = false;
  buoys_.clear();
  list_->clear_buoys("");
  list_->hide();
  emit changed();
}

void SetupCameraCheck::search() {
  buoys_.clear();
  // The search goes by the marks' own mapping: the lens is what it is about to check.
  Calibration marks = calibration_;
  marks.set_lens(SetupLens{});
  const int generation = ++generation_;
  searching_ = true;
  list_->show_buoys({}, "Searching the surveyed buoys on the set-up frame...");
  if (worker_) worker_->wait();
  // The worker has copies of all it reads: the picture (shared, never written), the
  // warmth picture if made already, and the calibration.
  const CapturedFrame capture = capture_;
  const cv::Mat known_warmth = warmth_;
  worker_.reset(QThread::create([this, generation, capture, known_warmth, marks] {
    const SearchPicture s = search_picture(capture);
    cv::Mat warmth = known_warmth;
    if (warmth.empty() && !s.image.isNull()) {
      const vision::PixelBuffer buffer{s.image.constBits(), s.image.width(), s.image.height(),
                                       s.image.bytesPerLine(), vision::PixelLayout::Bgrx32};
      warmth = vision::warmth_picture(buffer);
    }
    std::vector<CheckedBuoy> buoys;
    if (!warmth.empty()) buoys = find_course_buoys(warmth, s.geometry, marks);
    QMetaObject::invokeMethod(
        this,
        [this, generation, warmth, geometry = s.geometry, buoys] {
          searched(generation, warmth, geometry, buoys);
        },
        Qt::QueuedConnection);
  }));
  worker_->start();
}

void SetupCameraCheck::searched(int generation, cv::Mat warmth, CaptureOnFrame geometry,
                                std::vector<CheckedBuoy> buoys) {
  if (generation != generation_) return;
  searching_ = false;
  if (warmth_.empty() && !warmth.empty()) {
    warmth_ = warmth;
    geometry_ = geometry;
  }
  geometry_ = geometry;
  buoys_ = std::move(buoys);
  refit();
}

void SetupCameraCheck::keep(int index, bool kept) {
  if (index < 0 || index >= static_cast<int>(buoys_.size())) return;
  buoys_[static_cast<std::size_t>(index)].kept = kept;
  refit();
}

void SetupCameraCheck::refit() {
  const LensCheck check = check_lens(buoys_, geometry_, calibration_);
  std::string text = check.text;
  SetupLens lens = check.lens;
  if (from_file_) {
    text = lens_note(file_lens_) + text;
    if (!check.fit.determinable) lens = file_lens_;
  }
  if (!calibration_.set_lens(lens)) calibration_.set_lens(SetupLens{});
  calibration_.grids[static_cast<std::size_t>(calibration_.grid == 2 ? 2 : 1)].lens =
      calibration_.lens;
  calibration_.buoy_rms_twips = fill_residuals(buoys_, calibration_);
  list_->show_buoys(buoys_, text);
  emit changed();
}

std::optional<PicturePoint2> SetupCameraCheck::snap(double x_twips, double y_twips) {
  if (warmth().empty()) return std::nullopt;
  // A buoy's size and the reach of a click grow with the frame the picture was cut from.
  const double scale = std::max(1.0, geometry_.area_width / 720.0);
  vision::SnapOptions options;
  options.reach *= scale;
  options.radius_x *= scale;
  options.radius_y *= scale;
  const PicturePoint2 click = geometry_.frame_of_twips({x_twips, y_twips});
  const double aspect = geometry_.display_aspect * geometry_.area_height / geometry_.area_width;
  // The water line lies under the dome by a share of the buoy's size. A calibration at hand
  // (the standard file loaded, or an earlier Complete) tells the size of a buoy there.
  if (const std::optional<double> radius = buoy_radius_at(x_twips, y_twips)) {
    options.radius_x = *radius;
    options.radius_y = *radius * aspect;
    options.reach = std::max(options.reach, 2 * *radius);
    const auto centre = vision::snap_to_buoy(warmth_, {click.x, click.y}, options);
    if (!centre) return std::nullopt;
    return geometry_.twips_of_frame({centre->x, centre->y});
  }
  // Without one, the buoy's width measured on the picture gives it (a coarser figure: the
  // edges of a small buoy are blurred over a pixel), and a second search uses it.
  auto centre = vision::snap_to_buoy(warmth_, {click.x, click.y}, options);
  for (int pass = 0; pass < 2 && centre; ++pass) {
    const double dome_y = centre->y - 0.42 * options.radius_y;
    const auto half_width = dome_half_width(warmth_, centre->x, dome_y, 8 * options.reach);
    if (!half_width) break;
    options.radius_x = *half_width;
    options.radius_y = *half_width * aspect;
    options.reach = std::max(options.reach, 2 * *half_width);
    const auto again = vision::snap_to_buoy(warmth_, {click.x, click.y}, options);
    if (!again) break;
    centre = again;
  }
  if (!centre) return std::nullopt;
  return geometry_.twips_of_frame({centre->x, centre->y});
}

std::optional<double> SetupCameraCheck::buoy_radius_at(double x_twips, double y_twips) const {
  if (!is_mapping(calibration_.coefficients)) return std::nullopt;
  const auto course = calibration_.picture_to_course(x_twips, y_twips);
  if (!course) return std::nullopt;
  const auto left = calibration_.course_to_picture(course->x - kBuoyRadius, course->y);
  const auto right = calibration_.course_to_picture(course->x + kBuoyRadius, course->y);
  if (!left || !right) return std::nullopt;
  const double radius = std::abs(right->x - left->x) / 2 * geometry_.frame_per_twip_x();
  // A calibration of another camera, or a click far off the course, tells nothing.
  if (!(radius >= 0.3 && radius <= 0.05 * geometry_.area_width)) return std::nullopt;
  return radius;
}

void SetupCameraCheck::paint(QPainter& painter) const {
  for (const CheckedBuoy& b : buoys_) {
    if (b.status != CheckedBuoy::Status::Found) continue;
    const double x = twips::to_pixel_centre(b.seen.x), y = twips::to_pixel_centre(b.seen.y);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    painter.setPen(QPen(b.kept ? QColor(0, 255, 0) : QColor(160, 160, 160), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(x, y), 4.0, 4.0);
  }
}

}  // namespace pathvane

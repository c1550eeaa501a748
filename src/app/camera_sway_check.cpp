/*
 * Measures how far a captured frame's picture has moved since the set-up frame, and converts
 * points and shifts between the capture's twips and the decoded frame's video pixels.
 * set_reference must succeed before measure reports anything. It greys the set-up frame, maps the
 * calibration points and the other buoys into video pixels as anchors, finds the still patches
 * around them and builds the vision::CameraSway from them. Each failure leaves sway_ empty and
 * puts a reason in unavailable_, which measure then returns. measure starts each estimate from
 * last_, the last measured shift, and keeps a zone round the planned boat out of the match. Every
 * conversion goes through area_of, the per-axis scales and 15 twips per capture pixel.
 */
#include "app/camera_sway_check.h"

#include <QImage>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/course_buoys.h"
#include "core/course_geometry.h"
#include "core/sequence_logic.h"
#include "vision/camera_sway.h"

namespace pathvane {
namespace {

// Capture pixels are 15 twips each; every conversion between twips and video pixels uses this.
constexpr double kTwipsPerPixel = 15.0;
constexpr double kPi = 3.14159265358979323846;

// Fixed-point text with the given number of decimals, for example decimals(1.44, 1) gives "1.4".
std::string decimals(double v, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  return text;
}

// The part of the decoded frame the capture shows, frame pixels; the whole frame when the
// capture does not say.
QRectF area_of(const CapturedFrame& f) {
  if (f.frame_area.width() > 0 && f.frame_area.height() > 0) return f.frame_area;
  return QRectF(0, 0, f.frame.width(), f.frame.height());
}

// Video pixels per capture pixel, across and down.
double scale_x(const CapturedFrame& f) {
  // A capture picture with no width gives a scale of 1, so there is no division by zero. For
  // example, an area 720 wide shown in a picture 360 wide gives 2 video pixels per capture pixel.
  return f.picture.width() > 0 ? area_of(f).width() / f.picture.width() : 1.0;
}
double scale_y(const CapturedFrame& f) {
  return f.picture.height() > 0 ? area_of(f).height() / f.picture.height() : 1.0;
}

}  // namespace

// The three 32-bit formats are read as Bgrx32 as they stand, RGB888 and Grayscale8 get their own
// layouts, and any other format is converted to RGB32 into keep.
vision::PixelBuffer CameraSwayCheck::buffer_of(const QImage& image, QImage& keep) {
  keep = image;
  vision::PixelLayout layout = vision::PixelLayout::Bgrx32;
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      break;
    case QImage::Format_RGB888:
      layout = vision::PixelLayout::Rgb24;
      break;
    case QImage::Format_Grayscale8:
      layout = vision::PixelLayout::Grey8;
      break;
    default:
      keep = image.convertToFormat(QImage::Format_RGB32);
      break;
  }
  // The buffer points into keep's pixels, so keep must outlive every read of the returned buffer.
  return {keep.constBits(), keep.width(), keep.height(),
          static_cast<std::ptrdiff_t>(keep.bytesPerLine()), layout};
}

// The + 0.5 moves to the centre of the capture pixel. For example, tx 150 gives pixel 10, then
// 10.5, and with scale 2 gives area.x + 21.
PicturePoint2 CameraSwayCheck::video_of_twips(const CapturedFrame& f, double tx, double ty) {
  const QRectF area = area_of(f);
  return {area.x() + (tx / kTwipsPerPixel + 0.5) * scale_x(f),
          area.y() + (ty / kTwipsPerPixel + 0.5) * scale_y(f)};
}

// Exact inverse of video_of_twips: vx = area.x + 21 at scale 2 gives 10.5 - 0.5 = 10 capture
// pixels, that is 150 twips.
PicturePoint2 CameraSwayCheck::twips_of_video(const CapturedFrame& f, double vx, double vy) {
  const QRectF area = area_of(f);
  return {kTwipsPerPixel * ((vx - area.x()) / scale_x(f) - 0.5),
          kTwipsPerPixel * ((vy - area.y()) / scale_y(f) - 0.5)};
}

CameraSwayCheck::CameraSwayCheck() = default;
CameraSwayCheck::~CameraSwayCheck() = default;

void CameraSwayCheck::clear() {
  sway_.reset();
  last_.reset();
  unavailable_ = "no set-up frame";
}

bool CameraSwayCheck::set_reference(const CapturedFrame& setup, const Calibration& calibration) {
  // Clearing first means a failure below leaves no earlier reference in use.
  clear();
  if (setup.frame.isNull() || setup.picture.isNull()) {
    unavailable_ = "the set-up frame is not at hand";
    return false;
  }
  QImage keep;
  cv::Mat grey = vision::grey_picture(buffer_of(setup.frame, keep));
  if (grey.empty()) {
    unavailable_ = "the set-up frame cannot be read";
    return false;
  }
  // The still parts: round the gate marks and every other buoy of the course where the
  // calibration puts it, and the far shore beyond the far gate.
  std::vector<cv::Point2d> anchors;
  // Starts at the bottom row and drops to the smallest y of the calibration points, the gate
  // highest in the picture.
  double far_gate_y = grey.rows;
  // Points are read from index 1 through kCalibrationPoints; index 0 is not read.
  for (int k = 1; k <= kCalibrationPoints; ++k) {
    const CalibrationPoint& p = calibration.points[static_cast<std::size_t>(k)];
    const PicturePoint2 v = video_of_twips(setup, p.screen_x, p.screen_y);
    anchors.push_back({v.x, v.y});
    far_gate_y = std::min(far_gate_y, v.y);
  }
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    if (b.kind == course::BuoyKind::Gate) continue;
    // Buoys the calibration cannot map are left without an anchor.
    if (const auto at = calibration.course_to_picture(b.x, b.y)) {
      const PicturePoint2 v = video_of_twips(setup, at->x, at->y);
      anchors.push_back({v.x, v.y});
    }
  }
  std::vector<cv::Rect> patches = vision::still_patches(grey, anchors, far_gate_y);
  const vision::SwayLimits limits;
  if (static_cast<int>(patches.size()) < limits.fewest_patches) {
    unavailable_ = "the set-up frame has too few still parts to measure the camera's sway on";
    return false;
  }
  // For example, a 720-wide area shown 640 wide with equal heights gives scale_x 1.125 and scale_y
  // 1, so aspect is about 0.889 and 1.125 is passed on.
  const double aspect = scale_y(setup) / scale_x(setup);  // a video pixel's width over height
  const PictureFrame frame = PictureFrame::of_picture(grey.cols, grey.rows, 1.0 / aspect);
  sway_ = std::make_unique<vision::CameraSway>(std::move(grey), std::move(patches), frame, limits);
  calibration_ = calibration;
  // Kept so that measure can refuse frames of another size.
  width_ = setup.frame.width();
  height_ = setup.frame.height();
  // An empty unavailable_ goes with a built sway_.
  unavailable_.clear();
  return true;
}

// Like clear, but keeps the given reason, which measure returns from now on.
void CameraSwayCheck::give_up(const std::string& why) {
  sway_.reset();
  last_.reset();
  unavailable_ = why;
}

SwayReading CameraSwayCheck::measure(const CapturedFrame& frame, std::optional<SwayBoat> boat) {
  SwayReading reading;
  if (!sway_) {
    reading.reason = unavailable_;
    return reading;
  }
  if (frame.frame.width() != width_ || frame.frame.height() != height_) {
    reading.reason = "the frame is not the size of the set-up frame";
    return reading;
  }
  cv::Rect keep_out;
  if (boat) {
    // ahead is the change in course y over one more metre, which gives the direction the boat
    // runs.
    const double y = guide_line_course_y(boat->towards_camera, boat->sign, boat->distance);
    const double ahead =
        guide_line_course_y(boat->towards_camera, boat->sign, boat->distance + 1) - y;
    // A course point behind the camera maps onto the picture too, with the mapping's
    // denominator of the other sign than the course's middle.
    const auto middle = course_to_screen(calibration_.coefficients, course::kReferenceLineX,
                                         boat->sign * course::kLength / 2);
    keep_out = vision::boat_zone(
        {y, ahead},
        [&](double cx, double cy) -> std::optional<cv::Point2d> {
          const auto plain = course_to_screen(calibration_.coefficients, cx, cy);
          // Only points on the same side as the course's middle are placed, so boat_zone never
          // receives a point mapped from behind the camera.
          if (!middle || !plain || (plain->denominator > 0) != (middle->denominator > 0))
            return std::nullopt;
          const auto at = calibration_.course_to_picture(cx, cy);
          if (!at) return std::nullopt;
          const PicturePoint2 v = video_of_twips(frame, at->x, at->y);
          return cv::Point2d(v.x, v.y);
        },
        {width_, height_});
  }
  QImage keep;
  const auto pixels = buffer_of(frame.frame, keep);
  vision::SwayEstimate e = sway_->estimate(pixels, last_, keep_out);
  // Where the stricter match near the boat leaves too few still parts (a far camera sees the
  // boat's zone over most of them), every part is held to the usual match instead.
  if (e.status == vision::SwayEstimate::Status::NotMeasurable && !keep_out.empty()) {
    e = sway_->estimate(pixels, last_, cv::Rect());
  }
  // e.error is in video pixels. It is turned into twips through scale_x alone: an error of 0.9 at
  // scale_x 1.125 gives 0.8 capture pixels, that is 12 twips.
  reading.shift = {e.shift.dx, e.shift.dy, e.shift.roll, e.error};
  reading.twips = to_twips(reading.shift, frame);
  reading.shift.error_twips = e.error / scale_x(frame) * kTwipsPerPixel;
  reading.reason = e.reason;
  switch (e.status) {
    case vision::SwayEstimate::Status::Measured:
      reading.status = SwayReading::Status::Measured;
      // Only a measured shift becomes the start of the next frame's estimate. TooLarge and
      // NotMeasurable frames leave last_ as it was.
      last_ = e.shift;
      break;
    case vision::SwayEstimate::Status::TooLarge:
      reading.status = SwayReading::Status::TooLarge;
      break;
    case vision::SwayEstimate::Status::NotMeasurable:
      reading.status = SwayReading::Status::NotMeasurable;
      break;
  }
  return reading;
}

CameraShift CameraSwayCheck::to_twips(const MeasuredShift& shift, const CapturedFrame& frame) {
  // Dividing by the scale gives capture pixels. For example, dx 3 at scale 1.5 gives 2, that is 30
  // twips. The roll is an angle and passes unchanged.
  return {shift.dx / scale_x(frame) * kTwipsPerPixel, shift.dy / scale_y(frame) * kTwipsPerPixel,
          shift.roll};
}

PictureFrame CameraSwayCheck::capture_frame(const CapturedFrame& frame) {
  // A capture picture with no size is taken as 800 by 600.
  const double w = frame.picture.width() > 0 ? frame.picture.width() : 800;
  const double h = frame.picture.height() > 0 ? frame.picture.height() : 600;
  PictureFrame f = PictureFrame::of_picture(w, h, 1.0);
  // Moves the centre back half a pixel and scales it to twips, the same convention as
  // twips_of_video.
  f.centre_x = kTwipsPerPixel * (f.centre_x - 0.5);
  f.centre_y = kTwipsPerPixel * (f.centre_y - 0.5);
  f.unit_x *= kTwipsPerPixel;
  f.unit_y *= kTwipsPerPixel;
  return f;
}

std::string camera_shift_text(const MeasuredShift& shift) {
  auto part = [](double v, const char* plus, const char* minus) {
    // Rounding comes before the direction is chosen, so -0.04 reads "0.0 px right", never "0.0 px
    // left".
    const double shown = std::round(std::fabs(v) * 10) / 10;
    return decimals(shown, 1) + " px " + (v < 0 && shown > 0 ? minus : plus);
  };
  std::string text =
      "Camera shift: " + part(shift.dx, "right", "left") + ", " + part(shift.dy, "down", "up");
  const double degrees = shift.roll * 180 / kPi;
  // The roll is shown only when it rounds to at least 0.01 degree; a positive roll reads
  // clockwise.
  if (std::round(std::fabs(degrees) * 100) > 0) {
    text += ", roll " + decimals(std::fabs(degrees), 2) + " degrees " +
            (degrees < 0 ? "anticlockwise" : "clockwise");
  }
  return text;
}

}  // namespace pathvane

#include "app/line_suggester.h"

#include <QImage>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "app/camera_sway_check.h"
#include "vision/grey_picture.h"
#include "vision/pylon_tracker.h"

namespace pathvane {
namespace {

vision::PylonTrackerOptions tracker_options() {
  vision::PylonTrackerOptions o;
  o.half_width = 8;
  o.half_height = 20;
  // From one buoy's frames to the next the boat grows or shrinks by up to a quarter; the
  // look of the frames placed by hand must still reach the next buoy's.
  o.largest_scale_change = 0.3;
  // A weaker match is still worked out, to be shown as weak; only kStrongConfidence and
  // above is suggested.
  o.least_confidence = 0.3;
  return o;
}

// How far across the boat's pylon may stand from where it was predicted: the prediction's
// own error and the boat's sideways drift each frame since the last placement (metres).
constexpr double kSidewaysAllowance = 0.08;
constexpr double kSidewaysPerFrame = 0.006;

}  // namespace

LineSuggester::LineSuggester(QObject* parent)
    : QObject(parent),
      tracker_(std::make_shared<vision::PylonTracker>(tracker_options())),
      worker_(new QObject) {
  qRegisterMetaType<pathvane::LineSuggestion>();
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

LineSuggester::~LineSuggester() {
  thread_.quit();
  thread_.wait();
}

void LineSuggester::reset() {
  tracker_ = std::make_shared<vision::PylonTracker>(tracker_options());
  placed_.clear();
  last_ = {};
}

void LineSuggester::confirm(const CapturedFrame& capture, long long frame, double line_x,
                            double guide_y, const Calibration& calibration) {
  forget_placement(frame);
  int generation = 0;
  if (last_.frame == frame && last_.kind == LineSuggestion::Kind::Found &&
      std::abs(last_.line_x - line_x) < 1e-6) {
    generation = last_.generation + 1;  // the suggestion confirmed as it stood
  } else if (last_.frame == frame && last_.kind != LineSuggestion::Kind::Found &&
             !placed_.empty() && placed_.back().screen_x == line_x) {
    return;  // left where it stood on the frame before
  }
  placed_.push_back({static_cast<int>(frame), line_x, guide_y});
  QImage keep;
  const cv::Mat grey = vision::grey_picture(CameraSwayCheck::buffer_of(capture.frame, keep));
  const auto here = predict_pylon(calibration, {placed_.back()}, static_cast<int>(frame));
  if (grey.empty() || !here) return;
  const PicturePoint2 v = CameraSwayCheck::video_of_twips(capture, line_x, guide_y);
  // The tracker read by a request on the worker is never changed: a new one takes the
  // confirmed look.
  auto next = std::make_shared<vision::PylonTracker>(*tracker_);
  next->confirm(grey, {v.x, v.y}, here->twips_per_metre, generation);
  tracker_ = std::move(next);
}

void LineSuggester::forget_placement(long long frame) {
  while (!placed_.empty() && placed_.back().frame >= frame) placed_.pop_back();
}

bool LineSuggester::can_suggest() const {
  return tracker_->has_template() && !placed_.empty();
}

int LineSuggester::request(const CapturedFrame& capture, long long frame, double guide_y,
                           const Calibration& calibration) {
  const int number = ++requests_;
  std::shared_ptr<const vision::PylonTracker> tracker = tracker_;
  const std::vector<PlacedLine> placed = placed_;
  // This object outlives every job: its destructor waits for the worker's thread.
  QMetaObject::invokeMethod(
      worker_,
      [this, number, tracker, placed, capture, frame, guide_y, calibration] {
        LineSuggestion s;
        s.frame = frame;
        s.request = number;
        const auto predicted = predict_pylon(calibration, placed, static_cast<int>(frame));
        QImage keep;
        const cv::Mat grey = vision::grey_picture(CameraSwayCheck::buffer_of(capture.frame, keep));
        if (predicted && !grey.empty() && tracker->has_template()) {
          // The pylon is looked for where the boat should be, at the guide line's height.
          const PicturePoint2 v =
              CameraSwayCheck::video_of_twips(capture, predicted->screen_x, guide_y);
          const int since =
              placed.empty() ? 1 : std::max(1, static_cast<int>(frame) - placed.back().frame);
          const double metres = kSidewaysAllowance + kSidewaysPerFrame * since;
          const PicturePoint2 side = CameraSwayCheck::video_of_twips(
              capture, predicted->screen_x + metres * predicted->twips_per_metre, guide_y);
          const double across = std::max(3.0, std::abs(side.x - v.x));
          const vision::PylonSuggestion found =
              tracker->suggest(grey, {v.x, v.y}, predicted->twips_per_metre, across);
          if (found.found()) {
            const PicturePoint2 t =
                CameraSwayCheck::twips_of_video(capture, found.point.x, found.point.y);
            s.line_x = t.x;
            s.confidence = found.confidence;
            s.generation = found.generation;
            s.kind = found.confidence >= kStrongConfidence ? LineSuggestion::Kind::Found
                                                           : LineSuggestion::Kind::Weak;
          }
        }
        QMetaObject::invokeMethod(
            this,
            [this, s] {
              last_ = s;
              emit suggested(s);
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return number;
}

}  // namespace pathvane

#pragma once
// The camera's sway on each measured frame: the set-up frame, as decoded, is the
// reference; the still parts round the gate buoys and the far shore are registered on
// every measured frame, and the shift found says how far the picture moved since the
// set-up. The shift comes in video pixels and is handed on in the capture's twips, so that
// the measurement screen maps its line, and draws its marks, through the calibration moved
// by it.
#include <memory>
#include <optional>
#include <string>

#include "core/picture_correction.h"
#include "core/run_state.h"
#include "platform/captured_frame.h"
#include "vision/grey_picture.h"

namespace pathvane {

namespace vision {
class CameraSway;
}

struct SwayReading {
  enum class Status { Measured, NotMeasurable, TooLarge };
  Status status = Status::NotMeasurable;
  MeasuredShift shift;  // video pixels
  CameraShift twips;    // the same on the capture, twips
  std::string reason;   // why not measured, for the operator
  bool measured() const { return status == Status::Measured; }
};

// Where the plan expects the boat on a measured frame: its distance from the entrance gate
// and the way the pass runs, as the measuring cycle places its guide line.
struct SwayBoat {
  double distance = 0;  // metres
  bool towards_camera = true;
  double sign = -1;  // the set-up's course y sign
};

class CameraSwayCheck {
 public:
  CameraSwayCheck();
  ~CameraSwayCheck();
  CameraSwayCheck(const CameraSwayCheck&) = delete;
  CameraSwayCheck& operator=(const CameraSwayCheck&) = delete;

  // Takes the set-up frame as the reference, its still parts found round the gate marks of
  // the calibration. False, with why in unavailable(), when it has too few still parts to
  // measure a sway on (or no decoded frame): the frames are then read as they are.
  bool set_reference(const CapturedFrame& setup, const Calibration& calibration);
  void clear();
  bool ready() const { return sway_ != nullptr; }
  const std::string& unavailable() const { return unavailable_; }

  // The shift of a measured frame (captured like the set-up frame) against the reference.
  // Each frame starts from the shift of the one measured before. The still parts the boat,
  // its skier or their spray may cover on the frame are left out, by where the plan puts
  // the boat.
  SwayReading measure(const CapturedFrame& frame, std::optional<SwayBoat> boat = {});
  // Whether a shift has been measured since the reference was taken.
  bool measured_once() const { return last_.has_value(); }
  // The set-up frame's still parts proved not to be still (none matched on the first
  // frame measured): no sway is measured from here on, for the reason given.
  void give_up(const std::string& why);

  // The capture's twips of a shift in video pixels, for a capture cut like frame.
  static CameraShift to_twips(const MeasuredShift& shift, const CapturedFrame& frame);
  // The picture frame of the capture the measurement screen shows, twips.
  static PictureFrame capture_frame(const CapturedFrame& frame);
  // A point of the capture (twips) on the decoded frame (video pixels, pixel i covering
  // [i, i + 1)), and back.
  static PicturePoint2 video_of_twips(const CapturedFrame& frame, double tx, double ty);
  static PicturePoint2 twips_of_video(const CapturedFrame& frame, double vx, double vy);
  // A decoded frame as the vision layer reads it; converted into keep when its layout is
  // not one the vision layer reads as it stands.
  static vision::PixelBuffer buffer_of(const QImage& image, QImage& keep);

 private:
  std::unique_ptr<vision::CameraSway> sway_;
  std::optional<CameraShift> last_;
  Calibration calibration_;
  std::string unavailable_;
  int width_ = 0, height_ = 0;
};

// "Camera shift: 1.4 px right, 0.7 px down", with ", roll 0.05 degrees clockwise" when the
// roll shows at two decimals of a degree.
std::string camera_shift_text(const MeasuredShift& shift);

}  // namespace pathvane

#pragma once
// The measuring cycle behind "Proceed to Measure": it drives a measurement of the pass
// (core/measurement_run: the plan, the samples, Back, skip, abandon and finish) from the
// player's landings and the measurement screen, and shows what the measurement asks for.
// Nothing waits: the cycle asks the video to land on a frame and goes back to the event
// loop; the landing's end, the operator's Record Deviation, Back, or closing the
// measurement window bring the next step. Only a finished measurement changes the results
// of the run state and writes its files; an abandoned one leaves the previous results as
// they were.
//
// The camera's sway: with the set-up frame handed in, each frame shown is registered on it
// by its still parts, and the line is read (and the course drawn) through the calibration
// moved by the shift found; each sample keeps its shift. A frame whose shift cannot be
// measured, or is too large to correct, stops the cycle on it as a frame that cannot be
// shown does: Retry shows it again, Ignore goes on without a sample, Abort abandons.
//
// Suggestions: once the operator has recorded a frame, each frame shown is searched for
// the pylon off the interface thread while it is shown, and the measurement line moved
// onto it when the match is strong and the operator has not moved the line meanwhile. A
// weak match, or none, leaves the line where it stands and says so. Each Record teaches
// the look of the pylon as the operator placed the line.
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/camera_sway_check.h"
#include "app/line_suggester.h"
#include "core/measurement_run.h"
#include "core/pass_record.h"
#include "core/run_state.h"
#include "core/sequence_logic.h"
#include "platform/captured_frame.h"

class QWidget;

namespace pathvane {

class MeasureScreen;

// What the cycle needs of the video screen.
class CycleVideo {
 public:
  virtual ~CycleVideo() = default;
  // How a landing ended: nothing when the frame is shown, or why it could not be (the
  // video is damaged or cut short there, or nothing is open); the player then still shows
  // the frame it showed before.
  using Landed = std::function<void(long long frame, std::optional<std::string> failure)>;
  // Asks the player to land on the frame and returns at once; landed is called once, when
  // the landing ends, which may be before this returns. A request replaces one still under
  // way, whose end is then not told.
  virtual void request_position(long long frame, Landed landed) = 0;
  // The frame the player really shows, or nothing when no video is open.
  virtual std::optional<long long> frame_on_screen() = 0;
  // The last frame of the open video, or nothing when that is not known.
  virtual std::optional<long long> last_frame() { return std::nullopt; }
  // Captures the shown frame; nothing when that failed (the operator has been told).
  virtual std::optional<CapturedFrame> capture() = 0;
  // A hint: the frame the cycle will position on next, which may be made ready meanwhile.
  virtual void prepare(long long /*frame*/) {}
  virtual QWidget& screen() = 0;
};

class MeasuringCycle : public QObject, private MeasurementRunView {
  Q_OBJECT
 public:
  MeasuringCycle(RunState& state, MeasureScreen& measure, CycleVideo& video);
  ~MeasuringCycle() override;

  // Starts a measurement: false, after telling the operator why, when the set-up or the
  // plan does not allow one, or when a measurement is already running.
  bool start();
  // Goes on with a measurement of the plan in the run state that already holds samples
  // (in the order recorded) and skipped frames: false, after telling the operator why,
  // where start() would refuse, or when they are not the first steps of the plan.
  bool resume(const std::vector<Sample>& samples, const std::vector<long long>& skipped_frames);
  bool running() const { return run_.running(); }

  // The set-up frame as captured (with its decoded frame): the reference of the camera's
  // sway in the measurements that follow.
  void set_setup_frame(const CapturedFrame& setup) { setup_frame_ = setup; }
  // Whether the sway is measured and corrected (on by default); off reads every frame as
  // if the camera stood as at the set-up frame.
  void set_sway_correction(bool on) { sway_correction_ = on; }
  // The shift of the frame on show; nothing when the sway is not measured.
  const std::optional<MeasuredShift>& camera_shift() const { return shift_; }

  // The measurement so far: the samples recorded, the frames skipped, and the picture of
  // the frame on show.
  const std::vector<Sample>& samples() const { return run_.samples(); }
  const std::vector<long long>& skipped_frames() const { return run_.skipped_frames(); }
  const CapturedFrame& current_capture() const { return capture_; }

 signals:
  // A sample was recorded (and is the last of samples()); the next frame is not yet shown.
  void sample_recorded(const pathvane::Sample& sample);
  // Back took the sample away (it was the last of samples()); its frame is not yet shown
  // again.
  void sample_removed(const pathvane::Sample& sample);
  // The measurement ended: completed, or abandoned by the operator.
  void finished(bool completed);

 private:
  // What the measurement asks of the screens and the video.
  void begin_measurement(double line_x) override;
  void land_on(long long frame) override;
  void prepare(long long frame) override;
  FrameLook examine(const RunStep& step) override;
  void present(const RunStep& step, bool back_allowed) override;
  void hold() override;
  void sample_taken(const Sample& sample) override;
  void sample_taken_back(const Sample& sample) override;
  void leave_measurement() override;
  void measurement_ended(bool completed) override;
  void tell(const std::string& text, bool warning) override;
  RunAnswer ask(const std::string& text, bool ignore_offered) override;

  // The sway of the frame on show, measured against the set-up frame.
  FrameLook check_sway(const RunStep& step);
  void ask_suggestion(const RunStep& step, double guide_y);
  void on_suggested(const LineSuggestion& suggestion);
  void on_recorded();
  void on_back();
  void on_abandoned();

  RunState& state_;
  QPointer<MeasureScreen> measure_;
  CycleVideo& video_;
  MeasurementRun run_;

  CapturedFrame capture_;  // the frame on show
  CapturedFrame setup_frame_;
  bool sway_correction_ = true;
  CameraSwayCheck sway_;
  std::optional<MeasuredShift> shift_;  // of the frame on show
  LineSuggester suggester_;
  int suggestion_asked_ = 0;    // the request of the frame on show; 0 for none
  double line_when_shown_ = 0;  // the line's x when the frame was shown
};

}  // namespace pathvane

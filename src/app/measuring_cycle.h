#pragma once
// The measuring cycle behind "Proceed to Measure": checks the set-up and the plan, then
// shows each planned frame on the measurement screen in turn and keeps what the operator
// records. It steps on events: a frame is shown and the cycle returns to the event loop;
// the operator's Record Deviation brings the next frame, closing the measurement window
// may abandon the measurement. Only a finished measurement changes the results of the
// run state and writes its files; an abandoned one leaves the previous results as they
// were.
//
// A frame that cannot be shown stops the cycle on it: the operator is asked whether to
// try it again (Retry), to go on without a sample for it (Ignore), or to abandon the
// measurement (Abort, as closing the measurement screen does).
//
// Back on the measurement screen takes back the last sample recorded and shows its frame
// again, to be measured anew: the sample leaves the samples and the results, and the
// counter shows its number again; the measurement line stays where the operator left it.
// Frames skipped after that sample are offered again when the cycle comes to them, so
// that the recorded and the skipped frames stay the first steps of the plan. Several
// Backs in a row go back sample by sample down to the first sample of the measurement.
//
// "deviation.txt" follows the record path as it goes: from the start, and after every
// Record and every Back, it lists exactly the samples recorded so far, in the lines of the
// finished listing. An abandoned measurement puts back the file as it was before the
// measurement started (or removes it when there was none), so the previous results stay.
// A listing that cannot be written is told once per measurement and never stops it.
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
//
// A measurement that was stopped (the program ended, the machine went down) goes on with
// resume(): given the samples recorded and the frames skipped so far, it makes the same
// checks as start(), takes them as recorded and shows the next planned frame.
#include <QObject>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "app/camera_sway_check.h"
#include "app/line_suggester.h"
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
  // Puts the player on the frame and returns once it is shown there: nothing then, or,
  // when the frame could not be shown (the video is damaged or cut short there, or
  // nothing is open), why not. The player then still shows the frame it showed before.
  virtual std::optional<std::string> position_on(long long frame) = 0;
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

class MeasuringCycle : public QObject {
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
  bool running() const { return running_; }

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
  const std::vector<Sample>& samples() const { return samples_; }
  const std::vector<long long>& skipped_frames() const { return skipped_; }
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
  // One frame to measure.
  struct Step {
    int sample = 0;  // sample number k (record path); 0 in full path
    long long frame = 0;
    double distance = 0;  // metres from the start gate
    MappedPoint guide;    // where the guide line meets the reference line, twips
  };

  bool begin(const std::vector<Sample>& done, const std::vector<long long>& skipped);
  bool plan_steps();
  // Shows the first step from index on that can be shown, asking the operator about each
  // that cannot; finishes the measurement when none is left or the operator abandons it.
  void present_from(std::size_t index);
  void present(std::size_t index);
  enum class Landing { Shown, Skipped, Abandoned };
  Landing land_on(long long frame);
  // The sway of the frame on show: true when measured (or not measured at all), false when
  // the operator was asked and the cycle has gone on as answered.
  bool check_sway(std::size_t index);
  void ask_suggestion(const Step& step, double guide_y);
  void on_suggested(const LineSuggestion& suggestion);
  void on_recorded();
  void on_back();
  // Files samples_ again, in order, into a copy of the results the measurement began with.
  void refile_samples();
  // The listing of the record path: written as it goes, put back on abandon.
  void keep_previous_listing();
  void write_listing();
  // Writes the listing if a Record or Back changed it since: once the next frame is on the
  // screen, so that the operator never waits for the disk, or before asking the operator
  // anything.
  void write_pending_listing();
  void restore_previous_listing();
  void on_abandoned();
  void finish(bool completed);
  void store_results();

  RunState& state_;
  QPointer<MeasureScreen> measure_;
  CycleVideo& video_;

  bool running_ = false;
  bool awaiting_operator_ = false;
  bool full_path_ = false;
  bool towards_ = true;
  double sign_ = -1;
  std::vector<Step> steps_;
  std::vector<int> measured_frames_;  // full path: the frames with a sample
  std::vector<long long> skipped_;    // frames that could not be shown
  std::size_t current_ = 0;
  // The measurement's own results; the run state takes them only when it finishes.
  MeasurementResults results_;
  MeasurementResults initial_results_;  // what results_ began as
  // "deviation.txt" as it was before the measurement: its text, or nothing when absent.
  std::optional<std::string> previous_listing_;
  bool previous_unreadable_ = false;  // there, but not readable: left alone on abandon
  bool listing_failed_ = false;  // the operator was told that the listing failed
  bool listing_pending_ = false;  // a Record or Back changed the listing since it was written
  std::vector<Sample> samples_;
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

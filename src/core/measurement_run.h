#pragma once
// One measurement of a pass, as plain logic: the frames to measure, the samples recorded,
// the frames skipped, Back, abandon and finish. It is driven by events (the video shows a
// frame or cannot, the operator records, steps back or abandons) and tells a view what to
// do and show; it never waits for anything. Only a finished measurement changes the
// results of the run state and writes its files; an abandoned one leaves the previous
// results as they were.
//
// A frame that cannot be shown stops the run on it: the operator is asked whether to try
// it again (Retry), to go on without a sample for it (Ignore), or to abandon the
// measurement (Abort). A frame whose camera move cannot be measured is asked about in the
// same way; a frame that cannot be captured may be captured again or the measurement
// abandoned.
//
// Back takes back the last sample recorded and shows its frame again: the sample leaves
// the samples and the results. Frames skipped after that sample are offered again when
// the run comes to them, so that the recorded and the skipped frames stay the first steps
// of the plan.
//
// "deviation.txt" follows the record path as it goes: from the start, and after every
// Record and every Back, it lists exactly the samples recorded so far (written once the
// next frame is on show, or before the operator is asked anything). An abandoned
// measurement puts back the file as it was before (or removes it when there was none). A
// listing that cannot be written is told once per measurement and never stops it.
//
// A measurement that was stopped goes on with resume(): given the samples recorded and
// the frames skipped so far, it makes the same checks as start(), takes them as recorded
// and shows the next planned frame.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/projective.h"
#include "core/run_state.h"
#include "core/sequence_logic.h"

namespace pathvane {

// One frame to measure.
struct RunStep {
  int sample = 0;  // sample number k (record path); 0 in full path
  long long frame = 0;
  double distance = 0;  // metres from the start gate
  MappedPoint guide;    // where the guide line meets the reference line, twips
};

// What the view found on a frame once the video shows it.
struct FrameLook {
  enum class Kind { Ready, NotCaptured, CameraNotMeasured };
  Kind kind = Kind::Ready;
  std::string reason;  // CameraNotMeasured: why
};

// What the operator answers to a frame that cannot be measured.
enum class RunAnswer { Retry, Ignore, Abort };

// Where the line stood when the operator recorded.
struct LineRecord {
  double line_x = 0, guide_y = 0;     // twips
  double course_x = 0, course_y = 0;  // metres
  std::optional<MeasuredShift> camera_shift;
};

// What a measurement asks of whoever shows it.
class MeasurementRunView {
 public:
  virtual ~MeasurementRunView() = default;
  // The checks passed and the measurement begins; the measurement line starts at line_x.
  virtual void begin_measurement(double line_x) = 0;
  // Put the video on the frame and answer with frame_shown or frame_not_shown, now or
  // later.
  virtual void land_on(long long frame) = 0;
  // A hint: the frame the run will land on next.
  virtual void prepare(long long frame) = 0;
  // The video shows the step's frame: capture it and look at it.
  virtual FrameLook examine(const RunStep& step) = 0;
  // The step's frame is ready: show it; the operator works it from now on.
  virtual void present(const RunStep& step, bool back_allowed) = 0;
  // The operator no longer works a frame (a landing is under way, or the run ended).
  virtual void hold() = 0;
  virtual void sample_taken(const Sample& sample) = 0;
  virtual void sample_taken_back(const Sample& sample) = 0;
  // The measurement ends: the screens go back, before any closing message.
  virtual void leave_measurement() = 0;
  // After the closing messages: completed, or abandoned.
  virtual void measurement_ended(bool completed) = 0;
  virtual void tell(const std::string& text, bool warning) = 0;
  // A question with Retry and Abort, and Ignore when ignore_offered.
  virtual RunAnswer ask(const std::string& text, bool ignore_offered) = 0;
};

class MeasurementRun {
 public:
  MeasurementRun(RunState& state, MeasurementRunView& view);

  // Starts a measurement: false, after telling the operator why, when the set-up or the
  // plan does not allow one, or when a measurement is already running. last_frame is the
  // open video's last frame, when known.
  bool start(std::optional<long long> last_frame);
  // Goes on with a measurement of the plan in the run state that already holds samples
  // (in the order recorded) and skipped frames.
  bool resume(const std::vector<Sample>& samples, const std::vector<long long>& skipped_frames,
              std::optional<long long> last_frame);

  // Events.
  void frame_shown(long long frame);
  void frame_not_shown(long long frame, const std::string& reason);
  // The operator recorded the frame on show; false when no frame waits for a record.
  bool record(const LineRecord& line);
  // The operator asked to go back to the last sample; false when that is not possible now.
  bool back();
  void abandon();

  bool running() const { return running_; }
  bool awaiting_operator() const { return awaiting_; }
  bool full_path() const { return full_path_; }
  // The step on show (or last shown); nothing before the first.
  const RunStep* current_step() const;
  const std::vector<Sample>& samples() const { return samples_; }
  const std::vector<long long>& skipped_frames() const { return skipped_; }

 private:
  bool begin(const std::vector<Sample>& done, const std::vector<long long>& skipped,
             std::optional<long long> last_frame);
  bool plan_steps();
  bool place_lines(std::optional<long long> last_frame, double& start_line_x);
  void land(std::size_t index);
  void present(std::size_t index);
  void after_capture_failed(std::size_t index);
  void after_camera_not_measured(std::size_t index, const std::string& reason);
  void follow(RunAnswer answer, std::size_t index);
  void refile_samples();
  void keep_previous_listing();
  void write_listing();
  void write_pending_listing();
  void restore_previous_listing();
  void finish(bool completed);
  void store_results();

  RunState& state_;
  MeasurementRunView& view_;

  bool running_ = false;
  bool awaiting_ = false;
  bool full_path_ = false;
  bool towards_ = true;
  double sign_ = -1;
  std::vector<RunStep> steps_;
  std::vector<int> measured_frames_;  // full path: the frames with a sample
  std::vector<long long> skipped_;
  std::size_t current_ = 0;
  bool shown_any_ = false;
  std::optional<std::size_t> landing_;  // the step whose frame the video is asked for
  bool recapture_ = false;              // the landing is for a capture that failed
  MeasurementResults results_;
  MeasurementResults initial_results_;
  std::optional<std::string> previous_listing_;
  bool previous_unreadable_ = false;
  bool listing_failed_ = false;
  bool listing_pending_ = false;
  std::vector<Sample> samples_;
};

}  // namespace pathvane

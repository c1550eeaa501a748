#include "app/measuring_cycle.h"

#include <QWidget>

#include "core/sequence_logic.h"
#include "platform/operator_dialogs.h"
#include "screens/measure_screen.h"

namespace pathvane {
namespace {

QString qtext(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

MeasuringCycle::MeasuringCycle(RunState& state, MeasureScreen& measure, CycleVideo& video)
    : state_(state), measure_(&measure), video_(video), run_(state, *this) {
  connect(&measure, &MeasureScreen::recorded, this, &MeasuringCycle::on_recorded);
  connect(&measure, &MeasureScreen::back_requested, this, &MeasuringCycle::on_back);
  connect(&measure, &MeasureScreen::abandon_requested, this, &MeasuringCycle::on_abandoned);
  connect(&suggester_, &LineSuggester::suggested, this, &MeasuringCycle::on_suggested);
}

MeasuringCycle::~MeasuringCycle() {
  if (measure_) measure_->set_waiting(false);
}

bool MeasuringCycle::start() {
  if (!measure_) return false;
  return run_.start(video_.last_frame());
}

bool MeasuringCycle::resume(const std::vector<Sample>& samples,
                            const std::vector<long long>& skipped_frames) {
  if (!measure_) return false;
  return run_.resume(samples, skipped_frames, video_.last_frame());
}

void MeasuringCycle::begin_measurement(double line_x) {
  capture_ = CapturedFrame{};
  shift_.reset();
  // The sway is measured against the set-up frame of this video.
  sway_.clear();
  if (sway_correction_ && state_.frames.setup &&
      setup_frame_.frame_number == *state_.frames.setup) {
    sway_.set_reference(setup_frame_, state_.calibration);
  }
  suggester_.reset();
  suggestion_asked_ = 0;
  // The measurement line starts at the start gate, or where the last sample left it; the
  // operator moves it from there. Closing the measurement screen from now on asks whether
  // to abandon the measurement.
  if (measure_) measure_->begin_measurement(line_x);
}

void MeasuringCycle::land_on(long long frame) {
  // The landing may end after this cycle is gone.
  QPointer<MeasuringCycle> self(this);
  video_.request_position(frame, [self](long long landed, std::optional<std::string> failure) {
    if (!self) return;
    if (failure) {
      self->run_.frame_not_shown(landed, *failure);
    } else {
      self->run_.frame_shown(landed);
    }
  });
}

void MeasuringCycle::prepare(long long frame) {
  video_.prepare(frame);
}

FrameLook MeasuringCycle::examine(const RunStep& step) {
  std::optional<CapturedFrame> captured = video_.capture();
  if (!captured) return {FrameLook::Kind::NotCaptured, {}};
  capture_ = std::move(*captured);
  return check_sway(step);
}

FrameLook MeasuringCycle::check_sway(const RunStep& step) {
  shift_.reset();
  if (!sway_.ready()) return {};
  // The boat's planned place keeps the still parts it and its spray may cross out of the
  // registration unless they look as on the set-up frame.
  const SwayBoat boat{step.distance, state_.details.towards_camera,
                      state_.calibration.course_y_sign()};
  const SwayReading reading = sway_.measure(capture_, boat);
  if (reading.measured()) {
    shift_ = reading.shift;
    return {};
  }
  // Still parts of the set-up frame that match on no frame at all (water round the buoys,
  // a picture without a shore) measure nothing: the frames are read as they stand, and the
  // screen says so. Once a shift was measured, a frame without one stops the cycle.
  if (reading.status == SwayReading::Status::NotMeasurable && !sway_.measured_once()) {
    sway_.give_up("the set-up frame's still parts were not found on frame " +
                  std::to_string(step.frame));
    return {};
  }
  return {FrameLook::Kind::CameraNotMeasured, reading.reason};
}

// Shows the step, on which the video stands, on the measurement screen; the operator
// works it from now on.
void MeasuringCycle::present(const RunStep& step, bool back_allowed) {
  if (!measure_) return;
  SampleDisplay shown;
  shown.frame = capture_;
  if (!run_.full_path()) shown.sample = QString::number(step.sample);
  const auto on_screen = video_.frame_on_screen();
  shown.frame_number = QString::number(on_screen ? *on_screen : step.frame);
  shown.distance = qtext(distance_text(step.distance));
  // The guide line stands where the moved camera shows the boat's place.
  PicturePoint2 guide{step.guide.x, step.guide.y};
  if (shift_) {
    const PictureCorrection correction{CameraSwayCheck::capture_frame(capture_), {},
                                       CameraSwayCheck::to_twips(*shift_, capture_)};
    if (const auto seen = correction.to_seen(guide)) guide = *seen;
    shown.correction = correction;
    shown.correction_text = qtext(camera_shift_text(*shift_));
  } else if (!sway_.unavailable().empty() && sway_correction_) {
    shown.correction_text = qtext("Camera shift: not measured (" + sway_.unavailable() + ")");
  }
  shown.guide_x = guide.x;
  shown.guide_y = guide.y;
  measure_->present_sample(shown);
  ask_suggestion(step, guide.y);
  QWidget& video_screen = video_.screen();
  if (video_screen.isVisible()) video_screen.hide();
  measure_->allow_back(back_allowed);
  measure_->announce_sample_ready();
}

void MeasuringCycle::hold() {
  if (measure_) measure_->allow_back(false);
}

void MeasuringCycle::sample_taken(const Sample& sample) {
  // Record confirms the line as it stands: the pylon's look there is learnt.
  suggestion_asked_ = 0;
  suggester_.confirm(capture_, sample.frame, sample.line_x, sample.guide_y, state_.calibration);
  emit sample_recorded(sample);
}

void MeasuringCycle::sample_taken_back(const Sample& sample) {
  suggester_.forget_placement(sample.frame);
  emit sample_removed(sample);
}

void MeasuringCycle::leave_measurement() {
  // Back to the video screen, shown before the measurement screen goes so that the
  // program never stands without a window (which would end it).
  video_.screen().show();
  if (measure_) measure_->end_measurement();
}

void MeasuringCycle::measurement_ended(bool completed) {
  emit finished(completed);
}

void MeasuringCycle::tell(const std::string& text, bool warning) {
  show_message(text, warning ? DialogIcon::Exclamation : DialogIcon::None);
}

RunAnswer MeasuringCycle::ask(const std::string& text, bool ignore_offered) {
  if (!ignore_offered) {
    return ask_retry_abort(text, DialogIcon::Exclamation) == DialogAnswer::Retry
               ? RunAnswer::Retry
               : RunAnswer::Abort;
  }
  switch (ask_abort_retry_ignore(text, DialogIcon::Exclamation)) {
    case DialogAnswer::Abort:
      return RunAnswer::Abort;
    case DialogAnswer::Ignore:
      return RunAnswer::Ignore;
    default:
      return RunAnswer::Retry;
  }
}

void MeasuringCycle::ask_suggestion(const RunStep& step, double guide_y) {
  suggestion_asked_ = 0;
  line_when_shown_ = measure_->measure_line_x();
  if (!measure_->suggestions_wanted() || !suggester_.can_suggest()) {
    measure_->set_suggestion_text({});
    return;
  }
  measure_->set_suggestion_text("Looking for the boat...");
  suggestion_asked_ =
      suggester_.request(capture_, step.frame, guide_y, state_.calibration);
}

void MeasuringCycle::on_suggested(const LineSuggestion& s) {
  // Only the answer for the frame on show counts, and only while the operator works it.
  const RunStep* step = run_.current_step();
  if (!run_.running() || !run_.awaiting_operator() || !measure_ || !step ||
      s.request != suggestion_asked_ || s.frame != step->frame) {
    return;
  }
  suggestion_asked_ = 0;
  if (!measure_->suggestions_wanted()) {
    measure_->set_suggestion_text({});
    return;
  }
  const QString confidence = QString::number(s.confidence, 'f', 2);
  switch (s.kind) {
    case LineSuggestion::Kind::NotFound:
      measure_->set_suggestion_text("No suggestion: the boat was not found");
      return;
    case LineSuggestion::Kind::Weak:
      measure_->set_suggestion_text("Weak suggestion (confidence " + confidence +
                                    "): check the line");
      return;
    case LineSuggestion::Kind::Found:
      break;
  }
  if (measure_->measure_line_x() != line_when_shown_) {
    // The operator's own move is never undone.
    measure_->set_suggestion_text("Suggested (confidence " + confidence +
                                  "), not applied: the line was moved");
    return;
  }
  measure_->place_measure_line(s.line_x);
  measure_->set_suggestion_text("Suggested (confidence " + confidence + ")");
}

void MeasuringCycle::on_recorded() {
  if (!run_.running() || !run_.awaiting_operator() || !measure_) return;
  const std::optional<LineReading>& reading = measure_->reading();
  if (!reading) return;  // the screen refused the record and said why
  run_.record({reading->line_x, reading->guide_y, reading->course_x, reading->course_y, shift_});
}

void MeasuringCycle::on_back() {
  if (measure_) run_.back();
}

void MeasuringCycle::on_abandoned() {
  run_.abandon();
}

}  // namespace pathvane

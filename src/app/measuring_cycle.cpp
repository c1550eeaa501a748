#include "app/measuring_cycle.h"

#include <QWidget>
#include <cmath>
#include <filesystem>

#include "core/clock.h"
#include "core/course_geometry.h"
#include "core/number_text.h"
#include "core/text_file.h"
#include "platform/operator_dialogs.h"
#include "screens/measure_line.h"
#include "screens/measure_screen.h"

namespace pathvane {
namespace {

QString qtext(const std::string& s) {
  return QString::fromStdString(s);
}

// The frames that were skipped, as a sentence for the operator ("" when none).
std::string skipped_note(const std::vector<long long>& skipped) {
  if (skipped.empty()) return "";
  std::string frames;
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    if (i > 0) frames += ", ";
    frames += std::to_string(skipped[i]);
  }
  return skipped.size() == 1 ? "Frame " + frames + " could not be shown and has no sample."
                             : std::to_string(skipped.size()) +
                                   " frames could not be shown and have no sample: " + frames + ".";
}

}  // namespace

MeasuringCycle::MeasuringCycle(RunState& state, MeasureScreen& measure, CycleVideo& video)
    : state_(state), measure_(&measure), video_(video) {
  connect(&measure, &MeasureScreen::recorded, this, &MeasuringCycle::on_recorded);
  connect(&measure, &MeasureScreen::back_requested, this, &MeasuringCycle::on_back);
  connect(&measure, &MeasureScreen::abandon_requested, this, &MeasuringCycle::on_abandoned);
  connect(&suggester_, &LineSuggester::suggested, this, &MeasuringCycle::on_suggested);
}

MeasuringCycle::~MeasuringCycle() {
  if (measure_) measure_->set_waiting(false);
}

bool MeasuringCycle::start() {
  return begin({}, {});
}

bool MeasuringCycle::resume(const std::vector<Sample>& samples,
                            const std::vector<long long>& skipped_frames) {
  return begin(samples, skipped_frames);
}

bool MeasuringCycle::begin(const std::vector<Sample>& done, const std::vector<long long>& skipped) {
  if (running_) return false;  // one measurement at a time
  if (!state_.calibration.complete) {
    show_message(
        "The setup must be OK to proceed.  Return to the setup screen and create a valid setup");
    return false;
  }
  towards_ = state_.details.towards_camera;
  full_path_ = state_.details.all_frames;
  sign_ = state_.calibration.course_y_sign();
  if (!plan_steps()) return false;

  // Every frame to measure must be a frame of the open video.
  if (const std::optional<long long> last = video_.last_frame()) {
    for (const Step& step : steps_) {
      if (step.frame < 0 || step.frame > *last) {
        show_message("Frame " + std::to_string(step.frame) +
                         " is to be measured, but the open video has frames 0 to " +
                         std::to_string(*last) +
                         " only. Select the start and end frames of the pass in this video "
                         "again.",
                     DialogIcon::Exclamation);
        return false;
      }
    }
  }

  // Every line the cycle will place must have an image on the picture.
  const auto start_line = state_.calibration.course_to_picture(
      course::kReferenceLineX, start_line_course_y(towards_, sign_));
  if (!start_line) {
    show_message(
        "The set-up cannot place the measurement line at the start gate on the picture: the "
        "calibration has no image there. Check the setup and press Complete again.",
        DialogIcon::Exclamation);
    return false;
  }
  for (Step& step : steps_) {
    const auto guide = state_.calibration.course_to_picture(
        course::kReferenceLineX, guide_line_course_y(towards_, sign_, step.distance));
    if (!guide) {
      show_message("The set-up cannot place the guide line for frame " +
                       std::to_string(step.frame) + " (" + distance_text(step.distance) +
                       " m from the start gate) on the picture: the calibration has no image "
                       "there. Check the setup and press Complete again.",
                   DialogIcon::Exclamation);
      return false;
    }
    step.guide = *guide;
  }

  // A measurement that goes on: what was done must be the first steps of the plan.
  std::vector<PlannedStep> planned;
  planned.reserve(steps_.size());
  for (const Step& step : steps_) planned.push_back({step.sample, step.frame});
  const ResumePoint point = resume_point(planned, done, skipped);
  if (!point.ok()) {
    show_message("The measurement cannot go on from the samples recorded so far: " +
                     point.problem + ".",
                 DialogIcon::Exclamation);
    return false;
  }
  if (!measure_) return false;

  // The measurement line starts at the start gate, or where the last sample left it; the
  // operator moves it from there.
  MeasureLine& line = measure_->measure_line();
  const double line_x = done.empty() ? start_line->x : done.back().line_x;
  line.set_ends(line_x, line.y1(), line_x, line.y2());

  // The measurement works on its own copy of the results, with the samples already
  // recorded filed as they were when recorded.
  initial_results_ = MeasurementResults{};
  initial_results_.sample_deviation = state_.sample_deviation;
  initial_results_.buoys = state_.buoys;
  initial_results_.buoys.clear_counts();
  samples_ = done;
  refile_samples();
  skipped_ = skipped;
  capture_ = CapturedFrame{};
  shift_.reset();
  // The sway is measured against the set-up frame of this video.
  sway_.clear();
  if (sway_correction_ && state_.frames.setup &&
      setup_frame_.frame_number == *state_.frames.setup) {
    sway_.set_reference(setup_frame_, state_.calibration);
  }
  measure_->set_camera_correction(std::nullopt, {});
  suggester_.reset();
  suggestion_asked_ = 0;
  measure_->set_suggestion_text({});
  running_ = true;
  listing_failed_ = false;
  if (!full_path_) {
    keep_previous_listing();
    write_listing();
  }
  // The measurement screen waits for the operator from the first frame to the last:
  // closing it meanwhile asks whether to abandon the measurement.
  measure_->set_waiting(true);
  present_from(point.next);
  return true;
}

// The frames to measure, refused before anything changes when they do not fit.
bool MeasuringCycle::plan_steps() {
  steps_.clear();
  if (full_path_) {
    // The frames are checked as numbers before any frame list is made or any number is
    // turned into an integer.
    const double start = static_cast<double>(state_.frames.start.value_or(0));
    const double end = round_half_even(state_.frames.selected);
    const int interval = state_.details.frame_interval;
    if (auto refusal = full_path_refusal(start, end, interval)) {
      show_message(*refusal, DialogIcon::Exclamation);
      return false;
    }
    const int path_start = static_cast<int>(start);
    const int path_end = static_cast<int>(end);
    for (int f : full_path_frames(path_start, path_end, interval)) {
      steps_.push_back({0, f, full_path_distance(f, path_start, path_end), {}});
    }
    return true;
  }
  if (auto refusal = record_plan_refusal(state_)) {
    show_message(*refusal, DialogIcon::Exclamation);
    return false;
  }
  for (int k = 1; k <= state_.sample_count; ++k) {
    steps_.push_back({k, static_cast<long long>(state_.sample_frame[k]),
                      state_.sample_distance[k], {}});
  }
  return true;
}

void MeasuringCycle::refile_samples() {
  results_ = initial_results_;
  measured_frames_.clear();
  for (Sample& sample : samples_) {
    if (full_path_) {
      results_.sample_deviation.set(static_cast<int>(sample.frame), sample.deviation);
      measured_frames_.push_back(static_cast<int>(sample.frame));
    } else {
      sample.buoy = results_.store_record_sample(sample.number, sample.deviation,
                                                 std::fabs(sample.course_y), towards_);
    }
  }
}

void MeasuringCycle::keep_previous_listing() {
  const std::filesystem::path file = state_.folders.working_file("deviation.txt");
  std::error_code ec;
  std::string text;
  previous_listing_.reset();
  previous_unreadable_ = false;
  if (!std::filesystem::exists(file, ec)) return;
  if (read_text(file, text)) {
    previous_listing_ = std::move(text);
  } else {
    previous_unreadable_ = true;
  }
}

void MeasuringCycle::write_listing() {
  const auto written =
      replace_lines(state_.folders.working_file("deviation.txt"), deviation_listing(results_.buoys));
  if (written.ok || listing_failed_) return;
  listing_failed_ = true;
  show_message("The deviations could not be written to deviation.txt: " + written.error +
                   ". The measurement goes on, and the file is written again at every sample.",
               DialogIcon::Exclamation);
}

void MeasuringCycle::write_pending_listing() {
  if (!listing_pending_) return;
  listing_pending_ = false;
  write_listing();
}

void MeasuringCycle::restore_previous_listing() {
  if (previous_unreadable_) return;
  const std::filesystem::path file = state_.folders.working_file("deviation.txt");
  FileResult put_back;
  if (previous_listing_) {
    put_back = replace_text(file, *previous_listing_);
  } else {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec) put_back = {false, ec.message()};
  }
  if (!put_back.ok) {
    show_message("deviation.txt could not be put back as it was before this measurement: " +
                     put_back.error + ". It lists the samples of the abandoned measurement.",
                 DialogIcon::Exclamation);
  }
}

void MeasuringCycle::present_from(std::size_t index) {
  awaiting_operator_ = false;
  if (measure_) measure_->allow_back(false);
  for (; index < steps_.size(); ++index) {
    const Landing landing = land_on(steps_[index].frame);
    // The interface runs while a frame decodes: the operator may have abandoned the
    // measurement meanwhile, and then nothing more is shown.
    if (!running_) return;
    switch (landing) {
      case Landing::Shown:
        present(index);
        return;
      case Landing::Skipped:
        skipped_.push_back(steps_[index].frame);
        break;
      case Landing::Abandoned:
        finish(false);
        return;
    }
  }
  finish(true);
}

// Puts the video on the frame; while it cannot be shown, asks the operator what to do.
MeasuringCycle::Landing MeasuringCycle::land_on(long long frame) {
  std::optional<std::string> failure = video_.position_on(frame);
  if (failure) write_pending_listing();
  while (failure && running_) {
    const DialogAnswer answer = ask_abort_retry_ignore(
        "Frame " + std::to_string(frame) + " of the plan could not be shown, so it cannot be " +
            "measured. " + *failure +
            "\n\nRetry shows the frame again, Ignore goes on without a sample for this frame, "
            "Abort abandons the measurement and keeps the previous results.",
        DialogIcon::Exclamation);
    if (answer == DialogAnswer::Abort) return Landing::Abandoned;
    if (answer == DialogAnswer::Ignore) return Landing::Skipped;
    failure = video_.position_on(frame);
  }
  return Landing::Shown;
}

// Shows step index, on which the video stands, on the measurement screen and waits for
// the operator.
void MeasuringCycle::present(std::size_t index) {
  current_ = index;
  awaiting_operator_ = false;
  const Step& step = steps_[index];
  // The next frame decodes in the background while this one is shown and measured.
  if (index + 1 < steps_.size()) video_.prepare(steps_[index + 1].frame);
  // A frame that could not be captured is never measured on another picture: the
  // operator captures it again or abandons the measurement.
  std::optional<CapturedFrame> captured = video_.capture();
  if (!captured) write_pending_listing();
  while (!captured) {
    const DialogAnswer answer = ask_retry_abort(
        "Frame " + std::to_string(step.frame) + " of the plan could not be captured, so it " +
            "cannot be measured.\n\nRetry captures the frame again, Abort abandons the " +
            "measurement and keeps the previous results.",
        DialogIcon::Exclamation);
    if (answer != DialogAnswer::Retry) {
      finish(false);
      return;
    }
    const std::optional<std::string> failure = video_.position_on(step.frame);
    if (!running_) return;  // abandoned while the frame decoded
    if (failure) {
      show_message("Frame " + std::to_string(step.frame) + " cannot be shown again: " + *failure,
                   DialogIcon::Exclamation);
      finish(false);
      return;
    }
    captured = video_.capture();
  }
  capture_ = std::move(*captured);
  if (!measure_) return;
  if (!check_sway(index)) return;

  measure_->show_frame(capture_);
  if (!full_path_) measure_->set_sample_text(QString::number(step.sample));
  const auto shown = video_.frame_on_screen();
  measure_->set_frame_text(QString::number(shown ? *shown : step.frame));
  measure_->set_distance_text(qtext(distance_text(step.distance)));
  // The guide line stands where the moved camera shows the boat's place.
  PicturePoint2 guide{step.guide.x, step.guide.y};
  if (shift_) {
    const PictureCorrection correction{CameraSwayCheck::capture_frame(capture_), {},
                                       CameraSwayCheck::to_twips(*shift_, capture_)};
    if (const auto seen = correction.to_seen(guide)) guide = *seen;
    measure_->set_camera_correction(correction, qtext(camera_shift_text(*shift_)));
  } else {
    measure_->set_camera_correction(
        std::nullopt, sway_.unavailable().empty() || !sway_correction_
                          ? QString()
                          : qtext("Camera shift: not measured (" + sway_.unavailable() + ")"));
  }
  measure_->guide_line().set_ends(guide.x - kGuideHalfLength, guide.y, guide.x + kGuideHalfLength,
                                  guide.y);
  ask_suggestion(step, guide.y);
  // The measurement screen stays up from the first frame to the last: each frame only
  // repaints its picture, lines and fields.
  if (!measure_->isVisible()) {
    measure_->show();
    measure_->raise();
    measure_->activateWindow();
  }
  QWidget& video_screen = video_.screen();
  if (video_screen.isVisible()) video_screen.hide();
  awaiting_operator_ = true;
  measure_->allow_back(!samples_.empty());
  measure_->announce_sample_ready();
  write_pending_listing();
}

bool MeasuringCycle::check_sway(std::size_t index) {
  shift_.reset();
  if (!sway_.ready()) return true;
  const SwayReading reading = sway_.measure(capture_);
  if (reading.measured()) {
    shift_ = reading.shift;
    return true;
  }
  // Still parts of the set-up frame that match on no frame at all (water round the buoys,
  // a picture without a shore) measure nothing: the frames are read as they stand, and the
  // screen says so. Once a shift was measured, a frame without one stops the cycle.
  if (reading.status == SwayReading::Status::NotMeasurable && !sway_.measured_once()) {
    sway_.give_up("the set-up frame's still parts were not found on frame " +
                  std::to_string(steps_[index].frame));
    return true;
  }
  write_pending_listing();
  const long long frame = steps_[index].frame;
  const DialogAnswer answer = ask_abort_retry_ignore(
      "The camera's move on frame " + std::to_string(frame) +
          " of the plan could not be measured against the set-up frame, so it cannot be "
          "measured: " +
          reading.reason +
          ".\n\nRetry shows the frame again, Ignore goes on without a sample for this frame, "
          "Abort abandons the measurement and keeps the previous results.",
      DialogIcon::Exclamation);
  if (!running_) return false;
  if (answer == DialogAnswer::Abort) {
    finish(false);
  } else if (answer == DialogAnswer::Ignore) {
    skipped_.push_back(frame);
    present_from(index + 1);
  } else {
    present_from(index);
  }
  return false;
}

void MeasuringCycle::ask_suggestion(const Step& step, double guide_y) {
  suggestion_asked_ = 0;
  line_when_shown_ = measure_->measure_line().x1();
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
  if (!running_ || !awaiting_operator_ || !measure_ || s.request != suggestion_asked_ ||
      s.frame != steps_[current_].frame) {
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
  MeasureLine& line = measure_->measure_line();
  if (line.x1() != line_when_shown_) {
    // The operator's own move is never undone.
    measure_->set_suggestion_text("Suggested (confidence " + confidence +
                                  "), not applied: the line was moved");
    return;
  }
  line.set_ends(s.line_x, line.y1(), s.line_x, line.y2());
  measure_->set_suggestion_text("Suggested (confidence " + confidence + ")");
}

void MeasuringCycle::on_recorded() {
  if (!running_ || !awaiting_operator_ || !measure_) return;
  const std::optional<LineReading>& reading = measure_->reading();
  if (!reading) return;  // the screen refused the record and said why
  awaiting_operator_ = false;
  measure_->allow_back(false);
  const Step& step = steps_[current_];
  Sample sample;
  sample.number = step.sample;
  sample.frame = step.frame;
  sample.distance = step.distance;
  sample.line_x = reading->line_x;
  sample.guide_y = reading->guide_y;
  sample.course_x = reading->course_x;
  sample.course_y = reading->course_y;
  sample.deviation_exact = reading->course_x - course::kReferenceLineX;
  sample.deviation = stored_deviation(reading->course_x);
  sample.camera_shift = shift_;
  // Record confirms the line as it stands: the pylon's look there is learnt.
  suggestion_asked_ = 0;
  suggester_.confirm(capture_, step.frame, sample.line_x, sample.guide_y, state_.calibration);
  if (full_path_) {
    results_.sample_deviation.set(static_cast<int>(step.frame), sample.deviation);
    measured_frames_.push_back(static_cast<int>(step.frame));
  } else {
    sample.buoy = results_.store_record_sample(step.sample, sample.deviation,
                                               std::fabs(sample.course_y), towards_);
  }
  samples_.push_back(sample);
  listing_pending_ = !full_path_;
  emit sample_recorded(sample);
  present_from(current_ + 1);
}

void MeasuringCycle::on_back() {
  if (!running_ || !awaiting_operator_ || samples_.empty() || !measure_) return;
  const Sample removed = samples_.back();
  // The step of the last sample: the steps after it up to this one were all skipped.
  std::size_t index = current_;
  while (index > 0) {
    --index;
    if (steps_[index].frame == removed.frame && steps_[index].sample == removed.number) break;
  }
  const Step& step = steps_[index];
  if (step.frame != removed.frame || step.sample != removed.number) return;
  if (index + 1 < samples_.size()) return;  // never: the samples are the plan's first steps
  awaiting_operator_ = false;
  measure_->allow_back(false);
  samples_.pop_back();
  suggester_.forget_placement(removed.frame);
  // The samples and skipped frames before that step are its first steps: the frames
  // skipped after it are dropped, and offered again when the cycle comes to them.
  skipped_.resize(index - samples_.size());
  refile_samples();
  listing_pending_ = !full_path_;
  emit sample_removed(removed);
  present_from(index);
}

void MeasuringCycle::on_abandoned() {
  if (running_) finish(false);
}

void MeasuringCycle::finish(bool completed) {
  // The end writes the whole listing, or puts back the one from before.
  listing_pending_ = false;
  running_ = false;
  awaiting_operator_ = false;
  // Back to the video screen, shown before the measurement screen goes so that the
  // program never stands without a window (which would end it).
  video_.screen().show();
  if (measure_) {
    measure_->set_waiting(false);
    measure_->hide();
  }
  if (completed) {
    store_results();
  } else if (!full_path_) {
    restore_previous_listing();
  }
  emit finished(completed);
}

void MeasuringCycle::store_results() {
  state_.sample_deviation = results_.sample_deviation;
  state_.samples = samples_;
  state_.skipped_frames = skipped_;
  state_.measured_at = now();
  if (full_path_) {
    state_.buoys.clear_counts();
    if (measured_frames_.empty()) {
      // A summary of no frames would read as a perfect path.
      show_message("No frame of the boat path could be shown, so no summary was written. " +
                       skipped_note(skipped_),
                   DialogIcon::Exclamation);
      return;
    }
    const auto written = append_lines(
        state_.folders.working_file("boatpath.txt"),
        boatpath_lines(summarize_full_path(measured_frames_, results_.sample_deviation)));
    if (!skipped_.empty()) {
      show_message("The boat path summary leaves out the frames that were skipped. " +
                       skipped_note(skipped_),
                   DialogIcon::Exclamation);
    }
    if (!written.ok) {
      show_message("The boat path summary could not be written to boatpath.txt: " + written.error,
                   DialogIcon::Exclamation);
    }
    return;
  }
  state_.buoys = results_.buoys;
  state_.current_buoy = results_.current_buoy;
  std::string completion = completion_message(results_);
  if (!skipped_.empty()) completion += "\n\n" + skipped_note(skipped_);
  show_message(completion);
  state_.pass_measured = true;
  const auto written =
      replace_lines(state_.folders.working_file("deviation.txt"), deviation_listing(state_.buoys));
  if (!written.ok && !listing_failed_) {
    show_message("The deviations could not be written to deviation.txt: " + written.error,
                 DialogIcon::Exclamation);
  }
}

}  // namespace pathvane

/*
 * Drives one measurement pass frame by frame between the run state and a view. begin plans the
 * steps, places every line and checks the samples to resume from, then lands on the first step.
 * The view answers through frame_shown or frame_not_shown, the operator's line comes back through
 * record, and back undoes the last sample. Samples are filed in a working copy of the results;
 * only a completed finish copies them into the run state, and an abandoned record run puts
 * deviation.txt back as it was. running_, awaiting_ and landing_ guard each entry so late or stray
 * calls change nothing.
 */
#include "core/measurement_run.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "core/clock.h"
#include "core/course_geometry.h"
#include "core/number_text.h"
#include "core/pass_record.h"
#include "core/text_file.h"

namespace pathvane {
namespace {

// The frames that were skipped, as a sentence for the operator ("" when none).
std::string skipped_note(const std::vector<long long>& skipped) {
  if (skipped.empty()) return "";
  std::string frames;
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    if (i > 0) frames += ", ";
    frames += std::to_string(skipped[i]);
  }
  // One frame gives "Frame 12 could not be shown and has no sample."; several give the count, then
  // the frames, as "2 frames could not be shown and have no sample: 12, 15."
  return skipped.size() == 1 ? "Frame " + frames + " could not be shown and has no sample."
                             : std::to_string(skipped.size()) +
                                   " frames could not be shown and have no sample: " + frames + ".";
}

const char* const kRetryIgnoreAbort =
    "\n\nRetry shows the frame again, Ignore goes on without a sample for this frame, "
    "Abort abandons the measurement and keeps the previous results.";

}  // namespace

// Holds references only: the run state and the view must outlive the run.
MeasurementRun::MeasurementRun(RunState& state, MeasurementRunView& view)
    : state_(state), view_(view) {}

bool MeasurementRun::start(std::optional<long long> last_frame) {
  // A fresh start is a resume with nothing done or skipped.
  return begin({}, {}, last_frame);
}

bool MeasurementRun::resume(const std::vector<Sample>& samples,
                            const std::vector<long long>& skipped_frames,
                            std::optional<long long> last_frame) {
  return begin(samples, skipped_frames, last_frame);
}

const RunStep* MeasurementRun::current_step() const {
  // Nothing is current before the first frame is presented, or past the last step.
  if (!shown_any_ || current_ >= steps_.size()) return nullptr;
  return &steps_[current_];
}

bool MeasurementRun::begin(const std::vector<Sample>& done, const std::vector<long long>& skipped,
                           std::optional<long long> last_frame) {
  if (running_) return false;  // one measurement at a time
  if (!state_.calibration.complete) {
    view_.tell(
        "The setup must be OK to proceed.  Return to the setup screen and create a valid setup",
        false);
    return false;
  }
  // Direction, mode and course y sign are read once and fixed for the whole run.
  towards_ = state_.details.towards_camera;
  full_path_ = state_.details.all_frames;
  sign_ = state_.calibration.course_y_sign();
  // Planning and line placement happen before the results or the run flags change, so a refusal
  // here leaves the run state as it was.
  if (!plan_steps()) return false;
  double start_line_x = 0;
  if (!place_lines(last_frame, start_line_x)) return false;

  // A measurement that goes on: what was done must be the first steps of the plan.
  std::vector<PlannedStep> planned;
  planned.reserve(steps_.size());
  for (const RunStep& step : steps_) planned.push_back({step.sample, step.frame});
  // point.next is the step index the run lands on first.
  const ResumePoint point = resume_point(planned, done, skipped);
  if (!point.ok()) {
    view_.tell(
        "The measurement cannot go on from the samples recorded so far: " + point.problem + ".",
        true);
    return false;
  }

  // The measurement works on its own copy of the results, with the samples already
  // recorded filed as they were when recorded.
  initial_results_ = MeasurementResults{};
  initial_results_.sample_deviation = state_.sample_deviation;
  initial_results_.buoys = state_.buoys;
  // Counts are cleared because refile_samples files every done sample again on this copy.
  initial_results_.buoys.clear_counts();
  samples_ = done;
  refile_samples();
  skipped_ = skipped;
  current_ = 0;
  shown_any_ = false;
  landing_.reset();
  recapture_ = false;
  running_ = true;
  listing_failed_ = false;
  listing_pending_ = false;
  // The measurement line starts at the start gate, or where the last sample left it.
  view_.begin_measurement(done.empty() ? start_line_x : done.back().line_x);
  // A record run saves the existing deviation.txt so abandoning can put it back, then rewrites it
  // for the samples already done.
  if (!full_path_) {
    keep_previous_listing();
    write_listing();
  }
  // land finishes the run at once when no step is left.
  land(point.next);
  return true;
}

// The frames to measure, refused before anything changes when they do not fit.
bool MeasurementRun::plan_steps() {
  steps_.clear();
  if (full_path_) {
    // The frames are checked as numbers before any frame list is made or any number is
    // turned into an integer.
    const double start = static_cast<double>(state_.frames.start.value_or(0));
    // The end frame is rounded half to even before the refusal checks; an unset start counts as 0.
    const double end = round_half_even(state_.frames.selected);
    const int interval = state_.details.frame_interval;
    if (auto refusal = full_path_refusal(start, end, interval)) {
      view_.tell(*refusal, true);
      return false;
    }
    const int path_start = static_cast<int>(start);
    const int path_end = static_cast<int>(end);
    for (int f : full_path_frames(path_start, path_end, interval)) {
      // Full-path steps carry sample number 0; their guide is filled in by place_lines.
      steps_.push_back({0, f, full_path_distance(f, path_start, path_end), {}});
    }
    return true;
  }
  if (auto refusal = record_plan_refusal(state_)) {
    view_.tell(*refusal, true);
    return false;
  }
  for (int k = 1; k <= state_.sample_count; ++k) {
    // The plan's frames, held as doubles, become integers only after record_plan_refusal has
    // passed the plan.
    steps_.push_back(
        {k, static_cast<long long>(state_.sample_frame[k]), state_.sample_distance[k], {}});
  }
  return true;
}

// Every frame to measure must be a frame of the video, and every line the run places must
// have an image on the picture.
bool MeasurementRun::place_lines(std::optional<long long> last_frame, double& start_line_x) {
  // Frame bounds are checked only when the video's last frame is known.
  if (last_frame) {
    for (const RunStep& step : steps_) {
      if (step.frame < 0 || step.frame > *last_frame) {
        view_.tell("Frame " + std::to_string(step.frame) +
                       " is to be measured, but the open video has frames 0 to " +
                       std::to_string(*last_frame) +
                       " only. Select the start and end frames of the pass in this video "
                       "again.",
                   true);
        return false;
      }
    }
  }
  const auto start_line = state_.calibration.course_to_picture(
      course::kReferenceLineX, start_line_course_y(towards_, sign_));
  if (!start_line) {
    view_.tell(
        "The set-up cannot place the measurement line at the start gate on the picture: the "
        "calibration has no image there. Check the setup and press Complete again.",
        true);
    return false;
  }
  // The start line's picture x is handed to the view when no sample exists yet.
  start_line_x = start_line->x;
  for (RunStep& step : steps_) {
    const auto guide = state_.calibration.course_to_picture(
        course::kReferenceLineX, guide_line_course_y(towards_, sign_, step.distance));
    if (!guide) {
      view_.tell("The set-up cannot place the guide line for frame " + std::to_string(step.frame) +
                     " (" + distance_text(step.distance) +
                     " m from the start gate) on the picture: the calibration has no image "
                     "there. Check the setup and press Complete again.",
                 true);
      return false;
    }
    step.guide = *guide;
  }
  return true;
}

void MeasurementRun::refile_samples() {
  // Refiling starts from the copy taken at begin each time, so after back the removed sample
  // leaves no trace in the results.
  results_ = initial_results_;
  measured_frames_.clear();
  for (Sample& sample : samples_) {
    if (full_path_) {
      results_.sample_deviation.set(static_cast<int>(sample.frame), sample.deviation);
      measured_frames_.push_back(static_cast<int>(sample.frame));
    } else {
      // In a record run each sample's buoy is set again from where store_record_sample files it.
      sample.buoy = results_.store_record_sample(sample.number, sample.deviation,
                                                 std::fabs(sample.course_y), towards_);
    }
  }
}

// Asks the video for the frame of step index; finishes the measurement past the last.
void MeasurementRun::land(std::size_t index) {
  // No line can be recorded while the view moves to a frame.
  awaiting_ = false;
  view_.hold();
  if (index >= steps_.size()) {
    finish(true);
    return;
  }
  // landing_ is set before land_on, so an answer that arrives during the call is matched.
  landing_ = index;
  // The answer may come before land_on returns: nothing may follow this call.
  view_.land_on(steps_[index].frame);
}

void MeasurementRun::frame_shown(long long frame) {
  // Answers for another frame, or with nothing landing, are stale and ignored.
  if (!running_ || !landing_ || steps_[*landing_].frame != frame) return;
  const std::size_t index = *landing_;
  landing_.reset();
  // Reading the flag also clears it; a recapture does not prefetch the next frame.
  const bool recapture = std::exchange(recapture_, false);
  // The next frame decodes in the background while this one is shown and measured.
  if (!recapture && index + 1 < steps_.size()) view_.prepare(steps_[index + 1].frame);
  const FrameLook look = view_.examine(steps_[index]);
  // If the run ended while the frame was examined, nothing more happens.
  if (!running_) return;
  switch (look.kind) {
    case FrameLook::Kind::Ready:
      present(index);
      return;
    case FrameLook::Kind::NotCaptured:
      after_capture_failed(index);
      return;
    case FrameLook::Kind::CameraNotMeasured:
      after_camera_not_measured(index, look.reason);
      return;
  }
}

void MeasurementRun::frame_not_shown(long long frame, const std::string& reason) {
  if (!running_ || !landing_ || steps_[*landing_].frame != frame) return;
  const std::size_t index = *landing_;
  landing_.reset();
  // Failing to show a frame that is being captured again ends the run as abandoned.
  if (std::exchange(recapture_, false)) {
    view_.tell("Frame " + std::to_string(frame) + " cannot be shown again: " + reason, true);
    finish(false);
    return;
  }
  // The listing owed by the last sample is written before the operator is asked.
  write_pending_listing();
  const RunAnswer answer = view_.ask("Frame " + std::to_string(frame) +
                                         " of the plan could not be shown, so it cannot be " +
                                         "measured. " + reason + kRetryIgnoreAbort,
                                     true);
  follow(answer, index);
}

// A frame that could not be captured is never measured on another picture: the operator
// captures it again or abandons the measurement.
void MeasurementRun::after_capture_failed(std::size_t index) {
  write_pending_listing();
  const long long frame = steps_[index].frame;
  const RunAnswer answer =
      view_.ask("Frame " + std::to_string(frame) + " of the plan could not be captured, so it " +
                    "cannot be measured.\n\nRetry captures the frame again, Abort abandons the " +
                    "measurement and keeps the previous results.",
                false);
  // The run may have ended while the question was open; then nothing follows.
  if (!running_) return;
  if (answer != RunAnswer::Retry) {
    finish(false);
    return;
  }
  // The same step is landed on again, flagged so that a second failure to show it ends the run.
  recapture_ = true;
  landing_ = index;
  view_.land_on(frame);
}

void MeasurementRun::after_camera_not_measured(std::size_t index, const std::string& reason) {
  write_pending_listing();
  const long long frame = steps_[index].frame;
  const RunAnswer answer =
      view_.ask("The camera's move on frame " + std::to_string(frame) +
                    " of the plan could not be measured against the set-up frame, so it "
                    "cannot be measured: " +
                    reason + "." + kRetryIgnoreAbort,
                true);
  follow(answer, index);
}

// The operator's answer to a frame that cannot be measured: try it again, go on without a
// sample for it, or abandon the measurement.
void MeasurementRun::follow(RunAnswer answer, std::size_t index) {
  if (!running_) return;
  if (answer == RunAnswer::Abort) {
    finish(false);
  } else if (answer == RunAnswer::Ignore) {
    // Ignore records the frame as skipped and moves to the next step; Retry, or any other answer
    // but Abort, lands on the same step.
    skipped_.push_back(steps_[index].frame);
    land(index + 1);
  } else {
    land(index);
  }
}

void MeasurementRun::present(std::size_t index) {
  current_ = index;
  shown_any_ = true;
  awaiting_ = true;
  view_.present(steps_[index], !samples_.empty());
  write_pending_listing();
}

bool MeasurementRun::record(const LineRecord& line) {
  // One record per presented frame: awaiting_ is cleared before anything else.
  if (!running_ || !awaiting_) return false;
  awaiting_ = false;
  view_.hold();
  const RunStep& step = steps_[current_];
  Sample sample;
  sample.number = step.sample;
  sample.frame = step.frame;
  sample.distance = step.distance;
  sample.line_x = line.line_x;
  sample.guide_y = line.guide_y;
  sample.course_x = line.course_x;
  sample.course_y = line.course_y;
  // deviation_exact keeps the unrounded offset from the reference line; deviation holds the form
  // stored_deviation gives.
  sample.deviation_exact = line.course_x - course::kReferenceLineX;
  sample.deviation = stored_deviation(line.course_x);
  sample.camera_shift = line.camera_shift;
  if (full_path_) {
    // Full-path deviations are indexed by frame number.
    results_.sample_deviation.set(static_cast<int>(step.frame), sample.deviation);
    measured_frames_.push_back(static_cast<int>(step.frame));
  } else {
    sample.buoy = results_.store_record_sample(step.sample, sample.deviation,
                                               std::fabs(sample.course_y), towards_);
  }
  samples_.push_back(sample);
  // Record runs rewrite deviation.txt later, when the next frame is presented or a question is
  // asked, not here.
  listing_pending_ = !full_path_;
  view_.sample_taken(sample);
  // The view may end the run in sample_taken; then no next frame is asked for.
  if (running_) land(current_ + 1);
  return true;
}

bool MeasurementRun::back() {
  if (!running_ || !awaiting_ || samples_.empty()) return false;
  const Sample removed = samples_.back();
  // The step of the last sample: the steps after it up to this one were all skipped.
  std::size_t index = current_;
  while (index > 0) {
    --index;
    if (steps_[index].frame == removed.frame && steps_[index].sample == removed.number) break;
  }
  const RunStep& step = steps_[index];
  // No matching step means the samples and the steps disagree, and nothing is undone.
  if (step.frame != removed.frame || step.sample != removed.number) return false;
  if (index + 1 < samples_.size()) return false;  // never: the samples are the first steps
  awaiting_ = false;
  view_.hold();
  samples_.pop_back();
  // The samples and skipped frames before that step are its first steps: the frames
  // skipped after it are dropped, and offered again when the run comes to them.
  skipped_.resize(index - samples_.size());
  refile_samples();
  listing_pending_ = !full_path_;
  view_.sample_taken_back(removed);
  // The run lands back on the removed sample's step, so it is measured again.
  if (running_) land(index);
  return true;
}

void MeasurementRun::abandon() {
  if (running_) finish(false);
}

void MeasurementRun::keep_previous_listing() {
  const std::filesystem::path file = state_.folders.working_file("deviation.txt");
  std::error_code ec;
  std::string text;
  previous_listing_.reset();
  previous_unreadable_ = false;
  // With no file before, previous_listing_ stays empty and restoring removes the file; an
  // unreadable file is left alone on restore.
  if (!std::filesystem::exists(file, ec)) return;
  if (read_text(file, text)) {
    previous_listing_ = std::move(text);
  } else {
    previous_unreadable_ = true;
  }
}

void MeasurementRun::write_listing() {
  const auto written = replace_lines(state_.folders.working_file("deviation.txt"),
                                     deviation_listing(results_.buoys));
  // Only the first failure is reported; later ones stay silent while the run goes on.
  if (written.ok || listing_failed_) return;
  listing_failed_ = true;
  view_.tell("The deviations could not be written to deviation.txt: " + written.error +
                 ". The measurement goes on, and the file is written again at every sample.",
             true);
}

void MeasurementRun::write_pending_listing() {
  if (!listing_pending_) return;
  listing_pending_ = false;
  write_listing();
}

void MeasurementRun::restore_previous_listing() {
  // When the earlier file could not be read there is nothing to put back, so the file keeps the
  // abandoned samples.
  if (previous_unreadable_) return;
  const std::filesystem::path file = state_.folders.working_file("deviation.txt");
  FileResult put_back;
  if (previous_listing_) {
    put_back = replace_text(file, *previous_listing_);
  } else {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    // remove with an error_code sets it only on a real failure, so an already missing file counts
    // as put back.
    if (ec) put_back = {false, ec.message()};
  }
  if (!put_back.ok) {
    view_.tell("deviation.txt could not be put back as it was before this measurement: " +
                   put_back.error + ". It lists the samples of the abandoned measurement.",
               true);
  }
}

void MeasurementRun::finish(bool completed) {
  // The end writes the whole listing, or puts back the one from before.
  listing_pending_ = false;
  // The flags are cleared before the view is told, so calls made from the view see a finished run.
  running_ = false;
  awaiting_ = false;
  landing_.reset();
  recapture_ = false;
  view_.leave_measurement();
  if (completed) {
    store_results();
  } else if (!full_path_) {
    restore_previous_listing();
  }
  view_.measurement_ended(completed);
}

void MeasurementRun::store_results() {
  // Both kinds of run store the deviations, the samples, the skipped frames and the time.
  state_.sample_deviation = results_.sample_deviation;
  state_.samples = samples_;
  state_.skipped_frames = skipped_;
  state_.measured_at = now();
  if (full_path_) {
    // A full-path run leaves no buoy counts.
    state_.buoys.clear_counts();
    if (measured_frames_.empty()) {
      // A summary of no frames would read as a perfect path.
      view_.tell("No frame of the boat path could be shown, so no summary was written. " +
                     skipped_note(skipped_),
                 true);
      return;
    }
    const auto written = append_lines(
        state_.folders.working_file("boatpath.txt"),
        boatpath_lines(summarize_full_path(measured_frames_, results_.sample_deviation)));
    if (!skipped_.empty()) {
      view_.tell("The boat path summary leaves out the frames that were skipped. " +
                     skipped_note(skipped_),
                 true);
    }
    if (!written.ok) {
      view_.tell("The boat path summary could not be written to boatpath.txt: " + written.error,
                 true);
    }
    return;
  }
  state_.buoys = results_.buoys;
  state_.current_buoy = results_.current_buoy;
  std::string completion = completion_message(results_);
  if (!skipped_.empty()) completion += "\n\n" + skipped_note(skipped_);
  view_.tell(completion, false);
  // The pass counts as measured before the listing is written, so a failed write does not undo it.
  state_.pass_measured = true;
  const auto written =
      replace_lines(state_.folders.working_file("deviation.txt"), deviation_listing(state_.buoys));
  // A failure already reported during the run is not reported again.
  if (!written.ok && !listing_failed_) {
    view_.tell("The deviations could not be written to deviation.txt: " + written.error, true);
  }
}

}  // namespace pathvane

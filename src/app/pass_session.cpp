#include "app/pass_session.h"

#include <QTimer>

#include "app/measuring_cycle.h"
#include "app/opened_video.h"
#include "app/pass_recorder.h"
#include "core/clock.h"
#include "platform/pass_file_place.h"
#include "platform/stored_picture.h"

namespace pathvane {

PassSession::PassSession(RunState& state, OpenedVideo& opened_video,
                         std::vector<std::filesystem::path> spare_folders)
    : state_(state),
      opened_video_(opened_video),
      recorder_(std::make_unique<PassRecorder>(std::move(spare_folders))) {}

PassSession::~PassSession() = default;

bool PassSession::measuring() const {
  return cycle_ && cycle_->running();
}

std::filesystem::path PassSession::file() const {
  return recorder_->file();
}

std::filesystem::path PassSession::target() const {
  return recorder_->target();
}

std::filesystem::path PassSession::complete_pass_file() const {
  if (last_complete_ && recorder_->file() == last_complete_->first) return recorder_->target();
  return {};
}

void PassSession::begin(const VideoFacts& video) {
  video_ = video;
  pictures_ = {};
  pending_pictures_ = {};
  // Each video its own pass file; a complete pass of this video is kept until the new
  // measurement completes.
  VideoFacts named = video_;
  if (named.file.empty()) named.file = state_.details.video_file;
  const PassFilePlace place = place_pass_file(state_.folders.working, named);
  recorder_->begin(place.file, place.kept);
}

void PassSession::resume(const PassRecord& record, const std::filesystem::path& file) {
  video_ = record.video;
  pictures_ = record.pictures.buoys;
  pending_pictures_ = {};
  recorder_->begin(file);
}

PassRecord PassSession::record_in_progress() const {
  MeasurementSoFar so_far;
  so_far.samples = cycle_->samples();
  so_far.skipped_frames = cycle_->skipped_frames();
  so_far.buoy_pictures = pictures_;
  so_far.video = video_;
  return make_pass_record(state_, so_far, std::nullopt, now(), PATHVANE_VERSION);
}

void PassSession::sample_recorded(const Sample& sample, const QImage& capture) {
  // The first frame measured at each buoy is kept with the pass: one picture a buoy.
  if (sample.buoy >= 1 && sample.buoy <= kBuoyCount) {
    const auto b = static_cast<std::size_t>(sample.buoy - 1);
    if (pictures_[b].empty() && !pending_pictures_[b]) {
      pending_pictures_[b] = PendingPicture{capture, sample.frame, sample.number};
    }
  }
  // The pass file is written as soon as the next frame stands on the measurement screen
  // (frame_shown): the operator does not wait for the disk, and a crash loses at most the
  // frame on show.
  write_pending_ = true;
}

void PassSession::sample_removed(const Sample& sample) {
  // A buoy's picture taken from the sample goes with it: the next sample recorded at that
  // buoy gives the picture again.
  if (sample.buoy >= 1 && sample.buoy <= kBuoyCount) {
    const auto b = static_cast<std::size_t>(sample.buoy - 1);
    std::optional<PendingPicture>& pending = pending_pictures_[b];
    if (pending && pending->frame == sample.frame && pending->sample == sample.number) {
      pending.reset();
    }
    StoredPicture& kept = pictures_[b];
    if (!kept.empty() && kept.frame == sample.frame && kept.sample == sample.number) kept = {};
  }
  // The pass file loses the sample once the frame is on the screen again, as after a
  // Record.
  write_pending_ = true;
}

void PassSession::frame_shown() {
  // After the frame's paint, which is already asked for.
  if (!write_pending_ || write_posted_) return;
  write_posted_ = true;
  QTimer::singleShot(0, this, [this] { write_progress(); });
}

void PassSession::keep_pending_pictures() {
  for (std::size_t b = 0; b < pending_pictures_.size(); ++b) {
    if (!pending_pictures_[b]) continue;
    const PendingPicture& p = *pending_pictures_[b];
    pictures_[b] = store_picture(p.picture, p.frame, p.sample);
    pending_pictures_[b].reset();
  }
}

void PassSession::write_progress() {
  write_posted_ = false;
  if (!write_pending_) return;  // the measurement ended meanwhile and wrote its file
  write_pending_ = false;
  if (!measuring()) return;
  keep_pending_pictures();
  opened_video_.tell_if_changed();
  recorder_->write(record_in_progress());
}

void PassSession::finished(bool completed) {
  const bool unwritten = write_pending_;  // samples recorded since the file was written
  write_pending_ = false;
  keep_pending_pictures();
  if (completed) {
    state_.video = video_;
    state_.pictures.buoys = pictures_;
    const PassRecord record = state_pass_record(state_, now(), PATHVANE_VERSION);
    recorder_->write(record);
    recorder_->finish(true);
    last_complete_.emplace(recorder_->file(), record);
    return;
  }
  // Abandoned: the results stay as they were, and so does the pass file of a measurement
  // of this pass completed before (kept beside it meanwhile). Otherwise the file keeps the
  // samples recorded, and the measurement can go on from them later.
  if (!recorder_->kept().empty()) {
    recorder_->finish(false);
    return;
  }
  if (last_complete_ && last_complete_->first == recorder_->file()) {
    PassRecord previous = last_complete_->second;
    previous.saved = now();
    recorder_->write(previous);
  } else if (unwritten) {
    recorder_->write(record_in_progress());
  }
  recorder_->finish(false);
}

void PassSession::hash_known(const std::string& file, const std::string& sha256) {
  // A hash that arrives after the first samples goes into the pass file at once.
  if (video_.file == file && video_.sha256.empty()) {
    video_.sha256 = sha256;
    if (measuring() && !cycle_->samples().empty()) {
      keep_pending_pictures();
      recorder_->write(record_in_progress());
    }
  }
  if (last_complete_ && last_complete_->second.video.file == file &&
      last_complete_->second.video.sha256.empty() && !measuring()) {
    last_complete_->second.video.sha256 = sha256;
    if (recorder_->file() == last_complete_->first) recorder_->write(last_complete_->second);
  }
}

}  // namespace pathvane

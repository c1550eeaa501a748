#include "platform/player_controller.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <string>

namespace pathvane {
namespace {

// How often a landing's wait collects the results of the jobs: an event loop started
// while a posted event is being delivered need not deliver the events posted meanwhile,
// so the wait does not rely on the call each job posts alone.
constexpr int kCollectIntervalMs = 1;

}  // namespace

PlayerController::PlayerController(QObject* parent)
    : QObject(parent), loader_(*this, [this] { collect_results(); }) {
  steady_.start();
  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(40);
  connect(progress_timer_, &QTimer::timeout, this, [this] { progress_tick(); });
  frame_timer_ = new QTimer(this);
  frame_timer_->setTimerType(Qt::PreciseTimer);
  connect(frame_timer_, &QTimer::timeout, this, [this] { tick(); });
}

PlayerController::~PlayerController() {  // before the decoder goes
  end_landing(false);
  finish_jobs();
}

long long PlayerController::clamp(long long frame) const {
  return std::clamp(frame, 0LL, last_frame());
}

void PlayerController::set_speed(int speed) {
  speed_ = speed;
  if (motion_ != Motion::Still) start(motion_, stop_at_);
}

void PlayerController::report() {
  since_report_.restart();
  emit PosChanged(static_cast<double>(position_));
}

void PlayerController::put_on_screen(long long frame, QImage picture) {
  image_ = std::move(picture);
  position_ = frame;
  emit state_changed();
  emit picture_changed(false);
  emit frame_shown(frame);
}

// Decodes frame on this thread and puts it on screen; false (nothing changed) when it
// cannot. For opening and playing, where a frame is one picture's work.
bool PlayerController::show(long long frame) {
  if (!decoder_) return false;
  if (prepared_ && prepared_->first == frame) {
    put_on_screen(frame, prepared_->second);
    return true;
  }
  RgbPicture picture;
  std::string error;
  if (!decoder_->picture(frame, picture, error)) {
    error_text_ = QString::fromStdString(error);
    emit Error(2, error_text_);
    return false;
  }
  put_on_screen(frame, screen_image(std::move(picture), decoder_->rotation()));
  return true;
}

FrameJob PlayerController::start_job(long long frame, bool preparation) {
  return loader_.start(*decoder_, frame, preparation, preparation_hook_, landing_hook_);
}

// Hands every result waiting in the mailbox to job_done, in the order they came.
void PlayerController::collect_results() {
  while (std::optional<FrameJobResult> r = loader_.take()) job_done(std::move(*r));
}

// A job's result, on this thread.
void PlayerController::job_done(FrameJobResult result) {
  if (landing_ && landing_->id == result.id) {
    if (!result.image.isNull()) {
      put_on_screen(landing_->frame, std::move(result.image));
      emit picture_changed(true);
      const long long frame = end_landing(true);
      emit landing_finished(frame, true);
      return;
    }
    if (landing_->preparation) {
      // A preparation taken over by the landing delivered nothing (it failed or threw):
      // the landing decodes the frame itself, and reports what fails.
      const FrameJob again = start_job(landing_->frame, false);
      for (Waiter* w : waiters_) {
        if (w->job == landing_->id) w->job = again.id;
      }
      landing_ = again;
      return;
    }
    error_text_ = result.error.isEmpty()
                      ? QString("Frame %1 could not be decoded.").arg(landing_->frame)
                      : result.error;
    const long long frame = end_landing(false);
    emit Error(2, error_text_);
    emit landing_finished(frame, false);
    return;
  }
  if (preparing_ && preparing_->id == result.id) {
    const long long frame = preparing_->frame;
    preparing_.reset();
    if (!result.image.isNull()) prepared_.emplace(frame, std::move(result.image));
  }
  // Anything else was superseded or cancelled: its result is no longer wanted.
}

bool PlayerController::land_on(long long frame) {
  const std::optional<std::uint64_t> job = request_landing(frame);
  if (!job) return false;
  if (*job == 0) return true;  // shown at once
  // Superseded already, by a slot of landing_finished.
  if (!landing_ || landing_->id != *job) return false;
  // Waits in a local event loop until this landing ends, however it ends.
  Waiter waiter;
  waiter.job = *job;
  QEventLoop loop;
  waiter.loop = &loop;
  const QPointer<PlayerController> alive(this);
  waiters_.push_back(&waiter);
  QTimer collector;
  collector.setTimerType(Qt::PreciseTimer);
  collector.setInterval(kCollectIntervalMs);
  connect(&collector, &QTimer::timeout, this, [this] { collect_results(); });
  collector.start();
  if (!waiter.done) loop.exec();
  collector.stop();
  if (!alive) return false;  // the player went meanwhile, and its waiters with it
  waiters_.remove(&waiter);
  return waiter.shown;
}

std::optional<std::uint64_t> PlayerController::request_landing(long long frame) {
  if (!decoder_) return std::nullopt;
  // A preparation that has finished meanwhile counts as prepared, even before its posted
  // call arrives.
  collect_results();
  if (motion_ != Motion::Still) halt();
  const long long n = clamp(frame);
  if (landing_ && landing_->frame == n) return landing_->id;  // under way
  if (landing_) {
    error_text_ = QString("The landing on frame %1 gave way to a landing on frame %2.")
                      .arg(landing_->frame)
                      .arg(n);
  }
  const long long superseded = end_landing(false);
  bool shown = false;
  if (prepared_ && prepared_->first == n) {
    put_on_screen(n, prepared_->second);
    emit picture_changed(true);
    shown = true;
  } else {
    prepared_.reset();
    if (preparing_ && preparing_->frame == n) {
      landing_ = std::move(preparing_);  // the preparation becomes the landing
      preparing_.reset();
    } else {
      cancel_preparation();
      landing_ = start_job(n, false);
    }
    watch_progress();
  }
  const std::uint64_t job = shown ? 0 : landing_->id;
  if (superseded >= 0) emit landing_finished(superseded, false);
  if (shown) emit landing_finished(n, true);
  return job;
}

// Ends the landing under way, if any: cancels its work unless it was shown, and lets its
// waiters go. Returns its frame (-1 for none) for the caller to tell landing_finished
// once the player stands in its new state: a slot of that signal may land again at once.
long long PlayerController::end_landing(bool shown) {
  const std::uint64_t id = landing_ ? landing_->id : 0;
  const long long frame = landing_ ? landing_->frame : -1;
  if (landing_) {
    landing_->state->cancelled = !shown;
    landing_.reset();
  }
  if (progress_timer_) progress_timer_->stop();
  if (progress_shown_) {
    progress_shown_ = false;
    emit picture_changed(false);
  }
  for (Waiter* w : waiters_) {
    if (w->done || (id != 0 && w->job != id)) continue;
    w->done = true;
    w->shown = shown;
    if (w->loop) w->loop->quit();
  }
  return frame;
}

bool PlayerController::play(long long from, long long to) {
  if (!decoder_) return false;
  from = clamp(from);
  to = clamp(to);
  if (from >= to) return land_on(to);
  halt();
  if (!show(from)) return false;
  start(Motion::Forward, to);
  return true;
}

void PlayerController::stop() {
  halt();
  if (decoder_) report();
}

void PlayerController::prepare(long long frame) {
  if (!decoder_) return;
  const long long n = clamp(frame);
  if (preparing_ && preparing_->frame == n) return;  // already under way
  if (prepared_ && prepared_->first == n) return;    // ready
  if (landing_ && landing_->frame == n) return;      // being landed on
  cancel_preparation();
  preparing_ = start_job(n, true);
}

void PlayerController::play_on(Motion direction) {
  if (!decoder_) return;
  if (direction == Motion::Forward && position_ >= last_frame() && !repeat_) return;
  if (direction == Motion::Backward && position_ <= 0 && !repeat_) return;
  start(direction, -1);
}

// While a landing is under way: from kProgressDelayMs on, its progress is told and drawn.
void PlayerController::progress_tick() {
  if (!landing_) {
    progress_timer_->stop();
    return;
  }
  const long long now = clock_ ? clock_() : steady_.elapsed();
  if (!progress_shown_ && now - landing_started_ < kProgressDelayMs) return;
  const DecodeProgress p{landing_->state->decoded.load(), landing_->state->needed.load()};
  if (progress_shown_ && p.decoded == progress_told_.decoded && p.needed == progress_told_.needed) {
    return;
  }
  progress_shown_ = true;
  progress_told_ = p;
  emit landing_progress(landing_->frame, p.decoded, p.needed);
  emit picture_changed(false);
}

void PlayerController::watch_progress() {
  landing_started_ = clock_ ? clock_() : steady_.elapsed();
  progress_shown_ = false;
  progress_told_ = {};
  progress_timer_->start();
}

void PlayerController::cancel_preparation() {
  prepared_.reset();
  if (!preparing_) return;
  preparing_->state->cancelled = true;
  preparing_.reset();
}

// Cancels the jobs under way and waits until both threads are idle.
void PlayerController::finish_jobs() {
  cancel_preparation();
  loader_.wait_for_all();
}

void PlayerController::close() {
  halt();
  const bool had = decoder_ != nullptr;
  const long long landing_on = end_landing(false);
  finish_jobs();
  decoder_.reset();
  image_ = QImage();
  position_ = 0;
  note_.clear();
  file_name_.clear();
  emit state_changed();
  emit picture_changed(false);
  if (landing_on >= 0) emit landing_finished(landing_on, false);
  if (had) emit MediaChange(QString());
}

void PlayerController::open(const QString& name) {
  close();
  error_text_.clear();
  if (name.isEmpty()) return;
  std::string error;
  DecoderOptions options;
  options.layout = PixelLayout::Xrgb32;  // what the screen paints straight from
  std::unique_ptr<VideoDecoder> opened_decoder =
      VideoDecoder::open(name.toStdString(), error, options);
  if (opened_decoder) {
    decoder_ = std::move(opened_decoder);
    if (!show(0)) {
      const QString text = error_text_;
      decoder_.reset();
      error_text_ = text;
      emit picture_changed(false);
      return;
    }
  } else {
    error_text_ = QString::fromStdString(error);
    emit Error(1, error_text_);
    emit picture_changed(false);
    return;
  }
  file_name_ = name;
  note_ = QString::fromStdString(decoder_->warning());
  emit opened();
  emit state_changed();
  emit MediaChange(file_name_);
  emit MediaSizeChange(decoder_->width(), decoder_->height());
  emit ModeChanged(kModeStopped);
  if (!note_.isEmpty()) emit Warning(note_);
}

void PlayerController::start(Motion direction, long long end) {
  if (!decoder_) return;
  // Moving supersedes a landing under way.
  if (landing_) {
    error_text_ = QString("The landing on frame %1 gave way to playing.").arg(landing_->frame);
  }
  const long long superseded = end_landing(false);
  motion_ = direction;
  origin_ = position_;
  stop_at_ = end;
  clock_of_motion_.start();
  since_report_.start();
  const double fps = decoder_->frame_rate() * std::max(1, speed_) / 1000.0;
  frame_timer_->start(std::clamp(static_cast<int>(1000.0 / fps), 5, 1000));
  emit state_changed();
  if (superseded >= 0) emit landing_finished(superseded, false);
  emit ModeChanged(kModePlaying);
}

void PlayerController::halt() {
  const bool was_moving = motion_ != Motion::Still;
  motion_ = Motion::Still;
  if (frame_timer_) frame_timer_->stop();
  emit state_changed();
  if (was_moving) emit ModeChanged(kModeStopped);
}

// One timer tick while playing: the frame the clock says should be on show, skipping
// frames when decoding falls behind.
void PlayerController::tick() {
  if (!decoder_ || motion_ == Motion::Still) return;
  const double fps = decoder_->frame_rate() * std::max(1, speed_) / 1000.0;
  const long long advanced =
      static_cast<long long>(static_cast<double>(clock_of_motion_.elapsed()) * fps / 1000.0);
  const bool forward = motion_ == Motion::Forward;
  long long target = forward ? origin_ + advanced : origin_ - advanced;
  const long long end = stop_at_ >= 0 ? stop_at_ : (forward ? last_frame() : 0);
  bool finished = forward ? target >= end : target <= end;
  if (finished && stop_at_ < 0 && repeat_) {
    // Loop: start again from the other end.
    const long long span = last_frame() + 1;
    target = forward ? (target % span) : ((target % span) + span) % span;
    origin_ = forward ? 0 : last_frame();
    clock_of_motion_.restart();
    finished = false;
    if (!show(target)) {
      halt();
      return;
    }
  } else {
    if (finished) target = end;
    if (target != position_ && !show(target)) {
      halt();
      return;
    }
  }
  if (finished) {
    halt();
    report();
  } else if (since_report_.elapsed() >= std::max(0, update_timer_)) {
    report();
  }
}

}  // namespace pathvane

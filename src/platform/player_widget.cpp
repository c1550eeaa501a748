#include "platform/player_widget.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <deque>
#include <list>
#include <mutex>
#include <filesystem>
#include <optional>

#include "core/picture_fit.h"
#include "platform/operator_dialogs.h"
#include "media/video_decoder.h"

namespace pathvane {
namespace {

constexpr int kStripHeight = 30;
constexpr QSize kDesignedSize{233, 161};
// Mode numbers reported by ModeChanged.
constexpr int kModeNotReady = 524;
constexpr int kModeStopped = 525;
constexpr int kModePlaying = 526;

enum class Motion { Still, Forward, Backward };

// A frame number from command text: a plain decimal number, fractions rounded.
bool parse_frame(const QString& text, double& value) {
  bool ok = false;
  value = text.toDouble(&ok);
  return ok && std::isfinite(value);
}

// One command string, read: what it asks for and its frame numbers.
struct Command {
  enum class Kind {
    Unknown,
    NotANumber,  // a landing or play whose frame number is no number
    StatusMode,
    StatusPosition,
    StatusLength,
    StatusOther,  // "status" and anything else: unknown, or no video open
    Stop,
    Play,
    Seek,        // to `to`
    PlayFromTo,  // from `from` to `to`, with or without `wait`
  };
  Kind kind = Kind::Unknown;
  double from = 0, to = 0;
  bool wait = false;
};

Command read_command(const QString& text) {
  using Kind = Command::Kind;
  const QStringList words = text.simplified().toLower().split(' ', Qt::SkipEmptyParts);
  auto is = [&](std::initializer_list<const char*> expected) {
    if (words.size() != static_cast<qsizetype>(expected.size())) return false;
    int i = 0;
    for (const char* word : expected) {
      if (word[0] != '#' && words[i] != word) return false;
      ++i;
    }
    return true;
  };
  Command command;
  if (is({"status", "mode"})) {
    command.kind = Kind::StatusMode;
  } else if (is({"status", "position"})) {
    command.kind = Kind::StatusPosition;
  } else if (is({"status", "length"})) {
    command.kind = Kind::StatusLength;
  } else if (words.size() >= 2 && words[0] == "status" && words[1] != "mode") {
    command.kind = Kind::StatusOther;
  } else if (is({"stop"})) {
    command.kind = Kind::Stop;
  } else if (is({"play"})) {
    command.kind = Kind::Play;
  } else if (is({"seek", "to", "#"})) {
    command.kind = parse_frame(words[2], command.to) ? Kind::Seek : Kind::NotANumber;
  } else if (is({"play", "from", "#", "to", "#"}) || is({"play", "from", "#", "to", "#", "wait"})) {
    command.wait = words.size() == 6;
    command.kind = parse_frame(words[2], command.from) && parse_frame(words[4], command.to)
                       ? Kind::PlayFromTo
                       : Kind::NotANumber;
  }
  return command;
}

// The screen's picture of a converted frame, without copying: the image paints straight
// from the decoder's pooled buffer (RGB32 layout), and hands the buffer back to the pool
// once the last copy of the image is gone. Null when the picture is not in that layout.
// turn is the clockwise turn in degrees that stands the video upright.
QImage screen_image(RgbPicture&& picture, int turn) {
  if (picture.empty() || picture.layout != PixelLayout::Xrgb32) return {};
  // Owned by the image from its making on: its cleanup function deletes it.
  auto holder = std::make_unique<PooledBuffer>(std::move(picture.pixels));
  QImage image(
      holder->data(), picture.width, picture.height, picture.stride, QImage::Format_RGB32,
      [](void* held) { delete static_cast<PooledBuffer*>(held); }, holder.get());
  if (image.isNull()) return {};  // not made: the holder is still ours and goes here
  holder.release();
  // A video filmed turned is stood upright: the picture turned clockwise by its turn (a
  // copy; the pooled buffer goes back with the stored picture).
  if (turn % 360 != 0) return image.transformed(QTransform().rotate(turn));
  return image;
}

// A long landing's progress across the bottom of the picture: a bar filled to the share
// decoded and, where there is room, "Decoding frame N: D of M pictures".
void paint_progress(QPainter& painter, const QRect& area, long long frame,
                    const DecodeProgress& p) {
  const int height = std::clamp(area.height() / 6, 6, 22);
  const QRect band(area.left(), area.bottom() - height + 1, area.width(), height);
  painter.fillRect(band, QColor(0, 0, 0, 170));
  const double share =
      p.needed > 0 ? std::clamp(static_cast<double>(p.decoded) / static_cast<double>(p.needed), 0.0, 1.0)
                   : 0.0;
  painter.fillRect(QRect(band.left(), band.top(), static_cast<int>(band.width() * share), band.height()),
                   QColor(70, 140, 230, 200));
  if (height < 14) return;
  const QString text = p.needed > 0 ? QString("Decoding frame %1: %2 of %3 pictures")
                                          .arg(frame)
                                          .arg(p.decoded)
                                          .arg(p.needed)
                                    : QString("Decoding frame %1").arg(frame);
  painter.setPen(Qt::white);
  painter.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

}  // namespace

long long nearest_frame(double value) {
  if (!(value > 0)) return 0;
  const double rounded = std::floor(value + 0.5);
  // 2^63: the first value a long long cannot hold.
  constexpr double kBeyond = 9223372036854775808.0;
  return rounded >= kBeyond ? LLONG_MAX : static_cast<long long>(rounded);
}

// Work for a background thread: decoding one frame for a landing or a preparation.
// The interface thread asks it to stop through `cancelled`; the background thread tells
// its progress through `decoded` and `needed`.
// How often a landing's wait collects the results of the jobs (see JobMailbox).
constexpr int kCollectIntervalMs = 1;

struct JobState {
  std::atomic<bool> cancelled{false};
  std::atomic<long long> decoded{0};
  std::atomic<long long> needed{0};
};

struct Job {
  std::uint64_t id = 0;
  long long frame = -1;
  bool preparation = false;  // started as a preparation (it may become a landing)
  std::shared_ptr<JobState> state;
};

// What a job gives back to the interface thread.
struct JobResult {
  std::uint64_t id = 0;
  long long frame = -1;
  QImage image;   // null when it failed, threw or was cancelled
  QString error;  // why it failed, when the decoder said
};

// Where the jobs leave their results for the interface thread. A job also posts a call
// that collects them, but a landing's wait does not rely on that alone: an event loop
// started while a posted event is being delivered need not deliver the events posted
// meanwhile, so the wait collects them on a timer as well.
class JobMailbox {
 public:
  void put(JobResult result) {
    const std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(result));
  }
  std::optional<JobResult> take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (results_.empty()) return std::nullopt;
    JobResult r = std::move(results_.front());
    results_.pop_front();
    return r;
  }

 private:
  std::mutex mutex_;
  std::deque<JobResult> results_;
};

struct PlayerWidget::Impl {
  PlayerWidget* self = nullptr;
  QString file_name;
  int time_format = 0, zoom = 100, speed = 1000, volume = 1000, update_timer = 500;
  bool auto_size = true, show_controls = true, repeat = false;
  int border_style = 0;
  QSize room;  // the most the picture may take; empty: no bound

  std::unique_ptr<VideoDecoder> decoder;
  std::uint64_t next_job = 1;
  // The landing under way, if any: its picture is shown when it arrives.
  std::optional<Job> landing;
  // The frame being decoded in the background for a landing to come, and the picture of
  // the last preparation that delivered one.
  std::optional<Job> preparing;
  std::optional<std::pair<long long, QImage>> prepared;
  std::function<void(long long)> preparation_hook;
  std::function<void(long long, long long)> landing_hook;
  // One thread decodes the preparations, one after another, and another the landings, so
  // that a landing never waits behind a preparation it has made pointless. The decoder
  // takes one at a time. Every job is over before the decoder goes (close, ~Impl).
  QThreadPool preparer;
  QThreadPool lander;

  // land_on calls waiting for a landing, innermost last.
  struct Waiter {
    std::uint64_t job = 0;
    bool done = false;
    bool shown = false;
    QEventLoop* loop = nullptr;
  };
  std::list<Waiter*> waiters;
  // Results of finished jobs not yet collected; every job is over before Impl goes.
  JobMailbox mailbox;
  // Hands every result waiting in the mailbox to job_done, in the order they came.
  void collect_results() {
    while (std::optional<JobResult> r = mailbox.take()) job_done(std::move(*r));
  }

  // Progress of the landing under way.
  std::function<long long()> clock;
  QElapsedTimer steady;
  long long landing_started = 0;
  bool progress_shown = false;
  DecodeProgress progress_told;
  QTimer* progress_timer = nullptr;

  long long position = 0;
  QImage image;
  QString error_text;
  QString note;

  // Moving.
  Motion motion = Motion::Still;
  long long origin = 0;    // frame at which the clock started
  long long stop_at = -1;  // last frame of "play from A to B", -1 for the video's end
  QElapsedTimer clock_of_motion;
  QElapsedTimer since_report;
  QTimer* frame_timer = nullptr;

  // Control strip.
  QWidget* strip = nullptr;
  QPushButton* play_button = nullptr;
  QSlider* slider = nullptr;

  long long last_frame() const { return decoder ? decoder->frame_count() - 1 : 0; }
  long long clamp(long long frame) const { return std::clamp(frame, 0LL, last_frame()); }
  // The size the frame is shown at: the video's display size times the zoom, scaled
  // down to the room when larger.
  QSize shown_size() const {
    if (!decoder || image.isNull()) return {};
    return fitted_size();
  }
  QSize fitted_size() const {
    const PictureSize shown = fitted_picture_size(
        {decoder->display_width(), decoder->display_height()}, zoom, {room.width(), room.height()});
    return {shown.width, shown.height};
  }
  int picture_height() const {
    return std::max(0, self->height() - (show_controls ? kStripHeight : 0));
  }

  ~Impl() {  // before the decoder goes
    end_landing(false);
    finish_jobs();
  }
  bool show(long long frame);
  void put_on_screen(long long frame, QImage picture);
  Job start_job(long long frame, bool preparation);
  void job_done(JobResult result);
  // Starts a landing: the job that decodes it, 0 when the frame was shown at once, or
  // nothing when no video is open.
  std::optional<std::uint64_t> request_landing(long long frame);
  // Ends the landing under way, if any: cancels its work unless it was shown, and lets
  // its waiters go. Returns its frame (-1 for none) for the caller to tell
  // landing_finished once the player stands in its new state: a slot of that signal may
  // land again at once.
  long long end_landing(bool shown);
  void cancel_preparation();
  // Cancels the jobs under way and waits until both threads are idle.
  void finish_jobs() {
    cancel_preparation();
    preparer.waitForDone();
    lander.waitForDone();
  }
  void watch_progress();
  void progress_tick();
  void close();
  void open(const QString& name);
  void start(Motion direction, long long end);
  void halt();
  void tick();
  void set_mode(int mode) { emit self->ModeChanged(mode); }
  void report() {
    since_report.restart();
    emit self->PosChanged(static_cast<double>(position));
  }
  void layout_strip();
  void fit_to_video();
  void sync_controls();
};

void PlayerWidget::Impl::put_on_screen(long long frame, QImage picture) {
  image = std::move(picture);
  position = frame;
  sync_controls();
  self->update();
  emit self->frame_shown(frame);
}

// Decodes frame on this thread and puts it on screen; false (nothing changed) when it
// cannot. For opening and playing, where a frame is one picture's work.
bool PlayerWidget::Impl::show(long long frame) {
  if (!decoder) return false;
  if (prepared && prepared->first == frame) {
    put_on_screen(frame, prepared->second);
    return true;
  }
  RgbPicture picture;
  std::string error;
  if (!decoder->picture(frame, picture, error)) {
    error_text = QString::fromStdString(error);
    emit self->Error(2, error_text);
    return false;
  }
  put_on_screen(frame, screen_image(std::move(picture), decoder->rotation()));
  return true;
}

// Starts decoding frame on the preparing or the landing thread. Its result always
// arrives, through job_done: the picture, or a null one when anything went wrong or it
// was cancelled.
Job PlayerWidget::Impl::start_job(long long frame, bool preparation) {
  Job job{next_job++, frame, preparation, std::make_shared<JobState>()};
  auto work = [self = self, box = &mailbox, decoder = decoder.get(), job, turn = decoder->rotation(),
               before = preparation ? preparation_hook : std::function<void(long long)>(),
               during = preparation ? std::function<void(long long, long long)>() : landing_hook] {
    JobResult result{job.id, job.frame, {}, {}};
    try {
      if (before) before(job.frame);
      if (during) during(job.frame, 0);
      JobState& state = *job.state;
      const auto unwanted = [&state] { return state.cancelled.load(); };
      const auto told = [&](const DecodeProgress& p) {
        state.needed = p.needed;
        state.decoded = p.decoded;
        if (during) during(job.frame, p.decoded);
      };
      RgbPicture picture;
      std::string error;
      if (!unwanted()) {
        if (decoder->picture(job.frame, picture, error, unwanted, told)) {
          result.image = screen_image(std::move(picture), turn);
        } else if (!unwanted()) {
          result.error = QString::fromStdString(error);
        }
      }
    } catch (...) {
      result.image = QImage();
      result.error.clear();
    }
    // Collected on the window's thread; never, if the window is gone by then.
    box->put(std::move(result));
    QMetaObject::invokeMethod(self, [self] { self->impl_->collect_results(); }, Qt::QueuedConnection);
  };
  QThreadPool& pool = preparation ? preparer : lander;
  pool.start(std::move(work));
  return job;
}

// A job's result, on the window's thread.
void PlayerWidget::Impl::job_done(JobResult result) {
  if (landing && landing->id == result.id) {
    if (!result.image.isNull()) {
      put_on_screen(landing->frame, std::move(result.image));
      self->repaint();
      const long long frame = end_landing(true);
      emit self->landing_finished(frame, true);
      return;
    }
    if (landing->preparation) {
      // A preparation taken over by the landing delivered nothing (it failed or threw):
      // the landing decodes the frame itself, and reports what fails.
      const Job again = start_job(landing->frame, false);
      for (Waiter* w : waiters) {
        if (w->job == landing->id) w->job = again.id;
      }
      landing = again;
      return;
    }
    error_text = result.error.isEmpty()
                     ? QString("Frame %1 could not be decoded.").arg(landing->frame)
                     : result.error;
    const long long frame = end_landing(false);
    emit self->Error(2, error_text);
    emit self->landing_finished(frame, false);
    return;
  }
  if (preparing && preparing->id == result.id) {
    const long long frame = preparing->frame;
    preparing.reset();
    if (!result.image.isNull()) prepared.emplace(frame, std::move(result.image));
  }
  // Anything else was superseded or cancelled: its result is no longer wanted.
}

std::optional<std::uint64_t> PlayerWidget::Impl::request_landing(long long frame) {
  if (!decoder) return std::nullopt;
  // A preparation that has finished meanwhile counts as prepared, even before its posted
  // call arrives.
  collect_results();
  if (motion != Motion::Still) halt();
  const long long n = clamp(frame);
  if (landing && landing->frame == n) return landing->id;  // under way
  if (landing) {
    error_text = QString("The landing on frame %1 gave way to a landing on frame %2.")
                     .arg(landing->frame)
                     .arg(n);
  }
  const long long superseded = end_landing(false);
  bool shown = false;
  if (prepared && prepared->first == n) {
    put_on_screen(n, prepared->second);
    self->repaint();
    shown = true;
  } else {
    prepared.reset();
    if (preparing && preparing->frame == n) {
      landing = std::move(preparing);  // the preparation becomes the landing
      preparing.reset();
    } else {
      cancel_preparation();
      landing = start_job(n, false);
    }
    watch_progress();
  }
  const std::uint64_t job = shown ? 0 : landing->id;
  if (superseded >= 0) emit self->landing_finished(superseded, false);
  if (shown) emit self->landing_finished(n, true);
  return job;
}

long long PlayerWidget::Impl::end_landing(bool shown) {
  const std::uint64_t id = landing ? landing->id : 0;
  const long long frame = landing ? landing->frame : -1;
  if (landing) {
    landing->state->cancelled = !shown;
    landing.reset();
  }
  if (progress_timer) progress_timer->stop();
  if (progress_shown) {
    progress_shown = false;
    self->update();
  }
  for (Waiter* w : waiters) {
    if (w->done || (id != 0 && w->job != id)) continue;
    w->done = true;
    w->shown = shown;
    if (w->loop) w->loop->quit();
  }
  return frame;
}

// While a landing is under way: from kProgressDelayMs on, its progress is told and drawn.
void PlayerWidget::Impl::progress_tick() {
  if (!landing) {
    progress_timer->stop();
    return;
  }
  const long long now = clock ? clock() : steady.elapsed();
  if (!progress_shown && now - landing_started < kProgressDelayMs) return;
  const DecodeProgress p{landing->state->decoded.load(), landing->state->needed.load()};
  if (progress_shown && p.decoded == progress_told.decoded && p.needed == progress_told.needed) {
    return;
  }
  progress_shown = true;
  progress_told = p;
  emit self->landing_progress(landing->frame, p.decoded, p.needed);
  self->update();
}

void PlayerWidget::Impl::watch_progress() {
  landing_started = clock ? clock() : steady.elapsed();
  progress_shown = false;
  progress_told = {};
  progress_timer->start();
}

void PlayerWidget::Impl::cancel_preparation() {
  prepared.reset();
  if (!preparing) return;
  preparing->state->cancelled = true;
  preparing.reset();
}

void PlayerWidget::Impl::close() {
  halt();
  const bool had = decoder != nullptr;
  const long long landing_on = end_landing(false);
  finish_jobs();
  decoder.reset();
  image = QImage();
  position = 0;
  note.clear();
  file_name.clear();
  sync_controls();
  self->update();
  if (landing_on >= 0) emit self->landing_finished(landing_on, false);
  if (had) emit self->MediaChange(QString());
}

void PlayerWidget::Impl::open(const QString& name) {
  close();
  error_text.clear();
  if (name.isEmpty()) return;
  std::string error;
  DecoderOptions options;
  options.layout = PixelLayout::Xrgb32;  // what the screen paints straight from
  std::unique_ptr<VideoDecoder> opened = VideoDecoder::open(name.toStdString(), error, options);
  if (opened) {
    decoder = std::move(opened);
    if (!show(0)) {
      const QString text = error_text;
      decoder.reset();
      error_text = text;
      self->update();
      return;
    }
  } else {
    error_text = QString::fromStdString(error);
    emit self->Error(1, error_text);
    self->update();
    return;
  }
  file_name = name;
  note = QString::fromStdString(decoder->warning());
  if (slider) slider->setRange(0, static_cast<int>(std::min<long long>(last_frame(), INT32_MAX)));
  if (auto_size) fit_to_video();
  sync_controls();
  emit self->MediaChange(file_name);
  emit self->MediaSizeChange(decoder->width(), decoder->height());
  set_mode(kModeStopped);
  if (!note.isEmpty()) emit self->Warning(note);
}

void PlayerWidget::Impl::start(Motion direction, long long end) {
  if (!decoder) return;
  // Moving supersedes a landing under way.
  if (landing) error_text = QString("The landing on frame %1 gave way to playing.").arg(landing->frame);
  const long long superseded = end_landing(false);
  motion = direction;
  origin = position;
  stop_at = end;
  clock_of_motion.start();
  since_report.start();
  const double fps = decoder->frame_rate() * std::max(1, speed) / 1000.0;
  frame_timer->start(std::clamp(static_cast<int>(1000.0 / fps), 5, 1000));
  sync_controls();
  if (superseded >= 0) emit self->landing_finished(superseded, false);
  set_mode(kModePlaying);
}

void PlayerWidget::Impl::halt() {
  const bool was_moving = motion != Motion::Still;
  motion = Motion::Still;
  if (frame_timer) frame_timer->stop();
  sync_controls();
  if (was_moving) set_mode(kModeStopped);
}

// One timer tick while playing: the frame the clock says should be on show, skipping
// frames when decoding falls behind.
void PlayerWidget::Impl::tick() {
  if (!decoder || motion == Motion::Still) return;
  const double fps = decoder->frame_rate() * std::max(1, speed) / 1000.0;
  const long long advanced =
      static_cast<long long>(static_cast<double>(clock_of_motion.elapsed()) * fps / 1000.0);
  const bool forward = motion == Motion::Forward;
  long long target = forward ? origin + advanced : origin - advanced;
  const long long end = stop_at >= 0 ? stop_at : (forward ? last_frame() : 0);
  bool finished = forward ? target >= end : target <= end;
  if (finished && stop_at < 0 && repeat) {
    // Loop: start again from the other end.
    const long long span = last_frame() + 1;
    target = forward ? (target % span) : ((target % span) + span) % span;
    origin = forward ? 0 : last_frame();
    clock_of_motion.restart();
    finished = false;
    if (!show(target)) {
      halt();
      return;
    }
  } else {
    if (finished) target = end;
    if (target != position && !show(target)) {
      halt();
      return;
    }
  }
  if (finished) {
    halt();
    report();
  } else if (since_report.elapsed() >= std::max(0, update_timer)) {
    report();
  }
}

void PlayerWidget::Impl::layout_strip() {
  if (!strip) return;
  strip->setVisible(show_controls);
  strip->setGeometry(0, std::max(0, self->height() - kStripHeight), self->width(), kStripHeight);
}

void PlayerWidget::Impl::fit_to_video() {
  if (!decoder) return;
  const QSize shown = fitted_size();
  self->resize(shown.width(), shown.height() + (show_controls ? kStripHeight : 0));
}

void PlayerWidget::Impl::sync_controls() {
  if (!play_button) return;
  play_button->setText(motion == Motion::Still ? "Play" : "Stop");
  play_button->setEnabled(decoder != nullptr);
  slider->setEnabled(decoder != nullptr);
  const QSignalBlocker block(slider);
  slider->setValue(static_cast<int>(std::min<long long>(position, INT32_MAX)));
  self->setToolTip(note);
}

PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->preparer.setMaxThreadCount(1);
  impl_->lander.setMaxThreadCount(1);
  impl_->steady.start();
  impl_->progress_timer = new QTimer(this);
  impl_->progress_timer->setInterval(40);
  connect(impl_->progress_timer, &QTimer::timeout, this, [this] { impl_->progress_tick(); });
  setObjectName("ezAVIWnd");
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kDesignedSize);

  impl_->frame_timer = new QTimer(this);
  impl_->frame_timer->setTimerType(Qt::PreciseTimer);
  connect(impl_->frame_timer, &QTimer::timeout, this, [this] { impl_->tick(); });

  impl_->strip = new QWidget(this);
  impl_->strip->setObjectName("ezAVIWnd_controls");
  auto* row = new QHBoxLayout(impl_->strip);
  row->setContentsMargins(2, 2, 2, 2);
  impl_->play_button = new QPushButton("Play", impl_->strip);
  impl_->play_button->setObjectName("ezAVIWnd_play");
  impl_->play_button->setFixedHeight(kStripHeight - 4);
  impl_->slider = new QSlider(Qt::Horizontal, impl_->strip);
  impl_->slider->setObjectName("ezAVIWnd_position");
  row->addWidget(impl_->play_button);
  row->addWidget(impl_->slider, 1);
  connect(impl_->play_button, &QPushButton::clicked, this, [this] {
    if (impl_->motion == Motion::Still) {
      Play();
    } else {
      Stop();
    }
  });
  // Dragging asks for one landing after another; each supersedes the last.
  connect(impl_->slider, &QSlider::valueChanged, this,
          [this](int value) { request_landing(value); });
  impl_->sync_controls();
  impl_->layout_strip();
}

PlayerWidget::~PlayerWidget() = default;

QString PlayerWidget::FileName() const {
  return impl_->file_name;
}
void PlayerWidget::setFileName(const QString& name) {
  impl_->open(name);
}
int PlayerWidget::TimeFormat() const {
  return impl_->time_format;
}
void PlayerWidget::setTimeFormat(int format) {
  impl_->time_format = format;
}
int PlayerWidget::Zoom() const {
  return impl_->zoom;
}
void PlayerWidget::setZoom(int percent) {
  impl_->zoom = std::clamp(percent, 10, 800);
  if (impl_->auto_size) impl_->fit_to_video();
  update();
}
int PlayerWidget::Speed() const {
  return impl_->speed;
}
void PlayerWidget::setSpeed(int speed) {
  impl_->speed = std::clamp(speed, 1, 100000);
  if (impl_->motion != Motion::Still) impl_->start(impl_->motion, impl_->stop_at);
}
int PlayerWidget::Volume() const {
  return impl_->volume;
}
void PlayerWidget::setVolume(int volume) {
  impl_->volume = std::clamp(volume, 0, 1000);
}
int PlayerWidget::UpdateTimer() const {
  return impl_->update_timer;
}
void PlayerWidget::setUpdateTimer(int ms) {
  impl_->update_timer = std::max(0, ms);
}
bool PlayerWidget::AutoSize() const {
  return impl_->auto_size;
}
void PlayerWidget::setAutoSize(bool on) {
  impl_->auto_size = on;
  if (on) impl_->fit_to_video();
}
bool PlayerWidget::ShowControls() const {
  return impl_->show_controls;
}
void PlayerWidget::setShowControls(bool on) {
  if (on == impl_->show_controls) return;
  impl_->show_controls = on;
  if (impl_->auto_size && impl_->decoder) {
    impl_->fit_to_video();
  } else {
    impl_->layout_strip();
  }
  update();
}
bool PlayerWidget::Repeat() const {
  return impl_->repeat;
}
void PlayerWidget::setRepeat(bool on) {
  impl_->repeat = on;
}
int PlayerWidget::BorderStyle() const {
  return impl_->border_style;
}
void PlayerWidget::setBorderStyle(int style) {
  impl_->border_style = style != 0 ? 1 : 0;
  update();
}

double PlayerWidget::Left() const {
  return x();
}
double PlayerWidget::Top() const {
  return y();
}
double PlayerWidget::Width() const {
  return width();
}
double PlayerWidget::Height() const {
  return height();
}
namespace {
int pixels(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), -100000.0, 100000.0));
}
}  // namespace
void PlayerWidget::setLeft(double v) {
  move(pixels(v), y());
}
void PlayerWidget::setTop(double v) {
  move(x(), pixels(v));
}
void PlayerWidget::setWidth(double v) {
  resize(std::max(0, pixels(v)), height());
}
void PlayerWidget::setHeight(double v) {
  resize(width(), std::max(0, pixels(v)));
}

bool PlayerWidget::land_on(long long frame) {
  const std::optional<std::uint64_t> job = impl_->request_landing(frame);
  if (!job) return false;
  if (*job == 0) return true;  // shown at once
  // Superseded already, by a slot of landing_finished.
  if (!impl_->landing || impl_->landing->id != *job) return false;
  // Waits in a local event loop until this landing ends, however it ends; see the header
  // for what may happen meanwhile.
  Impl::Waiter waiter;
  waiter.job = *job;
  QEventLoop loop;
  waiter.loop = &loop;
  const QPointer<PlayerWidget> alive(this);
  impl_->waiters.push_back(&waiter);
  QTimer collector;
  collector.setTimerType(Qt::PreciseTimer);
  collector.setInterval(kCollectIntervalMs);
  connect(&collector, &QTimer::timeout, this, [this] { impl_->collect_results(); });
  collector.start();
  if (!waiter.done) loop.exec();
  collector.stop();
  if (!alive) return false;  // the window went meanwhile, and its waiters with it
  impl_->waiters.remove(&waiter);
  return waiter.shown;
}

bool PlayerWidget::request_landing(long long frame) {
  return impl_->request_landing(frame).has_value();
}

long long PlayerWidget::landing_frame() const {
  return impl_->landing ? impl_->landing->frame : -1;
}

bool PlayerWidget::play(long long from, long long to) {
  if (!impl_->decoder) return false;
  from = impl_->clamp(from);
  to = impl_->clamp(to);
  if (from >= to) return land_on(to);
  impl_->halt();
  if (!impl_->show(from)) return false;
  impl_->start(Motion::Forward, to);
  return true;
}

void PlayerWidget::stop() {
  impl_->halt();
  if (impl_->decoder) impl_->report();
}

void PlayerWidget::prepare(long long frame) {
  if (!impl_->decoder) return;
  const long long n = impl_->clamp(frame);
  if (impl_->preparing && impl_->preparing->frame == n) return;  // already under way
  if (impl_->prepared && impl_->prepared->first == n) return;    // ready
  if (impl_->landing && impl_->landing->frame == n) return;      // being landed on
  impl_->cancel_preparation();
  impl_->preparing = impl_->start_job(n, true);
}

long long PlayerWidget::position() const {
  return impl_->position;
}
long long PlayerWidget::frame_count() const {
  return impl_->decoder ? impl_->decoder->frame_count() : 0;
}
PlayerMode PlayerWidget::mode() const {
  if (!impl_->decoder) return PlayerMode::NotReady;
  return impl_->motion == Motion::Still ? PlayerMode::Stopped : PlayerMode::Playing;
}

void PlayerWidget::Play() {
  if (!impl_->decoder) return;
  if (impl_->position >= impl_->last_frame() && !impl_->repeat) return;
  impl_->start(Motion::Forward, -1);
}

void PlayerWidget::Stop() {
  stop();
}

void PlayerWidget::Reverse() {
  if (!impl_->decoder) return;
  if (impl_->position <= 0 && !impl_->repeat) return;
  impl_->start(Motion::Backward, -1);
}

void PlayerWidget::OpenFile(const QString& title, const QString& file_name) {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = title.toStdString();
  request.filter = std::string(kVideoFilesFilter) + "All files (*.*)|*.*|";
  request.filter_index = 1;
  const std::filesystem::path proposed(file_name.toStdString());
  request.folder = proposed.has_parent_path() ? proposed.parent_path().string() : std::string();
  request.file_name = proposed.filename().string();
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  impl_->open(chosen ? QString::fromStdString(*chosen) : QString());
}

QString PlayerWidget::SendMCIString(const QString& command) {
  using Kind = Command::Kind;
  const Command c = read_command(command);
  const bool open = mode() != PlayerMode::NotReady;
  const QString no_video = "error: no video is open";
  const auto done = [this](bool landed) { return landed ? QString() : "error: " + last_error(); };
  switch (c.kind) {
    case Kind::StatusMode:
      switch (mode()) {
        case PlayerMode::NotReady:
          return "not ready";
        case PlayerMode::Stopped:
          return "stopped";
        case PlayerMode::Playing:
          return "playing";
      }
      break;
    case Kind::StatusPosition:
      return open ? QString::number(position()) : no_video;
    case Kind::StatusLength:
      return open ? QString::number(frame_count()) : no_video;
    case Kind::StatusOther:
      return open ? "error: unknown command" : no_video;
    case Kind::Stop:
      stop();
      return "";
    case Kind::Play:
      Play();
      return "";
    case Kind::NotANumber:
      return "error: the frame number is not a number";
    case Kind::Seek:
      return open ? done(land_on(nearest_frame(c.to))) : no_video;
    case Kind::PlayFromTo:
      if (!open) return no_video;
      if (c.wait) return done(land_on(nearest_frame(c.to)));
      return done(play(nearest_frame(c.from), nearest_frame(c.to)));
    case Kind::Unknown:
      break;
  }
  return "error: unknown command";
}

QImage PlayerWidget::current_image() const {
  return impl_->image;
}
QSize PlayerWidget::shown_frame_size() const {
  return impl_->shown_size();
}
void PlayerWidget::set_room(const QSize& room) {
  if (room == impl_->room) return;
  impl_->room = room;
  if (impl_->auto_size) impl_->fit_to_video();
  update();
}
QSize PlayerWidget::room() const {
  return impl_->room;
}
QString PlayerWidget::last_error() const {
  return impl_->error_text;
}
QString PlayerWidget::warning() const {
  return impl_->note;
}
double PlayerWidget::frame_rate() const {
  return impl_->decoder ? impl_->decoder->frame_rate() : 0.0;
}
void PlayerWidget::forget_decoded_frames() {
  if (impl_->decoder) impl_->decoder->clear_cache();
}
QSize PlayerWidget::video_size() const {
  return impl_->decoder ? QSize(impl_->decoder->width(), impl_->decoder->height()) : QSize();
}
double PlayerWidget::sample_aspect() const {
  const VideoDecoder* d = impl_->decoder.get();
  return d ? static_cast<double>(d->sample_aspect_num()) / d->sample_aspect_den() : 0.0;
}
int PlayerWidget::rotation() const {
  return impl_->decoder ? impl_->decoder->rotation() : 0;
}
QSize PlayerWidget::display_size() const {
  const VideoDecoder* d = impl_->decoder.get();
  return d ? QSize(d->display_width(), d->display_height()) : QSize();
}
const VideoDecoder* PlayerWidget::decoder() const {
  return impl_->decoder.get();
}
void PlayerWidget::set_preparation_hook(std::function<void(long long)> hook) {
  impl_->preparation_hook = std::move(hook);
}
void PlayerWidget::set_landing_hook(std::function<void(long long, long long)> hook) {
  impl_->landing_hook = std::move(hook);
}
void PlayerWidget::set_progress_clock(std::function<long long()> clock) {
  impl_->clock = std::move(clock);
}

void PlayerWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area(0, 0, width(), impl_->picture_height());
  if (area.height() < height()) {
    painter.fillRect(QRect(0, area.height(), width(), height() - area.height()),
                     palette().window());
  }
  painter.fillRect(area, Qt::black);
  if (!impl_->image.isNull()) {
    // A frame scaled down to the room is smoothed; one magnified keeps its pixels sharp.
    const QSize shown = impl_->shown_size();
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          shown.width() < impl_->image.width() || shown.height() < impl_->image.height());
    painter.drawImage(QRect(QPoint(0, 0), shown), impl_->image);
    if (impl_->progress_shown && impl_->landing) {
      paint_progress(painter, area, impl_->landing->frame, impl_->progress_told);
    }
  } else if (!impl_->error_text.isEmpty()) {
    painter.setPen(Qt::white);
    painter.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     impl_->error_text);
  }
  if (impl_->border_style != 0) {
    painter.setPen(Qt::darkGray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void PlayerWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  impl_->layout_strip();
}

}  // namespace pathvane

#include "platform/player_widget.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <future>
#include <optional>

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

// Copies a decoded picture into `into` in the form the screen paints fastest (RGB32),
// in the memory `into` already has when it is the right size and nobody else holds it.
void put_on_screen_image(const RgbPicture& picture, QImage& into) {
  const QImage decoded(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                       QImage::Format_RGB888);
  if (into.size() != decoded.size() || into.format() != QImage::Format_RGB32) {
    into = decoded.convertToFormat(QImage::Format_RGB32);
    return;
  }
  QPainter painter(&into);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), decoded);
}

}  // namespace

long long nearest_frame(double value) {
  if (!(value > 0)) return 0;
  const double rounded = std::floor(value + 0.5);
  // 2^63: the first value a long long cannot hold.
  constexpr double kBeyond = 9223372036854775808.0;
  return rounded >= kBeyond ? LLONG_MAX : static_cast<long long>(rounded);
}

struct PlayerWidget::Impl {
  PlayerWidget* self = nullptr;
  QString file_name;
  int time_format = 0, zoom = 100, speed = 1000, volume = 1000, update_timer = 500;
  bool auto_size = true, show_controls = true, repeat = false;
  int border_style = 0;

  std::unique_ptr<VideoDecoder> decoder;
  // The frame being decoded in the background for a landing to come. Its result always
  // arrives: the picture, or a null one when anything went wrong or it was cancelled.
  struct Preparation {
    long long frame = -1;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::future<QImage> picture;
  };
  std::optional<Preparation> preparing;
  std::function<void(long long)> preparation_hook;
  // One thread does the preparations, one after another; every preparation is over
  // before the decoder goes (see close and ~Impl).
  QThreadPool preparer;
  long long position = 0;
  QImage image;
  QString error_text;
  QString note;

  // Moving.
  Motion motion = Motion::Still;
  long long origin = 0;    // frame at which the clock started
  long long stop_at = -1;  // last frame of "play from A to B", -1 for the video's end
  QElapsedTimer clock;
  QElapsedTimer since_report;
  QTimer* frame_timer = nullptr;

  // Control strip.
  QWidget* strip = nullptr;
  QPushButton* play_button = nullptr;
  QSlider* slider = nullptr;

  long long last_frame() const { return decoder ? decoder->frame_count() - 1 : 0; }
  long long clamp(long long frame) const { return std::clamp(frame, 0LL, last_frame()); }
  int picture_height() const {
    return std::max(0, self->height() - (show_controls ? kStripHeight : 0));
  }

  ~Impl() { finish_preparations(); }  // before the decoder goes
  bool show(long long frame);
  void start_preparation(long long frame);
  // The picture prepared for frame, waited for; null when none was prepared for it. A
  // preparation of another frame is cancelled, not waited for.
  QImage take_preparation(long long frame);
  void cancel_preparation();
  // Cancels the preparation under way and waits until the preparing thread is idle.
  void finish_preparations() {
    cancel_preparation();
    preparer.waitForDone();
  }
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

// Decodes frame and puts it on screen; false (nothing changed) when it cannot.
bool PlayerWidget::Impl::show(long long frame) {
  if (!decoder) return false;
  if (QImage prepared = take_preparation(frame); !prepared.isNull()) {
    image = std::move(prepared);
  } else {
    RgbPicture picture;
    std::string error;
    if (!decoder->picture(frame, picture, error)) {
      error_text = QString::fromStdString(error);
      emit self->Error(2, error_text);
      return false;
    }
    put_on_screen_image(picture, image);
  }
  position = frame;
  sync_controls();
  self->update();
  emit self->frame_shown(frame);
  return true;
}

void PlayerWidget::Impl::start_preparation(long long frame) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto promise = std::make_shared<std::promise<QImage>>();
  Preparation started{frame, cancelled, promise->get_future()};
  // The promise is kept whatever the work throws: a landing never waits in vain, and on
  // a null picture it decodes the frame itself and reports what fails.
  auto work = [decoder = decoder.get(), frame, cancelled, promise, hook = preparation_hook] {
    QImage image;
    try {
      if (hook) hook(frame);
      RgbPicture picture;
      std::string error;
      const auto unwanted = [&cancelled] { return cancelled->load(); };
      if (!unwanted() && decoder->picture(frame, picture, error, unwanted)) {
        put_on_screen_image(picture, image);
      }
    } catch (...) {
      image = QImage();
    }
    promise->set_value(std::move(image));
  };
  try {
    preparer.start(std::move(work));
  } catch (...) {
    return;  // nothing prepared: the landing decodes the frame itself
  }
  preparing = std::move(started);
}

QImage PlayerWidget::Impl::take_preparation(long long frame) {
  if (!preparing) return {};
  Preparation taken = std::move(*preparing);
  preparing.reset();
  if (taken.frame != frame) {
    taken.cancelled->store(true);
    return {};
  }
  try {
    return taken.picture.get();
  } catch (...) {
    return {};  // never delivered: the landing decodes the frame itself
  }
}

void PlayerWidget::Impl::cancel_preparation() {
  if (!preparing) return;
  preparing->cancelled->store(true);
  preparing.reset();
}

void PlayerWidget::Impl::close() {
  halt();
  const bool had = decoder != nullptr;
  finish_preparations();
  decoder.reset();
  image = QImage();
  position = 0;
  note.clear();
  file_name.clear();
  sync_controls();
  self->update();
  if (had) emit self->MediaChange(QString());
}

void PlayerWidget::Impl::open(const QString& name) {
  close();
  error_text.clear();
  if (name.isEmpty()) return;
  std::string error;
  std::unique_ptr<VideoDecoder> opened = VideoDecoder::open(name.toStdString(), error);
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
  motion = direction;
  origin = position;
  stop_at = end;
  clock.start();
  since_report.start();
  const double fps = decoder->frame_rate() * std::max(1, speed) / 1000.0;
  frame_timer->start(std::clamp(static_cast<int>(1000.0 / fps), 5, 1000));
  sync_controls();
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
      static_cast<long long>(static_cast<double>(clock.elapsed()) * fps / 1000.0);
  const bool forward = motion == Motion::Forward;
  long long target = forward ? origin + advanced : origin - advanced;
  const long long end = stop_at >= 0 ? stop_at : (forward ? last_frame() : 0);
  bool finished = forward ? target >= end : target <= end;
  if (finished && stop_at < 0 && repeat) {
    // Loop: start again from the other end.
    const long long span = last_frame() + 1;
    target = forward ? (target % span) : ((target % span) + span) % span;
    origin = forward ? 0 : last_frame();
    clock.restart();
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
  const int w = decoder->width() * zoom / 100;
  const int h = decoder->height() * zoom / 100 + (show_controls ? kStripHeight : 0);
  self->resize(w, h);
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
  connect(impl_->slider, &QSlider::valueChanged, this, [this](int value) { land_on(value); });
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
  if (!impl_->decoder) return false;
  impl_->halt();
  if (!impl_->show(impl_->clamp(frame))) return false;
  repaint();
  return true;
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
  impl_->cancel_preparation();
  impl_->start_preparation(n);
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
  return impl_->image.isNull() ? QSize() : impl_->image.size() * impl_->zoom / 100;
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
const VideoDecoder* PlayerWidget::decoder() const {
  return impl_->decoder.get();
}
void PlayerWidget::set_preparation_hook(std::function<void(long long)> hook) {
  impl_->preparation_hook = std::move(hook);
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
    const QSize size = impl_->image.size() * impl_->zoom / 100;
    painter.drawImage(QRect(QPoint(0, 0), size), impl_->image);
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

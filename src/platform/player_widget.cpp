/*
 * Wraps a PlayerController in a widget: every property and call passes through to the controller,
 * and the controller's signals come back out as the widget's own. The picture is painted at the
 * video's display size times the zoom, bounded by the room, with a control strip below it. Data
 * flows one way. The controller emits picture_changed, which leads to a repaint or update.
 * paintEvent then reads the controller's image, progress and error text. state_changed resyncs the
 * strip's button and slider, and opened sets the slider's range and fits the window. The
 * controller must exist before follow_controller connects to it, and it is disconnected before it
 * is destroyed.
 */
#include "platform/player_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/picture_fit.h"
#include "platform/operator_dialogs.h"
#include "platform/player_controller.h"
#include "media/video_decoder.h"

namespace pathvane {
namespace {

// The strip's height is taken off the picture area when controls show, and added back when the
// window fits the video.
constexpr int kStripHeight = 30;
constexpr QSize kDesignedSize{233, 161};
using Motion = PlayerController::Motion;
// Keeps the widget's published progress delay equal to the controller's, so the two cannot drift
// apart.
static_assert(PlayerWidget::kProgressDelayMs == PlayerController::kProgressDelayMs);

// A long landing's progress across the bottom of the picture: a bar filled to the share
// decoded and, where there is room, "Decoding frame N: D of M pictures".
void paint_progress(QPainter& painter, const QRect& area, long long frame,
                    const DecodeProgress& p) {
  // Sixth of the area's height, kept to 6–22 pixels. A 300-pixel area gives 50, clamped to 22; a
  // 48-pixel area gives 8, which draws the bar but no text.
  const int height = std::clamp(area.height() / 6, 6, 22);
  const QRect band(area.left(), area.bottom() - height + 1, area.width(), height);
  painter.fillRect(band, QColor(0, 0, 0, 170));
  // Clamped so that decoded above needed still fills no more than the band; needed of 0 gives an
  // empty bar. For example, 30 of 120 gives 0.25, so a 400-pixel band fills 100 pixels.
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

// Converts a double property to pixels: NaN or infinity gives 0, and the value is rounded and
// bounded to ±100000 before the int cast. For example, 12.5 becomes 13 and -3.5 becomes -4.
int pixels(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), -100000.0, 100000.0));
}

}  // namespace

// The window's own state: how it shows the controller's picture, and its control strip.
struct PlayerWidget::Impl {
  PlayerWidget* self = nullptr;
  std::unique_ptr<PlayerController> controller;
  int time_format = 0, zoom = 100, volume = 1000;
  bool auto_size = true, show_controls = true;
  int border_style = 0;
  QSize room;  // the most the picture may take; empty: no bound

  // Control strip.
  QWidget* strip = nullptr;
  QPushButton* play_button = nullptr;
  QSlider* slider = nullptr;

  // Valid from the constructor until the destructor resets the controller.
  PlayerController& c() const { return *controller; }
  // The size the frame is shown at: the video's display size times the zoom, scaled
  // down to the room when larger.
  QSize shown_size() const {
    // Empty until a video is open and a frame has been shown, so paintEvent never scales to a
    // stale size.
    if (!c().decoder() || c().image().isNull()) return {};
    return fitted_size();
  }
  // Needs an open decoder; every caller checks for one first.
  QSize fitted_size() const {
    const VideoDecoder& d = *c().decoder();
    const PictureSize shown = fitted_picture_size({d.display_width(), d.display_height()}, zoom,
                                                  {room.width(), room.height()});
    return {shown.width, shown.height};
  }
  int picture_height() const {
    // Never negative, even when the window is shorter than the strip.
    return std::max(0, self->height() - (show_controls ? kStripHeight : 0));
  }
  void layout_strip();
  void fit_to_video();
  void sync_controls();
  void follow_controller();
};

void PlayerWidget::Impl::layout_strip() {
  if (!strip) return;
  strip->setVisible(show_controls);
  // The strip's top stays at 0 or below when the window is shorter than the strip. Its geometry is
  // set even when hidden, so it is in place when shown again.
  strip->setGeometry(0, std::max(0, self->height() - kStripHeight), self->width(), kStripHeight);
}

void PlayerWidget::Impl::fit_to_video() {
  if (!c().decoder()) return;
  const QSize shown = fitted_size();
  // The window is the fitted picture plus the strip. For example, 640×360 with controls becomes
  // 640×390.
  self->resize(shown.width(), shown.height() + (show_controls ? kStripHeight : 0));
}

void PlayerWidget::Impl::sync_controls() {
  if (!play_button) return;
  const bool open = c().decoder() != nullptr;
  play_button->setText(c().motion() == Motion::Still ? "Play" : "Stop");
  play_button->setEnabled(open);
  slider->setEnabled(open);
  // Without the blocker, setting the value would emit valueChanged, and the slider's handler would
  // ask for a landing on the frame just shown.
  const QSignalBlocker block(slider);
  // The slider holds ints, so positions past INT32_MAX pin at its end.
  slider->setValue(static_cast<int>(std::min<long long>(c().position(), INT32_MAX)));
  self->setToolTip(c().note());
}

// The window tells on what its controller tells, and paints what it shows.
void PlayerWidget::Impl::follow_controller() {
  PlayerController* from = controller.get();
  connect(from, &PlayerController::PosChanged, self, &PlayerWidget::PosChanged);
  connect(from, &PlayerController::Error, self, &PlayerWidget::Error);
  connect(from, &PlayerController::MediaChange, self, &PlayerWidget::MediaChange);
  connect(from, &PlayerController::MediaSizeChange, self, &PlayerWidget::MediaSizeChange);
  connect(from, &PlayerController::ModeChanged, self, &PlayerWidget::ModeChanged);
  connect(from, &PlayerController::Warning, self, &PlayerWidget::Warning);
  connect(from, &PlayerController::frame_shown, self, &PlayerWidget::frame_shown);
  connect(from, &PlayerController::landing_progress, self, &PlayerWidget::landing_progress);
  connect(from, &PlayerController::landing_finished, self, &PlayerWidget::landing_finished);
  // repaint paints before returning, so a frame is on screen at once; update lets Qt merge several
  // changes into one later paint.
  connect(from, &PlayerController::picture_changed, self, [this](bool now) {
    if (now) {
      self->repaint();
    } else {
      self->update();
    }
  });
  connect(from, &PlayerController::state_changed, self, [this] { sync_controls(); });
  // Runs before the controller tells anyone else, so listeners already see the new range and
  // window size.
  connect(from, &PlayerController::opened, self, [this] {
    if (slider) {
      // The range runs 0 to the last frame, capped like the slider's value.
      slider->setRange(0, static_cast<int>(std::min<long long>(c().last_frame(), INT32_MAX)));
    }
    if (auto_size) fit_to_video();
  });
}

PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->controller = std::make_unique<PlayerController>();
  setObjectName("ezAVIWnd");
  // paintEvent fills every pixel (the black area plus the palette-filled strip region), so Qt need
  // not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kDesignedSize);

  impl_->strip = new QWidget(this);
  impl_->strip->setObjectName("ezAVIWnd_controls");
  auto* row = new QHBoxLayout(impl_->strip);
  row->setContentsMargins(2, 2, 2, 2);
  impl_->play_button = new QPushButton("Play", impl_->strip);
  impl_->play_button->setObjectName("ezAVIWnd_play");
  // Leaves room for the layout's 2-pixel top and bottom margins.
  impl_->play_button->setFixedHeight(kStripHeight - 4);
  impl_->slider = new QSlider(Qt::Horizontal, impl_->strip);
  impl_->slider->setObjectName("ezAVIWnd_position");
  row->addWidget(impl_->play_button);
  row->addWidget(impl_->slider, 1);
  connect(impl_->play_button, &QPushButton::clicked, this, [this] {
    if (impl_->c().motion() == Motion::Still) {
      Play();
    } else {
      Stop();
    }
  });
  // Dragging asks for one landing after another; each supersedes the last.
  connect(impl_->slider, &QSlider::valueChanged, this,
          [this](int value) { request_landing(value); });
  // Connect first, then show the initial state: with no video, the button and slider start
  // disabled.
  impl_->follow_controller();
  impl_->sync_controls();
  impl_->layout_strip();
}

PlayerWidget::~PlayerWidget() {
  // The controller goes first, telling this window nothing more on its way.
  impl_->controller->disconnect(this);
  impl_->controller.reset();
}

QString PlayerWidget::FileName() const {
  return impl_->c().file_name();
}
void PlayerWidget::setFileName(const QString& name) {
  impl_->c().open(name);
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
  // Zoom is a percentage kept to 10–800, and the window refits at once when auto-sizing.
  impl_->zoom = std::clamp(percent, 10, 800);
  if (impl_->auto_size) impl_->fit_to_video();
  update();
}
int PlayerWidget::Speed() const {
  return impl_->c().speed();
}
void PlayerWidget::setSpeed(int speed) {
  // Kept to 1–100000 before the controller sees it.
  impl_->c().set_speed(std::clamp(speed, 1, 100000));
}
int PlayerWidget::Volume() const {
  return impl_->volume;
}
void PlayerWidget::setVolume(int volume) {
  impl_->volume = std::clamp(volume, 0, 1000);
}
int PlayerWidget::UpdateTimer() const {
  return impl_->c().update_timer();
}
void PlayerWidget::setUpdateTimer(int ms) {
  // Negative intervals become 0.
  impl_->c().set_update_timer(std::max(0, ms));
}
bool PlayerWidget::AutoSize() const {
  return impl_->auto_size;
}
void PlayerWidget::setAutoSize(bool on) {
  impl_->auto_size = on;
  // Turning auto-size off leaves the current size as it is.
  if (on) impl_->fit_to_video();
}
bool PlayerWidget::ShowControls() const {
  return impl_->show_controls;
}
void PlayerWidget::setShowControls(bool on) {
  // No change means no relayout or repaint.
  if (on == impl_->show_controls) return;
  impl_->show_controls = on;
  // With a video open, refitting grows or shrinks the window by the strip's height, and the resize
  // relays the strip. Otherwise the window keeps its size, and the picture area absorbs the
  // change.
  if (impl_->auto_size && impl_->c().decoder()) {
    impl_->fit_to_video();
  } else {
    impl_->layout_strip();
  }
  update();
}
bool PlayerWidget::Repeat() const {
  return impl_->c().repeat();
}
void PlayerWidget::setRepeat(bool on) {
  impl_->c().set_repeat(on);
}
int PlayerWidget::BorderStyle() const {
  return impl_->border_style;
}
void PlayerWidget::setBorderStyle(int style) {
  // Any nonzero style is stored as 1.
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
void PlayerWidget::setLeft(double v) {
  move(pixels(v), y());
}
void PlayerWidget::setTop(double v) {
  move(x(), pixels(v));
}
void PlayerWidget::setWidth(double v) {
  // Negative sizes become 0.
  resize(std::max(0, pixels(v)), height());
}
void PlayerWidget::setHeight(double v) {
  resize(width(), std::max(0, pixels(v)));
}

bool PlayerWidget::land_on(long long frame) {
  return impl_->c().land_on(frame);
}
bool PlayerWidget::request_landing(long long frame) {
  // True whenever a video is open, including when the frame was shown at once (job 0).
  return impl_->c().request_landing(frame).has_value();
}
long long PlayerWidget::landing_frame() const {
  return impl_->c().landing_frame();
}
bool PlayerWidget::play(long long from, long long to) {
  return impl_->c().play(from, to);
}
void PlayerWidget::stop() {
  impl_->c().stop();
}
void PlayerWidget::prepare(long long frame) {
  impl_->c().prepare(frame);
}
long long PlayerWidget::position() const {
  return impl_->c().position();
}
long long PlayerWidget::frame_count() const {
  return impl_->c().decoder() ? impl_->c().decoder()->frame_count() : 0;
}
PlayerMode PlayerWidget::mode() const {
  // NotReady whenever no decoder is open, whatever the motion.
  if (!impl_->c().decoder()) return PlayerMode::NotReady;
  return impl_->c().motion() == Motion::Still ? PlayerMode::Stopped : PlayerMode::Playing;
}

void PlayerWidget::Play() {
  impl_->c().play_on(Motion::Forward);
}
void PlayerWidget::Stop() {
  stop();
}
void PlayerWidget::Reverse() {
  impl_->c().play_on(Motion::Backward);
}

void PlayerWidget::OpenFile(const QString& title, const QString& file_name) {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = title.toStdString();
  request.filter = std::string(kVideoFilesFilter) + "All files (*.*)|*.*|";
  request.filter_index = 1;
  const std::filesystem::path proposed(file_name.toStdString());
  // No parent in the proposed name means no starting folder.
  request.folder = proposed.has_parent_path() ? proposed.parent_path().string() : std::string();
  request.file_name = proposed.filename().string();
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  // A cancelled dialog passes an empty name, which closes the open video.
  impl_->c().open(chosen ? QString::fromStdString(*chosen) : QString());
}

QString PlayerWidget::SendMCIString(const QString& command) {
  return answer_player_command(*this, command);
}

QImage PlayerWidget::current_image() const {
  return impl_->c().image();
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
  return impl_->c().error_text();
}
QString PlayerWidget::warning() const {
  return impl_->c().note();
}
double PlayerWidget::frame_rate() const {
  return impl_->c().decoder() ? impl_->c().decoder()->frame_rate() : 0.0;
}
void PlayerWidget::forget_decoded_frames() {
  if (VideoDecoder* d = impl_->c().decoder()) d->clear_cache();
}
QSize PlayerWidget::video_size() const {
  const VideoDecoder* d = impl_->c().decoder();
  return d ? QSize(d->width(), d->height()) : QSize();
}
double PlayerWidget::sample_aspect() const {
  const VideoDecoder* d = impl_->c().decoder();
  return d ? static_cast<double>(d->sample_aspect_num()) / d->sample_aspect_den() : 0.0;
}
int PlayerWidget::rotation() const {
  return impl_->c().decoder() ? impl_->c().decoder()->rotation() : 0;
}
QSize PlayerWidget::display_size() const {
  const VideoDecoder* d = impl_->c().decoder();
  return d ? QSize(d->display_width(), d->display_height()) : QSize();
}
const VideoDecoder* PlayerWidget::decoder() const {
  return impl_->c().decoder();
}
void PlayerWidget::set_preparation_hook(std::function<void(long long)> hook) {
  impl_->c().set_preparation_hook(std::move(hook));
}
void PlayerWidget::set_landing_hook(std::function<void(long long, long long)> hook) {
  impl_->c().set_landing_hook(std::move(hook));
}
void PlayerWidget::set_progress_clock(std::function<long long()> clock) {
  impl_->c().set_progress_clock(std::move(clock));
}

void PlayerWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area(0, 0, width(), impl_->picture_height());
  // When controls show, the strip's band is filled with the window colour, and the picture area is
  // filled black.
  if (area.height() < height()) {
    painter.fillRect(QRect(0, area.height(), width(), height() - area.height()),
                     palette().window());
  }
  painter.fillRect(area, Qt::black);
  const PlayerController& c = impl_->c();
  const QImage& image = c.image();
  if (!image.isNull()) {
    // A frame scaled down to the room is smoothed; one magnified keeps its pixels sharp.
    const QSize shown = impl_->shown_size();
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          shown.width() < image.width() || shown.height() < image.height());
    // Drawn from the top-left; any part of the area it does not cover stays black.
    painter.drawImage(QRect(QPoint(0, 0), shown), image);
    // The progress band spans the whole picture area, not just the drawn frame.
    if (c.progress_shown()) paint_progress(painter, area, c.landing_frame(), c.progress());
  } else if (!c.error_text().isEmpty()) {
    painter.setPen(Qt::white);
    painter.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     c.error_text());
  }
  if (impl_->border_style != 0) {
    painter.setPen(Qt::darkGray);
    // Pulled in one pixel so the outline's right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void PlayerWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the strip pinned to the bottom edge at the new width.
  impl_->layout_strip();
}

}  // namespace pathvane

// Placeholder implementation: holds the properties, opens nothing. The FFmpeg player
// replaces it.
#include "platform/player_widget.h"

#include <QPainter>

namespace pathvane {

struct PlayerWidget::Impl {
  QString file_name;
  int time_format = 0, zoom = 100, speed = 1000, volume = 1000, update_timer = 500;
  bool auto_size = true, show_controls = true, repeat = false;
  int border_style = 0;
};

PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
  setObjectName("ezAVIWnd");
  resize(233, 161);
}

PlayerWidget::~PlayerWidget() = default;

QString PlayerWidget::FileName() const { return impl_->file_name; }
void PlayerWidget::setFileName(const QString& name) { impl_->file_name = name; }
int PlayerWidget::TimeFormat() const { return impl_->time_format; }
void PlayerWidget::setTimeFormat(int format) { impl_->time_format = format; }
int PlayerWidget::Zoom() const { return impl_->zoom; }
void PlayerWidget::setZoom(int percent) { impl_->zoom = percent; }
int PlayerWidget::Speed() const { return impl_->speed; }
void PlayerWidget::setSpeed(int speed) { impl_->speed = speed; }
int PlayerWidget::Volume() const { return impl_->volume; }
void PlayerWidget::setVolume(int volume) { impl_->volume = volume; }
int PlayerWidget::UpdateTimer() const { return impl_->update_timer; }
void PlayerWidget::setUpdateTimer(int ms) { impl_->update_timer = ms; }
bool PlayerWidget::AutoSize() const { return impl_->auto_size; }
void PlayerWidget::setAutoSize(bool on) { impl_->auto_size = on; }
bool PlayerWidget::ShowControls() const { return impl_->show_controls; }
void PlayerWidget::setShowControls(bool on) { impl_->show_controls = on; }
bool PlayerWidget::Repeat() const { return impl_->repeat; }
void PlayerWidget::setRepeat(bool on) { impl_->repeat = on; }
int PlayerWidget::BorderStyle() const { return impl_->border_style; }
void PlayerWidget::setBorderStyle(int style) { impl_->border_style = style; }
double PlayerWidget::Left() const { return x(); }
double PlayerWidget::Top() const { return y(); }
double PlayerWidget::Width() const { return width(); }
double PlayerWidget::Height() const { return height(); }
void PlayerWidget::setLeft(double v) { move(static_cast<int>(v), y()); }
void PlayerWidget::setTop(double v) { move(x(), static_cast<int>(v)); }
void PlayerWidget::setWidth(double v) { resize(static_cast<int>(v), height()); }
void PlayerWidget::setHeight(double v) { resize(width(), static_cast<int>(v)); }
void PlayerWidget::Play() {}
void PlayerWidget::Stop() {}
void PlayerWidget::Reverse() {}
void PlayerWidget::OpenFile(const QString&, const QString&) {}
QString PlayerWidget::SendMCIString(const QString&) { return "not ready"; }
long long PlayerWidget::position() const { return 0; }
long long PlayerWidget::frame_count() const { return 0; }
QImage PlayerWidget::current_image() const { return {}; }

void PlayerWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}

}  // namespace pathvane

/*
 * Builds hidden player controls on the screen and wires each one to the PlayerWidget. A button
 * reads its field, hands the value to the player only when it parses and lies in range, and then
 * writes the player's own value back. The field therefore ends showing what the player really
 * holds. Check boxes pass their state straight to the player and start from its settings. Every
 * control is kept in controls_ so that skier_name_typed can show them all at once.
 */
#include "screens/extra_player_controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "core/number_text.h"
#include "platform/player_widget.h"
#include "screens/placed_control.h"

namespace pathvane {
namespace {

QString text_of(double value) {
  return QString::fromStdString(general_form(value));
}

// An empty optional here means the player is left unchanged and the field is simply refreshed.
std::optional<double> typed_number(const QLineEdit* field) {
  return leading_number(field->text().toStdString());
}

}  // namespace

ExtraPlayerControls::ExtraPlayerControls(QWidget& screen, PlayerWidget& player,
                                         const QString& reveal_word)
    : QObject(&screen), screen_(screen), player_(player), reveal_word_(reveal_word) {
  // Two columns from x 238 to 608 and y 256 to 512: button and field pairs on the left,
  // Reverse and the check boxes on the right.
  constexpr int kLeft = 238, kFieldLeft = 238 + 135 + 2, kRight = 480, kTop = 256, kRow = 38;
  // Each row names the member pointers to fill, so one loop places and records all seven button
  // and field pairs.
  struct Pair {
    QPushButton** button;
    const char* button_name;
    const char* caption;
    QLineEdit** field;
    const char* field_name;
    const char* text;
  };
  const Pair pairs[] = {
      {&cmdZoom_, "cmdZoom", "Zoom (default = 100%)", &txtZoom_, "txtZoom", "100"},
      {&cmdVolume_, "cmdVolume", "Volume (0 - 1000)", &txtVolume_, "txtVolume", "1000"},
      {&cmdSpeed_, "cmdSpeed", "Speed (default = 1000)", &txtSpeed_, "txtSpeed", "1000"},
      {&cmdSendString_, "cmdSendString", "Send MCIString", &txtMCIString_, "txtMCIString",
       "status position"},
      {&cmdSetUTimer_, "cmdSetUTimer", "Set Update Timer", &txtUTimer_, "txtUTimer", "500"},
      {&cmdSetWidth_, "cmdSetWidth", "Set Width", &txtWidth_, "txtWidth", "0"},
      {&cmdSetHeight_, "cmdSetHeight", "Set Height", &txtHeight_, "txtHeight", "0"},
  };
  int row = 0;
  for (const Pair& p : pairs) {
    // Rows are 38 apart from y 256, so the seventh pair (row 6) sits at 256 + 6 × 38 = 484. Each
    // field starts at 375, 2 to the right of its 135-wide button.
    const int y = kTop + kRow * row++;
    *p.button = placed<QPushButton>(&screen, p.button_name, p.caption, {kLeft, y, 135, 25});
    *p.field = placed<QLineEdit>(&screen, p.field_name, p.text, {kFieldLeft, y, 94, 25});
    controls_.push_back(*p.button);
    controls_.push_back(*p.field);
  }
  reverse_ = placed<QPushButton>(&screen, "cmdControl_2", "Reverse", {kRight, kTop, 128, 25});
  controls_.push_back(reverse_);
  // Boxes fill the right column from row 1, below Reverse in row 0; Show Border at row 4 sits at
  // 256 + 4 × 38 = 408.
  const auto box = [&](const char* name, const char* caption, int rows) {
    auto* b = placed<QCheckBox>(&screen, name, caption, {kRight, kTop + rows * kRow, 128, 25});
    controls_.push_back(b);
    return b;
  };
  chkAutoSize_ = box("chkAutoSize", "AutoSize Window", 1);
  chkShowCtls_ = box("chkShowCtls", "Show Controls", 2);
  chkRepeat_ = box("chkRepeat", "Repeat", 3);
  chkBorder_ = box("chkBorder", "Show Border", 4);
  // All stay hidden until skier_name_typed sees the reveal word.
  for (QWidget* w : controls_) w->hide();
  // The player window lies over the extra controls when its video is large.
  player_.raise();

  connect(cmdZoom_, &QPushButton::clicked, this,
          [this] { apply_whole_number(txtZoom_, &PlayerWidget::setZoom, &PlayerWidget::Zoom); });
  connect(cmdVolume_, &QPushButton::clicked, this, [this] {
    apply_whole_number(txtVolume_, &PlayerWidget::setVolume, &PlayerWidget::Volume);
  });
  connect(cmdSpeed_, &QPushButton::clicked, this,
          [this] { apply_whole_number(txtSpeed_, &PlayerWidget::setSpeed, &PlayerWidget::Speed); });
  connect(cmdSetUTimer_, &QPushButton::clicked, this, [this] {
    apply_whole_number(txtUTimer_, &PlayerWidget::setUpdateTimer, &PlayerWidget::UpdateTimer);
  });
  connect(cmdSetWidth_, &QPushButton::clicked, this, [this] { apply_width(); });
  connect(cmdSetHeight_, &QPushButton::clicked, this, [this] { apply_height(); });
  connect(cmdSendString_, &QPushButton::clicked, this, [this] { send_command(); });
  connect(reverse_, &QPushButton::clicked, this, [this] { player_.Reverse(); });
  connect(chkAutoSize_, &QCheckBox::clicked, this, [this](bool on) { player_.setAutoSize(on); });
  connect(chkShowCtls_, &QCheckBox::clicked, this,
          [this](bool on) { player_.setShowControls(on); });
  connect(chkRepeat_, &QCheckBox::clicked, this, [this](bool on) { player_.setRepeat(on); });
  connect(chkBorder_, &QCheckBox::clicked, this,
          [this](bool on) { player_.setBorderStyle(on ? 1 : 0); });

  // setChecked does not emit clicked, so these lines only mirror the player's settings and send
  // nothing back to it.
  chkAutoSize_->setChecked(player_.AutoSize());
  chkShowCtls_->setChecked(player_.ShowControls());
  chkRepeat_->setChecked(player_.Repeat());
  chkBorder_->setChecked(player_.BorderStyle() != 0);
}

void ExtraPlayerControls::skier_name_typed(const QString& text) {
  // The match must be exact, and an empty reveal word never reveals anything, not even for an
  // empty field.
  if (text != reveal_word_ || reveal_word_.isEmpty()) return;
  for (QWidget* w : controls_) w->show();
  // Raised again so the player window stays above the controls that have just appeared.
  player_.raise();
}

void ExtraPlayerControls::show_player_values() {
  txtZoom_->setText(text_of(player_.Zoom()));
  txtVolume_->setText(text_of(player_.Volume()));
  txtSpeed_->setText(text_of(player_.Speed()));
  txtUTimer_->setText(text_of(player_.UpdateTimer()));
  txtWidth_->setText(text_of(player_.Width()));
  txtHeight_->setText(text_of(player_.Height()));
}

void ExtraPlayerControls::scale_window(double factor) {
  // The fields are read with number_value rather than typed_number. Each scaled size is applied
  // only within 0 to 32767: for example, 20000 × 2 = 40000 leaves that size unchanged. The fields
  // then show the player's actual width and height.
  const double w = number_value(txtWidth_->text().toStdString()) * factor;
  const double h = number_value(txtHeight_->text().toStdString()) * factor;
  if (w >= 0 && w <= 32767) player_.setWidth(w);
  if (h >= 0 && h <= 32767) player_.setHeight(h);
  txtWidth_->setText(text_of(player_.Width()));
  txtHeight_->setText(text_of(player_.Height()));
}

void ExtraPlayerControls::apply_whole_number(QLineEdit* field, void (PlayerWidget::*setter)(int),
                                             int (PlayerWidget::*getter)() const) {
  const std::optional<double> value = typed_number(field);
  // Text that is not a number changes nothing; the field shows the player's value again.
  if (value) {
    // Rounds half to even, so 2.5 becomes 2 and 3.5 becomes 4. The bounds keep the value within
    // ±2147483647 before the cast to int.
    const double whole = round_half_even(*value);
    if (whole >= -2147483647.0 && whole <= 2147483647.0) {
      (player_.*setter)(static_cast<int>(whole));
    }
  }
  // Written back even when nothing was applied, so a rejected entry is replaced by the player's
  // current value.
  field->setText(text_of((player_.*getter)()));
}

void ExtraPlayerControls::apply_width() {
  const std::optional<double> value = typed_number(txtWidth_);
  // Width takes the typed value unrounded, but only when it lies between 0 and 32767.
  if (value && *value >= 0 && *value <= 32767) player_.setWidth(*value);
  txtWidth_->setText(text_of(player_.Width()));
}

void ExtraPlayerControls::apply_height() {
  const std::optional<double> value = typed_number(txtHeight_);
  if (value && *value >= 0 && *value <= 32767) player_.setHeight(*value);
  txtHeight_->setText(text_of(player_.Height()));
}

void ExtraPlayerControls::send_command() {
  // A non-empty reply goes to the screen's title bar; an empty reply leaves the title as it was.
  const QString reply = player_.SendMCIString(txtMCIString_->text());
  if (!reply.isEmpty()) screen_.setWindowTitle(reply);
}

}  // namespace pathvane

#pragma once
// The video screen's extra player controls, hidden until the skier-name field holds the
// reveal word: fields for the player's zoom, volume, speed, update timer, width and height
// with a button each that applies the field, a field of command strings for the player,
// Reverse, and the check boxes AutoSize Window, Show Controls, Repeat and Show Border.
#include <QObject>
#include <QString>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pathvane {

class PlayerWidget;

class ExtraPlayerControls : public QObject {
  Q_OBJECT
 public:
  // Makes the controls on screen, hidden; the check boxes show the player's settings.
  ExtraPlayerControls(QWidget& screen, PlayerWidget& player, const QString& reveal_word);

  // The skier-name field changed: the controls show once it holds the reveal word exactly.
  void skier_name_typed(const QString& text);
  // The fields show the player's values again.
  void show_player_values();
  // Scales the width and height typed in their fields by factor and gives them to the
  // player (zoom on, zoom off); each applies only when it is 0 to 32767.
  void scale_window(double factor);

 private:
  void apply_whole_number(QLineEdit* field, void (PlayerWidget::*setter)(int),
                          int (PlayerWidget::*getter)() const);
  void apply_width();
  void apply_height();
  void send_command();

  QWidget& screen_;
  PlayerWidget& player_;
  QString reveal_word_;
  QPushButton* cmdZoom_ = nullptr;
  QLineEdit* txtZoom_ = nullptr;
  QPushButton* cmdVolume_ = nullptr;
  QLineEdit* txtVolume_ = nullptr;
  QPushButton* cmdSpeed_ = nullptr;
  QLineEdit* txtSpeed_ = nullptr;
  QPushButton* cmdSendString_ = nullptr;
  QLineEdit* txtMCIString_ = nullptr;
  QPushButton* cmdSetUTimer_ = nullptr;
  QLineEdit* txtUTimer_ = nullptr;
  QPushButton* cmdSetWidth_ = nullptr;
  QLineEdit* txtWidth_ = nullptr;
  QPushButton* cmdSetHeight_ = nullptr;
  QLineEdit* txtHeight_ = nullptr;
  QPushButton* reverse_ = nullptr;  // "cmdControl_2"
  QCheckBox* chkAutoSize_ = nullptr;
  QCheckBox* chkShowCtls_ = nullptr;
  QCheckBox* chkRepeat_ = nullptr;
  QCheckBox* chkBorder_ = nullptr;
  std::vector<QWidget*> controls_;
};

}  // namespace pathvane

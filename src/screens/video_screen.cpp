#include "screens/video_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <cmath>

#include "core/capture_geometry.h"
#include "core/clock.h"
#include "core/measurement_plan.h"
#include "core/number_text.h"
#include "core/run_state.h"
#include "core/text_file.h"
#include "platform/operator_dialogs.h"
#include "platform/picture_clip.h"
#include "platform/player_widget.h"
#include "screens/suggest_frames_panel.h"

namespace pathvane {
namespace {

// The skier-name text that reveals the extra player controls. It is kept in the user's
// settings; without a stored value this default applies.
constexpr const char* kRevealWordKey = "VideoScreen/ExtraControlsWord";
constexpr const char* kRevealWordDefault = "quillmar";

QString reveal_word_setting() {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Pathvane", "pathvane");
  return settings.value(kRevealWordKey, QString::fromLatin1(kRevealWordDefault)).toString();
}

QString text_of(double value) {
  return QString::fromStdString(general_form(value));
}

double number_in(const QLineEdit* field) {
  return number_value(field->text().toStdString());
}

// Typed text as a message quotes it: whole when short, else its beginning.
std::string quoted(const QString& text) {
  constexpr qsizetype kShown = 40;
  return "\"" + (text.size() <= kShown ? text : text.left(kShown) + "...").toStdString() + "\"";
}

// A frame number the player is put on: the nearest whole frame.
long long whole_frame(double value) {
  return nearest_frame(round_half_even(value));
}

template <typename T>
T* make(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
  auto* widget = new T(text, parent);
  widget->setObjectName(name);
  widget->setGeometry(x, y, w, h);
  return widget;
}

QLineEdit* make_field(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                      int h) {
  auto* field = new QLineEdit(text, parent);
  field->setObjectName(name);
  field->setGeometry(x, y, w, h);
  return field;
}

// Buttons of the narrow left column show their caption word-wrapped when it is wider
// than the button: a label over the button carries it, and the button's own text (still
// its caption) is drawn in a transparent colour.
void fit_caption(QPushButton* button) {
  const QFontMetrics metrics(button->font());
  if (metrics.horizontalAdvance(button->text()) + 8 <= button->width()) return;
  auto* label = new QLabel(button->text(), button);
  label->setObjectName(button->objectName() + "_caption");
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setGeometry(button->rect().adjusted(2, 1, -2, -1));
  label->setForegroundRole(QPalette::WindowText);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, Qt::transparent);
  button->setPalette(palette);
}

}  // namespace

VideoScreen::VideoScreen(RunState& state) : state_(state) {
  setObjectName("fSelect");
  setWindowTitle("Start and End Frame Selection Window");
  QFont small = font();
  small.setPointSizeF(8);
  setFont(small);
  resize(724, 573);
  reveal_word_ = reveal_word_setting();
  build_controls();
  build_extra_controls();
  suggest_ = new SuggestFramesPanel(*this, *ezAVIWnd_, state_.calibration, 8, 576);
  connect_controls();
  Form_Load();
  // The frame keys are looked at before any control of this screen sees them.
  qApp->installEventFilter(this);
}

VideoScreen::~VideoScreen() {
  qApp->removeEventFilter(this);
}

void VideoScreen::build_controls() {
  ezAVIWnd_ = new PlayerWidget(this);  // objectName "ezAVIWnd"
  ezAVIWnd_->setGeometry(120, 0, 233, 161);

  cmdOpenFile_ = make<QPushButton>(this, "cmdOpenFile", "OpenFile", 6, 0, 108, 23);
  Label2_ = make<QLabel>(this, "Label2", "Skier Name", 16, 24, 96, 16);
  Text2_ = make_field(this, "Text2", "Enter Skier Name", 8, 40, 104, 22);
  cmdControl_[0] = make<QPushButton>(this, "cmdControl_0", "Play", 8, 80, 48, 25);
  cmdControl_[1] = make<QPushButton>(this, "cmdControl_1", "Stop", 56, 80, 48, 25);
  Label1_ = make<QLabel>(this, "Label1", "Selected Frame", 0, 144, 56, 28);
  Label1_->setWordWrap(true);
  Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Text1_ = make_field(this, "Text1", "", 56, 144, 58, 24);
  btnBack_ = make<QPushButton>(this, "btnBack", "Step Back", 16, 176, 48, 32);
  btnForward_ = make<QPushButton>(this, "btnForward", "Step FWD", 64, 176, 50, 32);

  Line1_ = new QFrame(this);
  Line1_->setObjectName("Line1");
  Line1_->setFrameShape(QFrame::NoFrame);
  Line1_->setAutoFillBackground(true);
  Line1_->setStyleSheet("background-color: black;");
  Line1_->setGeometry(8, 215, 104, 2);
  Line1_->setProperty("x1", 8);
  Line1_->setProperty("y1", 216);
  Line1_->setProperty("x2", 112);
  Line1_->setProperty("y2", 216);

  btnSelectSetup_ = make<QPushButton>(this, "btnSelectSetup", "Select Setup", 8, 224, 64, 32);
  txtSetupFrame_ = make_field(this, "txtSetupFrame", "", 72, 228, 44, 24);
  btnSelectStart_ = make<QPushButton>(this, "btnSelectStart", "Select Start", 8, 264, 64, 32);
  txtStartFrame_ = make_field(this, "txtStartFrame", "", 72, 268, 44, 24);
  btnSelectLast_ = make<QPushButton>(this, "btnSelectLast", "Select Ending ", 8, 304, 64, 32);
  txtLastFrame_ = make_field(this, "txtLastFrame", "", 72, 308, 44, 24);
  // The selected frames are filled by the Select buttons only, so that the start-end rule
  // and the plan always see them.
  for (QLineEdit* f : {txtSetupFrame_, txtStartFrame_, txtLastFrame_}) f->setReadOnly(true);

  txtEndFrame_ = make_field(this, "txtEndFrame", "", 0, 0, 60, 22);
  txtEndFrame_->setToolTip("End Frame");
  txtEndFrame_->hide();

  cb640x480_ = make<QCheckBox>(this, "cb640x480", "640x480", 16, 344, 100, 16);
  cb800x600_ = make<QCheckBox>(this, "cb800x600", "800x600", 16, 360, 100, 16);
  cb1024x768_ = make<QCheckBox>(this, "cb1024x768", "1024x768", 16, 376, 100, 16);
  cb800x600_->setChecked(true);

  optZoom_[0] = make<QRadioButton>(this, "optZoom_0", "Normal", 8, 400, 100, 16);
  optZoom_[1] = make<QRadioButton>(this, "optZoom_1", "Zoom", 8, 416, 100, 16);

  cmdExit_ = make<QPushButton>(this, "cmdExit", "Return to Start", 8, 448, 104, 28);
  btnGoToSetup_ = make<QPushButton>(this, "btnGoToSetup", "Proceed to Setup", 8, 480, 104, 28);
  btnGoToMeasure_ =
      make<QPushButton>(this, "btnGoToMeasure", "Proceed to Measure", 8, 512, 104, 28);
  Command1_ = make<QPushButton>(this, "Command1", "Display Results", 8, 544, 104, 28);

  for (QPushButton* b :
       {cmdOpenFile_, cmdControl_[0], cmdControl_[1], btnBack_, btnForward_, btnSelectSetup_,
        btnSelectStart_, btnSelectLast_, cmdExit_, btnGoToSetup_, btnGoToMeasure_, Command1_}) {
    fit_caption(b);
  }

  txtFilename_ = make_field(this, "txtFilename", "", 120, 168, 480, 22);
  txtFilename_->setReadOnly(true);
}

void VideoScreen::build_extra_controls() {
  // Two columns from x 238 to 608 and y 256 to 512: button and field pairs on the left,
  // Reverse and the check boxes on the right.
  constexpr int kLeft = 238, kFieldLeft = 238 + 135 + 2, kRight = 480, kTop = 256, kRow = 38;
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
    const int y = kTop + kRow * row++;
    *p.button = make<QPushButton>(this, p.button_name, p.caption, kLeft, y, 135, 25);
    *p.field = make_field(this, p.field_name, p.text, kFieldLeft, y, 94, 25);
    extra_controls_.push_back(*p.button);
    extra_controls_.push_back(*p.field);
  }
  cmdControl_[2] = make<QPushButton>(this, "cmdControl_2", "Reverse", kRight, kTop, 128, 25);
  extra_controls_.push_back(cmdControl_[2]);
  chkAutoSize_ =
      make<QCheckBox>(this, "chkAutoSize", "AutoSize Window", kRight, kTop + kRow, 128, 25);
  chkShowCtls_ =
      make<QCheckBox>(this, "chkShowCtls", "Show Controls", kRight, kTop + 2 * kRow, 128, 25);
  chkRepeat_ = make<QCheckBox>(this, "chkRepeat", "Repeat", kRight, kTop + 3 * kRow, 128, 25);
  chkBorder_ = make<QCheckBox>(this, "chkBorder", "Show Border", kRight, kTop + 4 * kRow, 128, 25);
  for (QWidget* w : {static_cast<QWidget*>(chkAutoSize_), static_cast<QWidget*>(chkShowCtls_),
                     static_cast<QWidget*>(chkRepeat_), static_cast<QWidget*>(chkBorder_)}) {
    extra_controls_.push_back(w);
  }
  for (QWidget* w : extra_controls_) w->hide();
  // The player window lies over the extra controls when its video is large.
  ezAVIWnd_->raise();
}

void VideoScreen::connect_controls() {
  connect(Text2_, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
  for (int i = 0; i < 3; ++i) {
    connect(cmdControl_[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
            [this, i] { cmdControl_Click(i); });
  }
  connect(cmdOpenFile_, &QPushButton::clicked, this, [this] { cmdOpenFile_Click(); });
  connect(cmdZoom_, &QPushButton::clicked, this, [this] { cmdZoom_Click(); });
  connect(cmdVolume_, &QPushButton::clicked, this, [this] { cmdVolume_Click(); });
  connect(cmdSpeed_, &QPushButton::clicked, this, [this] { cmdSpeed_Click(); });
  connect(cmdSetUTimer_, &QPushButton::clicked, this, [this] { cmdSetUTimer_Click(); });
  connect(cmdSetWidth_, &QPushButton::clicked, this, [this] { cmdSetWidth_Click(); });
  connect(cmdSetHeight_, &QPushButton::clicked, this, [this] { cmdSetHeight_Click(); });
  connect(cmdSendString_, &QPushButton::clicked, this, [this] { cmdSendString_Click(); });
  connect(chkAutoSize_, &QCheckBox::clicked, this, [this](bool on) { ezAVIWnd_->setAutoSize(on); });
  connect(chkShowCtls_, &QCheckBox::clicked, this,
          [this](bool on) { ezAVIWnd_->setShowControls(on); });
  connect(chkRepeat_, &QCheckBox::clicked, this, [this](bool on) { ezAVIWnd_->setRepeat(on); });
  connect(chkBorder_, &QCheckBox::clicked, this,
          [this](bool on) { ezAVIWnd_->setBorderStyle(on ? 1 : 0); });
  for (int i = 0; i < 2; ++i) {
    connect(optZoom_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { optZoom_Click(i); });
  }
  for (QCheckBox* box : {cb640x480_, cb800x600_, cb1024x768_}) {
    connect(box, &QCheckBox::clicked, this, [this, box] { resolution_Click(box); });
  }
  connect(ezAVIWnd_, &PlayerWidget::PosChanged, this,
          [this](double position) { ezAVIWnd_PosChanged(position); });
  connect(ezAVIWnd_, &PlayerWidget::Error, this, [this](int, const QString& text) {
    if (collecting_errors_ && open_error_.isEmpty()) open_error_ = text;
  });
  connect(ezAVIWnd_, &PlayerWidget::Warning, this, [this](const QString& text) {
    if (collecting_errors_ && open_note_.isEmpty()) open_note_ = text;
  });
  connect(Text1_, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
  // Selected Frame always shows the frame on screen, however it got there; Enter in it
  // lands on the frame typed.
  connect(ezAVIWnd_, &PlayerWidget::frame_shown, this,
          [this](long long frame) { Text1_->setText(QString::number(frame)); });
  // ... and hands the keyboard to the player, so that the arrow keys step from there.
  // A click on the picture does the same.
  ezAVIWnd_->setFocusPolicy(Qt::ClickFocus);
  connect(Text1_, &QLineEdit::returnPressed, this, [this] {
    land_on_selected_frame();
    ezAVIWnd_->setFocus(Qt::OtherFocusReason);
  });
  connect(ezAVIWnd_, &PlayerWidget::MediaChange, this, [this](const QString& file) {
    if (!file.isEmpty() && file != frames_file_) {
      forget_frame_selection();
      suggest_->stop("another video was opened");
    }
    if (!file.isEmpty()) frames_file_ = file;
  });
  connect(btnBack_, &QPushButton::clicked, this, [this] { btnBack_Click(); });
  connect(btnForward_, &QPushButton::clicked, this, [this] { btnForward_Click(); });
  connect(btnSelectSetup_, &QPushButton::clicked, this, [this] { btnSelectSetup_Click(); });
  connect(btnSelectStart_, &QPushButton::clicked, this, [this] { btnSelectStart_Click(); });
  connect(btnSelectLast_, &QPushButton::clicked, this, [this] { btnSelectLast_Click(); });
  connect(btnGoToSetup_, &QPushButton::clicked, this, [this] { btnGoToSetup_Click(); });
  connect(btnGoToMeasure_, &QPushButton::clicked, this, [this] { btnGoToMeasure_Click(); });
  connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(cmdExit_, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  connect(suggest_, &SuggestFramesPanel::frames_suggested, this,
          [this](std::optional<long long> start, std::optional<long long> end) {
            take_suggested_frames(start, end);
          });
}

void VideoScreen::set_setup_binding(const SetupBinding* binding) {
  suggest_->set_setup_binding(binding);
}

void VideoScreen::hideEvent(QHideEvent* event) {
  suggest_->stop("the video screen was left");
  QWidget::hideEvent(event);
}

// ---- Load and the player's file ----

void VideoScreen::Form_Load() {
  chkAutoSize_->setChecked(ezAVIWnd_->AutoSize());
  chkShowCtls_->setChecked(ezAVIWnd_->ShowControls());
  chkRepeat_->setChecked(ezAVIWnd_->Repeat());
  chkBorder_->setChecked(ezAVIWnd_->BorderStyle() != 0);
  ezAVIWnd_->setTimeFormat(3);
  select_zoom(0);
  ezAVIWnd_->setZoom(100);
  file_given_at_load_ = QString::fromStdString(state_.details.video_file);
  give_player_file(file_given_at_load_);
  txtFilename_->setText(ezAVIWnd_->FileName());
  move_filename_field();
  Refresh_Player_Fields();
  append_start_banner();
}

void VideoScreen::append_start_banner() {
  const LocalTime t = now();
  const FileResult written = append_lines(
      state_.folders.working_file("RecordLog.txt"),
      {" ", std::string(37, '*'), " ", "Video Slalom Pathvane - Starting Session",
       date_mm_dd_yyyy(t) + "  " + time_hh_mm_ss(t), " ", "Skier Name, Start Frame, Filename"});
  if (!written.ok) {
    show_message("The run log \"RecordLog.txt\" could not be written: " + written.error + ".",
                 DialogIcon::Exclamation);
  }
}

void VideoScreen::give_player_file(const QString& file) {
  if (!file.isEmpty() && file_name_too_long(file.toStdString())) {
    // The player would only find that no such file exists.
    ezAVIWnd_->setFileName(QString());
    failed_file_ = file;
    std::string text = too_long_name_message(file.toStdString());
    text[0] = 'T';
    show_message(text + ", so the video cannot be opened. Choose a file with a shorter name.",
                 DialogIcon::Exclamation);
    return;
  }
  collecting_errors_ = true;
  open_error_.clear();
  open_note_.clear();
  ezAVIWnd_->setFileName(file);
  collecting_errors_ = false;
  failed_file_.clear();
  if (file.isEmpty()) return;
  if (!open_error_.isEmpty() || ezAVIWnd_->FileName().isEmpty()) {
    failed_file_ = file;
    std::string text = "The video file \"" + file.toStdString() + "\" could not be opened";
    text += open_error_.isEmpty() ? "." : ": " + open_error_.toStdString();
    show_message(text, DialogIcon::Exclamation);
  } else {
    show_open_note(file);
    emit video_opened(ezAVIWnd_->FileName());
  }
}

void VideoScreen::show_open_note(const QString& file) {
  if (open_note_.isEmpty()) return;
  show_message("Note on the video file \"" + file.toStdString() + "\": " + open_note_.toStdString(),
               DialogIcon::Information);
}

void VideoScreen::open_from_start_screen(const std::string& file) {
  const QString name = QString::fromStdString(file);
  const bool given_at_load = !opened_since_load_ && file_given_at_load_ == name;
  opened_since_load_ = true;
  if (!given_at_load) {
    // The file is opened afresh even when it carries the same name as before.
    give_player_file(QString());
    give_player_file(name);
    txtFilename_->setText(ezAVIWnd_->FileName());
    move_filename_field();
    Refresh_Player_Fields();
  }
  // The screen fills the desktop; where no window manager maximizes it, it takes the
  // available area itself.
  if (QScreen* desktop = screen()) setGeometry(desktop->availableGeometry());
  showMaximized();
  raise();
  activateWindow();
}

// The player takes what the screen leaves it right of the button column and above the
// file name's row; a larger video is shown scaled down to that room.
void VideoScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  constexpr int kStrip = 30, kFileNameRow = 48, kMargin = 4;
  const int left = static_cast<int>(ezAVIWnd_->Left()), top = static_cast<int>(ezAVIWnd_->Top());
  ezAVIWnd_->set_room(QSize(std::max(1, width() - left - kMargin),
                            std::max(1, height() - top - kStrip - kFileNameRow)));
  move_filename_field();
  Refresh_Player_Fields();
}

void VideoScreen::show_selection() {
  const auto frame_text = [](const std::optional<long long>& frame) {
    return frame ? QString::number(*frame) : QString();
  };
  txtSetupFrame_->setText(frame_text(state_.frames.setup));
  txtStartFrame_->setText(frame_text(state_.frames.start));
  txtLastFrame_->setText(frame_text(state_.frames.end));
  const double selected = state_.frames.selected;
  Text1_->setText(text_of(selected));
  state_.frames.selected = selected;
  txtEndFrame_->setText(text_of(selected));
}

void VideoScreen::move_filename_field() {
  txtFilename_->move(static_cast<int>(ezAVIWnd_->Left()),
                     static_cast<int>(ezAVIWnd_->Top() + ezAVIWnd_->Height() + 20));
}

void VideoScreen::Refresh_Player_Fields() {
  txtZoom_->setText(text_of(ezAVIWnd_->Zoom()));
  txtVolume_->setText(text_of(ezAVIWnd_->Volume()));
  txtSpeed_->setText(text_of(ezAVIWnd_->Speed()));
  txtUTimer_->setText(text_of(ezAVIWnd_->UpdateTimer()));
  txtWidth_->setText(text_of(ezAVIWnd_->Width()));
  txtHeight_->setText(text_of(ezAVIWnd_->Height()));
}

void VideoScreen::cmdOpenFile_Click() {
  collecting_errors_ = true;
  open_error_.clear();
  open_note_.clear();
  ezAVIWnd_->OpenFile("ezVid File Dialog",
                      QString::fromStdString(state_.details.video_file));
  collecting_errors_ = false;
  failed_file_.clear();  // the file chosen in the dialog is named by the player's error
  const QString chosen = ezAVIWnd_->FileName();
  if (chosen.isEmpty()) {
    if (!open_error_.isEmpty()) {
      show_message("The chosen video file could not be opened: " + open_error_.toStdString(),
                   DialogIcon::Exclamation);
    }
    return;
  }
  show_open_note(chosen);
  emit video_opened(chosen);
  // Only the bare file name is shown.
  QString bare = chosen;
  const qsizetype cut = std::max(bare.lastIndexOf('\\'), bare.lastIndexOf('/'));
  if (cut >= 0) bare = bare.mid(cut + 1);
  txtFilename_->setText(bare);
  select_zoom(0);
  ezAVIWnd_->setZoom(100);
  move_filename_field();
  Refresh_Player_Fields();
}

// ---- Extra player controls ----

void VideoScreen::Text2_Change() {
  if (Text2_->text() != reveal_word_ || reveal_word_.isEmpty()) return;
  for (QWidget* w : extra_controls_) w->show();
  ezAVIWnd_->raise();
}

void VideoScreen::cmdControl_Click(int index) {
  switch (index) {
    case 0:
      ezAVIWnd_->Play();
      break;
    case 1: {
      // Rest on the frame shown in Selected Frame when Stop was pressed; it is read first,
      // because stopping makes the player report its own position into the field.
      const QString selected = Text1_->text();
      const std::optional<double> frame = leading_number(selected.toStdString());
      ezAVIWnd_->stop();
      Text1_->setText(selected);
      if (frame) ezAVIWnd_->land_on(whole_frame(*frame));
      break;
    }
    case 2:
      ezAVIWnd_->Reverse();
      break;
    default:
      break;
  }
}

void VideoScreen::apply_whole_number(QLineEdit* field, void (PlayerWidget::*setter)(int),
                                     int (PlayerWidget::*getter)() const) {
  const std::optional<double> value = leading_number(field->text().toStdString());
  // Text that is not a number changes nothing; the field shows the player's value again.
  if (value) {
    const double whole = round_half_even(*value);
    if (whole >= -2147483647.0 && whole <= 2147483647.0) {
      (ezAVIWnd_->*setter)(static_cast<int>(whole));
    }
  }
  field->setText(text_of((ezAVIWnd_->*getter)()));
}

void VideoScreen::cmdZoom_Click() {
  apply_whole_number(txtZoom_, &PlayerWidget::setZoom, &PlayerWidget::Zoom);
}
void VideoScreen::cmdVolume_Click() {
  apply_whole_number(txtVolume_, &PlayerWidget::setVolume, &PlayerWidget::Volume);
}
void VideoScreen::cmdSpeed_Click() {
  apply_whole_number(txtSpeed_, &PlayerWidget::setSpeed, &PlayerWidget::Speed);
}
void VideoScreen::cmdSetUTimer_Click() {
  apply_whole_number(txtUTimer_, &PlayerWidget::setUpdateTimer, &PlayerWidget::UpdateTimer);
}

void VideoScreen::cmdSetWidth_Click() {
  const std::optional<double> value = leading_number(txtWidth_->text().toStdString());
  if (value && *value >= 0 && *value <= 32767) ezAVIWnd_->setWidth(*value);
  txtWidth_->setText(text_of(ezAVIWnd_->Width()));
}

void VideoScreen::cmdSetHeight_Click() {
  const std::optional<double> value = leading_number(txtHeight_->text().toStdString());
  if (value && *value >= 0 && *value <= 32767) ezAVIWnd_->setHeight(*value);
  txtHeight_->setText(text_of(ezAVIWnd_->Height()));
}

void VideoScreen::cmdSendString_Click() {
  const QString reply = ezAVIWnd_->SendMCIString(txtMCIString_->text());
  if (!reply.isEmpty()) setWindowTitle(reply);
}

// ---- Zoom and resolution ----

void VideoScreen::select_zoom(int index) {
  zoom_selected_ = index;
  optZoom_[static_cast<std::size_t>(index)]->setChecked(true);
  optZoom_[static_cast<std::size_t>(1 - index)]->setChecked(false);
}

void VideoScreen::optZoom_Click(int index) {
  if (index != 0 && index != 1) return;
  if (index == zoom_selected_) return;  // already chosen: nothing changes
  select_zoom(index);
  const double factor = index == 1 ? 2.0 : 0.5;
  ezAVIWnd_->setZoom(index == 1 ? 200 : 100);
  const double w = number_in(txtWidth_) * factor;
  const double h = number_in(txtHeight_) * factor;
  if (w >= 0 && w <= 32767) ezAVIWnd_->setWidth(w);
  if (h >= 0 && h <= 32767) ezAVIWnd_->setHeight(h);
  txtWidth_->setText(text_of(ezAVIWnd_->Width()));
  txtHeight_->setText(text_of(ezAVIWnd_->Height()));
  move_filename_field();
}

void VideoScreen::resolution_Click(QCheckBox* box) {
  if (!box->isChecked()) return;
  for (QCheckBox* other : {cb640x480_, cb800x600_, cb1024x768_}) {
    if (other != box) other->setChecked(false);
  }
}

// ---- Frame selection ----

void VideoScreen::ezAVIWnd_PosChanged(double position) {
  if (position == 0 || !std::isfinite(position)) return;
  Text1_->setText(text_of(position));
}

void VideoScreen::Text1_Change() {
  state_.frames.selected = number_in(Text1_);
  txtEndFrame_->setText(text_of(state_.frames.selected));
}

void VideoScreen::land_on_selected_frame() {
  const std::optional<double> frame = leading_number(Text1_->text().toStdString());
  if (frame) ezAVIWnd_->land_on(whole_frame(*frame));
}

void VideoScreen::forget_frame_selection() {
  for (QLineEdit* field : {txtSetupFrame_, txtStartFrame_, txtLastFrame_}) field->clear();
  state_.frames.setup.reset();
  state_.frames.start.reset();
  state_.frames.end.reset();
  // The plan was made from those frames.
  state_.pass_frame_count = 0;
  state_.sample_count = 0;
}

// A key held down asks for one landing after another without waiting for each: a step
// counts from the frame a landing under way is for, and the new landing supersedes it.
void VideoScreen::step_frames(long long by) {
  const long long count = ezAVIWnd_->frame_count();
  if (count <= 0) return;
  const long long underway = ezAVIWnd_->landing_frame();
  const long long from = underway >= 0 ? underway : ezAVIWnd_->position();
  ezAVIWnd_->request_landing(std::clamp(from + by, 0LL, count - 1));
}

bool VideoScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this || !isActiveWindow()) return false;
  // The keys of a text field stay the field's.
  if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) return false;
  const long long last = ezAVIWnd_->frame_count() - 1;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
      step_frames(-1);
      return true;
    case Qt::Key_Right:
      step_frames(1);
      return true;
    case Qt::Key_PageUp:
      step_frames(-10);
      return true;
    case Qt::Key_PageDown:
      step_frames(10);
      return true;
    case Qt::Key_Home:
      if (last >= 0) ezAVIWnd_->request_landing(0);
      return true;
    case Qt::Key_End:
      if (last >= 0) ezAVIWnd_->request_landing(last);
      return true;
    default:
      return false;
  }
}

void VideoScreen::show_frame(double frame) {
  // Past the video's last frame the player stays on the last one, and so does the field.
  const long long count = ezAVIWnd_->frame_count();
  if (count > 0 && frame > static_cast<double>(count - 1)) frame = static_cast<double>(count - 1);
  Text1_->setText(text_of(frame));
  ezAVIWnd_->land_on(whole_frame(frame));
}

void VideoScreen::btnBack_Click() {
  double frame = number_in(Text1_) - 1;
  if (frame < 0) frame = 0;
  show_frame(frame);
}

void VideoScreen::btnForward_Click() {
  show_frame(number_in(Text1_) + 1);
}

std::optional<long long> VideoScreen::selectable_frame(const std::string& what) {
  const QString typed = Text1_->text();
  const std::string shown = quoted(typed);
  if (ezAVIWnd_->FileName().isEmpty() || ezAVIWnd_->frame_count() <= 0) {
    show_message("No video is open, so the Selected Frame " + shown +
                     " cannot be selected as the " + what + ". Open the video of the pass first.",
                 DialogIcon::Exclamation);
    return std::nullopt;
  }
  const long long last = ezAVIWnd_->frame_count() - 1;
  // A frame is a whole number written in digits (blanks around it allowed), 0 to last.
  const QString digits = typed.trimmed();
  bool whole = !digits.isEmpty() && digits.size() <= 18;
  for (const QChar ch : digits) whole = whole && ch >= '0' && ch <= '9';
  const long long frame = whole ? digits.toLongLong() : -1;
  if (!whole || frame > last) {
    show_message("The Selected Frame " + shown + " cannot be selected as the " + what +
                     ": the frames of this video are the whole numbers 0 to " +
                     std::to_string(last) + ".",
                 DialogIcon::Exclamation);
    return std::nullopt;
  }
  return frame;
}

void VideoScreen::btnSelectSetup_Click() {
  const std::optional<long long> frame = selectable_frame("setup frame");
  if (!frame) return;
  txtSetupFrame_->setText(QString::number(*frame));
  state_.frames.setup = frame;
}

void VideoScreen::btnSelectStart_Click() {
  const std::optional<long long> frame = selectable_frame("start frame");
  if (!frame) return;
  txtStartFrame_->setText(QString::number(*frame));
  state_.frames.start = frame;
  apply_start_end_rule(txtStartFrame_, state_.frames.start);
}

void VideoScreen::btnSelectLast_Click() {
  const std::optional<long long> frame = selectable_frame("ending frame");
  if (!frame) return;
  txtLastFrame_->setText(QString::number(*frame));
  state_.frames.end = frame;
  apply_start_end_rule(txtLastFrame_, state_.frames.end);
}

void VideoScreen::apply_start_end_rule(QLineEdit* just_filled,
                                       std::optional<long long>& selection) {
  if (!state_.frames.start || !state_.frames.end) return;
  const long long difference = *state_.frames.end - *state_.frames.start;
  if (difference <= 100) {
    show_message("The ending frame must be 100 greater than the starting frame",
                 DialogIcon::Exclamation);
    just_filled->clear();
    selection.reset();
    return;
  }
  const long long previous_count = state_.pass_frame_count;
  state_.pass_frame_count = difference + 1;
  const PlanOutcome outcome = plan_measurement(state_, static_cast<double>(*state_.frames.start),
                                               state_.folders.working_file("steps.txt"));
  if (!outcome.stored) {
    // The pass cannot be measured: everything stays as it was before this selection.
    state_.pass_frame_count = previous_count;
    just_filled->clear();
    selection.reset();
  }
  if (!outcome.message.empty()) show_message(outcome.message, DialogIcon::Exclamation);
}

void VideoScreen::take_suggested_frames(std::optional<long long> start,
                                        std::optional<long long> end) {
  if (start) {
    txtStartFrame_->setText(QString::number(*start));
    state_.frames.start = start;
  }
  if (end) {
    txtLastFrame_->setText(QString::number(*end));
    state_.frames.end = end;
    apply_start_end_rule(txtLastFrame_, state_.frames.end);
  } else {
    apply_start_end_rule(txtStartFrame_, state_.frames.start);
  }
}

bool VideoScreen::video_is_open(const std::string& to_do) {
  if (!ezAVIWnd_->FileName().isEmpty() && ezAVIWnd_->frame_count() > 0) return true;
  std::string text = failed_file_.isEmpty()
                         ? std::string("No video is open")
                         : "The video file \"" + shown_file_name(failed_file_.toStdString()) +
                               "\" could not be opened, so no video is open";
  text += ": there is nothing to " + to_do +
          ". Open the video of the pass (Next Screen on the start screen, or OpenFile here) "
          "first.";
  show_message(text, DialogIcon::Exclamation);
  return false;
}

void VideoScreen::btnGoToSetup_Click() {
  const double setup = number_in(txtSetupFrame_);
  if (setup < 1) {
    show_message("You must select a setup frame before you can proceed to this selection");
    return;
  }
  if (!video_is_open("set up")) return;
  const long long last = ezAVIWnd_->frame_count() - 1;
  if (!(setup <= static_cast<double>(last))) {
    show_message("The setup frame " + txtSetupFrame_->text().toStdString() +
                     " is not a frame of the open video, whose frames are 0 to " +
                     std::to_string(last) + ". Select the setup frame again.",
                 DialogIcon::Exclamation);
    return;
  }
  ezAVIWnd_->land_on(whole_frame(setup));
  // A failed capture stops here, on this screen, with its message: the setup screen is
  // never given a picture that is not the setup frame.
  const std::optional<CapturedFrame> captured = Capture_Desktop();
  if (!captured) return;
  emit setup_requested(*captured);
}

void VideoScreen::btnGoToMeasure_Click() {
  if (!video_is_open("measure")) return;
  emit measure_requested();
}

// ---- Leaving the screen ----

void VideoScreen::Command1_Click() {
  if (!state_.pass_measured) {
    show_message("No Pass Measured yet!");
    return;
  }
  emit results_requested();
}

void VideoScreen::cmdExit_Click() {
  emit start_requested();
}

void VideoScreen::closeEvent(QCloseEvent* event) {
  event->accept();
  emit close_requested();
}

// ---- Frame capture ----

std::optional<CapturedFrame> VideoScreen::Capture_Desktop() {
  const auto failed = [](int number, const std::string& description) {
    show_message("Error number: " + std::to_string(number) + ". " + description);
    return std::optional<CapturedFrame>();
  };
  // The diagnostic log is for the curious: a log that cannot be written never stops a
  // capture; the operator is told once.
  const auto log_failed = [this](const std::string& error) {
    if (capture_log_failed_) return;
    capture_log_failed_ = true;
    show_message("The capture log \"qxvidcapclipdebug.txt\" could not be written: " + error +
                     ". Captures go on without it.",
                 DialogIcon::Exclamation);
  };

  const QSize screen_size = screen() ? screen()->geometry().size() : QSize(724, 573);
  const WindowBox window{ezAVIWnd_->Left(), ezAVIWnd_->Top(), ezAVIWnd_->Width(),
                         ezAVIWnd_->Height()};
  const ScreenSize screen_px{static_cast<double>(screen_size.width()),
                             static_cast<double>(screen_size.height())};
  const CropBox crop = capture_crop(window, screen_px);

  // The crop is worked out on the screen as the operator sees it, then cut from the
  // decoded frame itself, at the frame's own resolution: never a photograph of the screen.
  const QImage frame = ezAVIWnd_->current_image();
  const QSize shown = ezAVIWnd_->shown_frame_size();
  const FrameCrop cut = frame_crop(
      crop, window,
      {static_cast<double>(frame.width()), static_cast<double>(frame.height()),
       static_cast<double>(shown.width()), static_cast<double>(shown.height())});

  // The log's block is written in one go once the cut is settled; a step that fails
  // leaves the lines logged before it, as a step-by-step log would.
  const std::filesystem::path log = state_.folders.working_file("qxvidcapclipdebug.txt");
  PictureClip clip;
  if (const ClipError e = clip.set_picture(frame)) {
    if (const FileResult touched = append_lines(log, {}); !touched.ok) log_failed(touched.error);
    return failed(e.number, e.description);
  }
  std::vector<std::string> block = capture_log_head(window, screen_px, crop);
  ClipError refused = clip.set_clip(cut.box.x, cut.box.y, cut.box.w, cut.box.h);
  const OutputSize output =
      shaped_output_size(capture_output_size(cb1024x768_->isChecked(), cb800x600_->isChecked(),
                                             cb640x480_->isChecked(), cut.box),
                         cut.box);
  if (!refused) refused = clip.set_output_size(output.width, output.height);
  if (!refused) {
    const auto tail = capture_log_tail(output, frame.width(), frame.height());
    block.insert(block.end(), tail.begin(), tail.end());
  }
  if (const FileResult written = append_lines(log, block); !written.ok) log_failed(written.error);
  if (refused) return failed(refused.number, refused.description);
  QImage picture;
  if (const ClipError e = clip.clipped(picture)) return failed(e.number, e.description);
  // The clipboard gets a copy for other programs; the program itself passes the picture on.
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(picture);
  CapturedFrame captured;
  captured.picture = picture;
  captured.frame = frame;
  captured.frame_area = QRectF(cut.box.x, cut.box.y, cut.box.w, cut.box.h);
  captured.frame_number = ezAVIWnd_->position();
  return captured;
}

}  // namespace pathvane

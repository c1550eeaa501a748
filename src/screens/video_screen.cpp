#include "screens/video_screen.h"

#include <QApplication>
#include <QCheckBox>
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

#include "core/clock.h"
#include "core/number_text.h"
#include "core/run_state.h"
#include "core/text_file.h"
#include "platform/operator_dialogs.h"
#include "platform/player_widget.h"
#include "screens/extra_player_controls.h"
#include "screens/frame_capture.h"
#include "screens/frame_selector.h"
#include "screens/placed_control.h"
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

// A frame number the player is put on: the nearest whole frame.
long long whole_frame(double value) {
  return nearest_frame(round_half_even(value));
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
  build_controls();
  extras_ = new ExtraPlayerControls(*this, *player_, reveal_word_setting());
  selection_ =
      std::make_unique<FrameSelector>(state_, *txtSetupFrame_, *txtStartFrame_, *txtLastFrame_);
  suggest_ = new SuggestFramesPanel(*this, *player_, state_.calibration, 8, 576);
  connect_controls();
  run_load_steps();
  // The frame keys are looked at before any control of this screen sees them.
  qApp->installEventFilter(this);
}

VideoScreen::~VideoScreen() {
  qApp->removeEventFilter(this);
}

void VideoScreen::build_controls() {
  player_ = new PlayerWidget(this);  // objectName "ezAVIWnd"
  player_->setGeometry(120, 0, 233, 161);

  cmdOpenFile_ = placed<QPushButton>(this, "cmdOpenFile", "OpenFile", {6, 0, 108, 23});
  lblSkierName_ = placed<QLabel>(this, "Label2", "Skier Name", {16, 24, 96, 16});
  txtSkierName_ = placed<QLineEdit>(this, "Text2", "Enter Skier Name", {8, 40, 104, 22});
  cmdControl_[0] = placed<QPushButton>(this, "cmdControl_0", "Play", {8, 80, 48, 25});
  cmdControl_[1] = placed<QPushButton>(this, "cmdControl_1", "Stop", {56, 80, 48, 25});
  lblSelectedFrame_ = placed<QLabel>(this, "Label1", "Selected Frame", {0, 144, 56, 28});
  lblSelectedFrame_->setWordWrap(true);
  lblSelectedFrame_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  txtSelectedFrame_ = placed<QLineEdit>(this, "Text1", "", {56, 144, 58, 24});
  btnBack_ = placed<QPushButton>(this, "btnBack", "Step Back", {16, 176, 48, 32});
  btnForward_ = placed<QPushButton>(this, "btnForward", "Step FWD", {64, 176, 50, 32});

  lineDivider_ = new QFrame(this);
  lineDivider_->setObjectName("Line1");
  lineDivider_->setFrameShape(QFrame::NoFrame);
  lineDivider_->setAutoFillBackground(true);
  lineDivider_->setStyleSheet("background-color: black;");
  lineDivider_->setGeometry(8, 215, 104, 2);
  lineDivider_->setProperty("x1", 8);
  lineDivider_->setProperty("y1", 216);
  lineDivider_->setProperty("x2", 112);
  lineDivider_->setProperty("y2", 216);

  btnSelectSetup_ = placed<QPushButton>(this, "btnSelectSetup", "Select Setup", {8, 224, 64, 32});
  txtSetupFrame_ = placed<QLineEdit>(this, "txtSetupFrame", "", {72, 228, 44, 24});
  btnSelectStart_ = placed<QPushButton>(this, "btnSelectStart", "Select Start", {8, 264, 64, 32});
  txtStartFrame_ = placed<QLineEdit>(this, "txtStartFrame", "", {72, 268, 44, 24});
  btnSelectLast_ = placed<QPushButton>(this, "btnSelectLast", "Select Ending ", {8, 304, 64, 32});
  txtLastFrame_ = placed<QLineEdit>(this, "txtLastFrame", "", {72, 308, 44, 24});
  // The selected frames are filled by the Select buttons only, so that the start-end rule
  // and the plan always see them.
  for (QLineEdit* f : {txtSetupFrame_, txtStartFrame_, txtLastFrame_}) f->setReadOnly(true);

  txtEndFrame_ = placed<QLineEdit>(this, "txtEndFrame", "", {0, 0, 60, 22});
  txtEndFrame_->setToolTip("End Frame");
  txtEndFrame_->hide();

  cb640x480_ = placed<QCheckBox>(this, "cb640x480", "640x480", {16, 344, 100, 16});
  cb800x600_ = placed<QCheckBox>(this, "cb800x600", "800x600", {16, 360, 100, 16});
  cb1024x768_ = placed<QCheckBox>(this, "cb1024x768", "1024x768", {16, 376, 100, 16});
  cb800x600_->setChecked(true);

  optZoom_[0] = placed<QRadioButton>(this, "optZoom_0", "Normal", {8, 400, 100, 16});
  optZoom_[1] = placed<QRadioButton>(this, "optZoom_1", "Zoom", {8, 416, 100, 16});

  cmdExit_ = placed<QPushButton>(this, "cmdExit", "Return to Start", {8, 448, 104, 28});
  btnGoToSetup_ = placed<QPushButton>(this, "btnGoToSetup", "Proceed to Setup", {8, 480, 104, 28});
  btnGoToMeasure_ =
      placed<QPushButton>(this, "btnGoToMeasure", "Proceed to Measure", {8, 512, 104, 28});
  btnDisplayResults_ = placed<QPushButton>(this, "Command1", "Display Results", {8, 544, 104, 28});

  for (QPushButton* b : {cmdOpenFile_, cmdControl_[0], cmdControl_[1], btnBack_, btnForward_,
                         btnSelectSetup_, btnSelectStart_, btnSelectLast_, cmdExit_, btnGoToSetup_,
                         btnGoToMeasure_, btnDisplayResults_}) {
    fit_caption(b);
  }

  txtFilename_ = placed<QLineEdit>(this, "txtFilename", "", {120, 168, 480, 22});
  txtFilename_->setReadOnly(true);
}

void VideoScreen::connect_controls() {
  connect(txtSkierName_, &QLineEdit::textChanged, this,
          [this](const QString& text) { extras_->skier_name_typed(text); });
  for (int i = 0; i < 2; ++i) {
    connect(cmdControl_[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
            [this, i] { play_or_stop(i); });
  }
  connect(cmdOpenFile_, &QPushButton::clicked, this, [this] { open_video_file(); });
  for (int i = 0; i < 2; ++i) {
    connect(optZoom_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { choose_zoom(i); });
  }
  for (QCheckBox* box : {cb640x480_, cb800x600_, cb1024x768_}) {
    connect(box, &QCheckBox::clicked, this, [this, box] { choose_resolution(box); });
  }
  connect(player_, &PlayerWidget::PosChanged, this,
          [this](double position) { show_player_position(position); });
  connect(player_, &PlayerWidget::Error, this, [this](int, const QString& text) {
    if (collecting_errors_ && open_error_.isEmpty()) open_error_ = text;
  });
  connect(player_, &PlayerWidget::Warning, this, [this](const QString& text) {
    if (collecting_errors_ && open_note_.isEmpty()) open_note_ = text;
  });
  connect(txtSelectedFrame_, &QLineEdit::textChanged, this, [this] { take_selected_frame(); });
  // Selected Frame always shows the frame on screen, however it got there; Enter in it
  // lands on the frame typed.
  connect(player_, &PlayerWidget::frame_shown, this,
          [this](long long frame) { txtSelectedFrame_->setText(QString::number(frame)); });
  // ... and hands the keyboard to the player, so that the arrow keys step from there.
  // A click on the picture does the same.
  player_->setFocusPolicy(Qt::ClickFocus);
  connect(txtSelectedFrame_, &QLineEdit::returnPressed, this, [this] {
    land_on_selected_frame();
    player_->setFocus(Qt::OtherFocusReason);
  });
  connect(player_, &PlayerWidget::MediaChange, this, [this](const QString& file) {
    if (!file.isEmpty() && file != frames_file_) {
      selection_->forget();
      suggest_->stop("another video was opened");
    }
    if (!file.isEmpty()) frames_file_ = file;
  });
  connect(btnBack_, &QPushButton::clicked, this, [this] { step_back(); });
  connect(btnForward_, &QPushButton::clicked, this, [this] { step_forward(); });
  connect(btnSelectSetup_, &QPushButton::clicked, this, [this] { select_setup_frame(); });
  connect(btnSelectStart_, &QPushButton::clicked, this, [this] { select_start_frame(); });
  connect(btnSelectLast_, &QPushButton::clicked, this, [this] { select_last_frame(); });
  connect(btnGoToSetup_, &QPushButton::clicked, this, [this] { go_to_setup(); });
  connect(btnGoToMeasure_, &QPushButton::clicked, this, [this] { go_to_measure(); });
  connect(btnDisplayResults_, &QPushButton::clicked, this, [this] { display_results(); });
  connect(cmdExit_, &QPushButton::clicked, this, [this] { return_to_start(); });
  connect(suggest_, &SuggestFramesPanel::frames_suggested, this,
          [this](std::optional<long long> start, std::optional<long long> end) {
            selection_->take_suggested(start, end);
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

void VideoScreen::run_load_steps() {
  player_->setTimeFormat(3);
  select_zoom(0);
  player_->setZoom(100);
  file_given_at_load_ = QString::fromStdString(state_.details.video_file);
  give_player_file(file_given_at_load_);
  txtFilename_->setText(player_->FileName());
  move_filename_field();
  extras_->show_player_values();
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
    player_->setFileName(QString());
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
  player_->setFileName(file);
  collecting_errors_ = false;
  failed_file_.clear();
  if (file.isEmpty()) return;
  if (!open_error_.isEmpty() || player_->FileName().isEmpty()) {
    failed_file_ = file;
    std::string text = "The video file \"" + file.toStdString() + "\" could not be opened";
    text += open_error_.isEmpty() ? "." : ": " + open_error_.toStdString();
    show_message(text, DialogIcon::Exclamation);
  } else {
    show_open_note(file);
    emit video_opened(player_->FileName());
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
    txtFilename_->setText(player_->FileName());
    move_filename_field();
    extras_->show_player_values();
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
  const int left = static_cast<int>(player_->Left()), top = static_cast<int>(player_->Top());
  player_->set_room(QSize(std::max(1, width() - left - kMargin),
                            std::max(1, height() - top - kStrip - kFileNameRow)));
  move_filename_field();
  extras_->show_player_values();
}

void VideoScreen::show_selection() {
  selection_->show_from_state();
  const double selected = state_.frames.selected;
  txtSelectedFrame_->setText(text_of(selected));
  state_.frames.selected = selected;
  txtEndFrame_->setText(text_of(selected));
}

void VideoScreen::move_filename_field() {
  txtFilename_->move(static_cast<int>(player_->Left()),
                     static_cast<int>(player_->Top() + player_->Height() + 20));
}

void VideoScreen::open_video_file() {
  collecting_errors_ = true;
  open_error_.clear();
  open_note_.clear();
  player_->OpenFile("ezVid File Dialog",
                      QString::fromStdString(state_.details.video_file));
  collecting_errors_ = false;
  failed_file_.clear();  // the file chosen in the dialog is named by the player's error
  const QString chosen = player_->FileName();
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
  player_->setZoom(100);
  move_filename_field();
  extras_->show_player_values();
}

// ---- Playing ----

void VideoScreen::play_or_stop(int index) {
  switch (index) {
    case 0:
      player_->Play();
      break;
    case 1: {
      // Rest on the frame shown in Selected Frame when Stop was pressed; it is read first,
      // because stopping makes the player report its own position into the field.
      const QString selected = txtSelectedFrame_->text();
      const std::optional<double> frame = leading_number(selected.toStdString());
      player_->stop();
      txtSelectedFrame_->setText(selected);
      if (frame) land_for_operator(whole_frame(*frame));
      break;
    }
    default:
      break;
  }
}

// ---- Zoom and resolution ----

void VideoScreen::select_zoom(int index) {
  zoom_selected_ = index;
  optZoom_[static_cast<std::size_t>(index)]->setChecked(true);
  optZoom_[static_cast<std::size_t>(1 - index)]->setChecked(false);
}

void VideoScreen::choose_zoom(int index) {
  if (index != 0 && index != 1) return;
  if (index == zoom_selected_) return;  // already chosen: nothing changes
  select_zoom(index);
  const double factor = index == 1 ? 2.0 : 0.5;
  player_->setZoom(index == 1 ? 200 : 100);
  extras_->scale_window(factor);
  move_filename_field();
}

void VideoScreen::choose_resolution(QCheckBox* box) {
  if (!box->isChecked()) return;
  for (QCheckBox* other : {cb640x480_, cb800x600_, cb1024x768_}) {
    if (other != box) other->setChecked(false);
  }
}

// ---- Frame selection ----

void VideoScreen::show_player_position(double position) {
  if (position == 0 || !std::isfinite(position)) return;
  txtSelectedFrame_->setText(text_of(position));
}

void VideoScreen::take_selected_frame() {
  state_.frames.selected = number_in(txtSelectedFrame_);
  txtEndFrame_->setText(text_of(state_.frames.selected));
}

void VideoScreen::land_on_selected_frame() {
  const std::optional<double> frame = leading_number(txtSelectedFrame_->text().toStdString());
  if (frame) land_for_operator(whole_frame(*frame));
}

// A key held down asks for one landing after another without waiting for each: a step
// counts from the frame a landing under way is for, and the new landing supersedes it.
void VideoScreen::step_frames(long long by) {
  const long long count = player_->frame_count();
  if (count <= 0) return;
  const long long underway = player_->landing_frame();
  const long long from = underway >= 0 ? underway : player_->position();
  player_->request_landing(std::clamp(from + by, 0LL, count - 1));
}

bool VideoScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this || !isActiveWindow()) return false;
  // The keys of a text field stay the field's.
  if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) return false;
  const long long last = player_->frame_count() - 1;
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
      if (last >= 0) player_->request_landing(0);
      return true;
    case Qt::Key_End:
      if (last >= 0) player_->request_landing(last);
      return true;
    default:
      return false;
  }
}

void VideoScreen::show_frame(double frame) {
  // Past the video's last frame the player stays on the last one, and so does the field.
  const long long count = player_->frame_count();
  if (count > 0 && frame > static_cast<double>(count - 1)) frame = static_cast<double>(count - 1);
  txtSelectedFrame_->setText(text_of(frame));
  land_for_operator(whole_frame(frame));
}

bool VideoScreen::land_for_operator(long long frame) {
  if (player_->land_on(frame)) return true;
  // With no video open there is nothing to show, and nothing new to tell.
  if (player_->FileName().isEmpty() || player_->frame_count() <= 0) return false;
  // A landing that gave way to one the operator asked for since (a key held down, Play)
  // is no fault: the newer one goes on.
  if (player_->landing_frame() >= 0 || player_->mode() == PlayerMode::Playing) return false;
  const long long on_show = player_->position();
  txtSelectedFrame_->setText(QString::number(on_show));
  show_message("The player cannot show frame " + std::to_string(frame) + ": " +
                   player_->last_error().toStdString() + " Frame " + std::to_string(on_show) +
                   " stays on show.",
               DialogIcon::Exclamation);
  return false;
}

void VideoScreen::step_back() {
  double frame = number_in(txtSelectedFrame_) - 1;
  if (frame < 0) frame = 0;
  show_frame(frame);
}

void VideoScreen::step_forward() {
  show_frame(number_in(txtSelectedFrame_) + 1);
}

long long VideoScreen::open_frame_count() const {
  return player_->FileName().isEmpty() ? 0 : player_->frame_count();
}

void VideoScreen::select_setup_frame() {
  selection_->select_setup(txtSelectedFrame_->text(), open_frame_count());
}

void VideoScreen::select_start_frame() {
  selection_->select_start(txtSelectedFrame_->text(), open_frame_count());
}

void VideoScreen::select_last_frame() {
  selection_->select_end(txtSelectedFrame_->text(), open_frame_count());
}

bool VideoScreen::video_is_open(const std::string& to_do) {
  if (!player_->FileName().isEmpty() && player_->frame_count() > 0) return true;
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

void VideoScreen::go_to_setup() {
  const double setup = number_in(txtSetupFrame_);
  if (setup < 1) {
    show_message("You must select a setup frame before you can proceed to this selection");
    return;
  }
  if (!video_is_open("set up")) return;
  const long long last = player_->frame_count() - 1;
  if (!(setup <= static_cast<double>(last))) {
    show_message("The setup frame " + txtSetupFrame_->text().toStdString() +
                     " is not a frame of the open video, whose frames are 0 to " +
                     std::to_string(last) + ". Select the setup frame again.",
                 DialogIcon::Exclamation);
    return;
  }
  const long long setup_frame = whole_frame(setup);
  if (!player_->land_on(setup_frame)) {
    // The capture would cut whatever frame is on show: the setup screen is not opened.
    show_message("The setup frame " + std::to_string(setup_frame) +
                     " cannot be shown, so it is not captured: " +
                     player_->last_error().toStdString() +
                     " Try Proceed to Setup again, or select another setup frame.",
                 DialogIcon::Exclamation);
    return;
  }
  // A failed capture stops here, on this screen, with its message: the setup screen is
  // never given a picture that is not the setup frame.
  const std::optional<CapturedFrame> captured = capture_frame();
  if (!captured) return;
  emit setup_requested(*captured);
}

void VideoScreen::go_to_measure() {
  if (!video_is_open("measure")) return;
  emit measure_requested();
}

// ---- Leaving the screen ----

void VideoScreen::display_results() {
  if (!state_.pass_measured) {
    show_message("No Pass Measured yet!");
    return;
  }
  emit results_requested();
}

void VideoScreen::return_to_start() {
  emit start_requested();
}

void VideoScreen::closeEvent(QCloseEvent* event) {
  event->accept();
  emit close_requested();
}

// ---- Frame capture ----

std::optional<CapturedFrame> VideoScreen::capture_frame() {
  const QSize screen_size = screen() ? screen()->geometry().size() : QSize(724, 573);
  const CaptureResolution resolution{cb1024x768_->isChecked(), cb800x600_->isChecked(),
                                     cb640x480_->isChecked()};
  return capture_.capture(*player_, screen_size, resolution,
                          state_.folders.working_file("qxvidcapclipdebug.txt"));
}

}  // namespace pathvane

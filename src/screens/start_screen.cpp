#include "screens/start_screen.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <filesystem>

#include "screens/manual_screen.h"
#include "app/program.h"
#include "screens/measure_screen.h"
#include "platform/operator_dialogs.h"
#include "screens/video_screen.h"

namespace pathvane {
namespace {

constexpr std::array<int, 4> kFrameIntervals{1, 2, 3, 6};

QLineEdit* add_field(QGridLayout* grid, int row, const char* caption, const char* name,
                     QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString("lbl_") + name);
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  label->setBuddy(field);
  grid->addWidget(label, row, 0);
  grid->addWidget(field, row, 1);
  return field;
}

QRadioButton* add_option(QLayout* layout, const char* caption, const char* name, QWidget* parent) {
  auto* option = new QRadioButton(QString::fromUtf8(caption), parent);
  option->setObjectName(name);
  layout->addWidget(option);
  return option;
}

}  // namespace

StartScreen::StartScreen(Program& program) : program_(program) {
  setObjectName("Form1");
  setWindowTitle("Video Slalom Pathvane");

  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* outer = new QVBoxLayout(central);

  auto* title = new QLabel("Video Slalom Pathvane", central);
  title->setObjectName("Label1");
  QFont title_font = title->font();
  title_font.setPointSize(title_font.pointSize() + 8);
  title_font.setBold(true);
  title->setFont(title_font);
  title->setAlignment(Qt::AlignCenter);
  outer->addWidget(title);

  auto* columns = new QHBoxLayout();
  outer->addLayout(columns);

  // Left column: the run's details and the file.
  auto* details_box = new QWidget(central);
  auto* details = new QGridLayout(details_box);
  txtSkierName_ = add_field(details, 0, "Skier Name", "txtSkierName", details_box);
  txtTournament_ = add_field(details, 1, "Tournament", "txtTournament", details_box);
  txtLocation_ = add_field(details, 2, "Location", "txtLocation", details_box);
  txtDate_ = add_field(details, 3, "Date", "txtDate", details_box);
  txtBoat_ = add_field(details, 4, "Boat", "txtBoat", details_box);
  txtDriver_ = add_field(details, 5, "Driver", "txtDriver", details_box);
  txtCapturedFiles_ = add_field(details, 6, "File Name", "txtCapturedFiles", details_box);
  txtCapturedFiles_->setMinimumWidth(320);
  auto* buttons = new QHBoxLayout();
  auto* browse = new QPushButton("Browse", details_box);
  browse->setObjectName("Command2");
  auto* next = new QPushButton("Next Screen", details_box);
  next->setObjectName("Command1");
  next->setDefault(true);
  buttons->addWidget(browse);
  buttons->addStretch();
  buttons->addWidget(next);
  details->addLayout(buttons, 7, 1);
  details->setRowStretch(8, 1);
  columns->addWidget(details_box, 1);

  // Middle column: line length.
  auto* line_frame = new QGroupBox("Line Length", central);
  line_frame->setObjectName("frmLineLength");
  auto* line_layout = new QVBoxLayout(line_frame);
  for (std::size_t i = 0; i < kLineLengthOptions.size(); ++i) {
    const std::string name = "Option" + std::to_string(i + 1);
    lineOptions_[i] = add_option(line_layout, kLineLengthOptions[i].caption, name.c_str(), line_frame);
    const int index = static_cast<int>(i) + 1;
    connect(lineOptions_[i], &QRadioButton::toggled, this, [this, index](bool checked) {
      if (checked) option_click(index);
    });
  }
  columns->addWidget(line_frame);

  // Right column: direction, method and interval.
  auto* right = new QVBoxLayout();
  auto* direction = new QGroupBox("Boat Direction", central);
  direction->setObjectName("frmDirection");
  auto* direction_layout = new QVBoxLayout(direction);
  optTowards_ = add_option(direction_layout, "Coming toward Camera", "optTowards", direction);
  optAway_ = add_option(direction_layout, "Going away from Camera", "optAway", direction);
  right->addWidget(direction);

  auto* method = new QGroupBox("Measurement Method", central);
  method->setObjectName("frmMethod");
  auto* method_layout = new QVBoxLayout(method);
  optAllFrames_ = add_option(method_layout, "Full  Path Every Frame", "optAllFrames", method);
  optRecordPath_ = add_option(method_layout, "Full Record Path", "optRecordPath", method);
  optShortRecord_ = add_option(method_layout, "Short Record Path", "optShortRecord", method);
  auto* interval = new QGroupBox("Frame Interval", method);
  interval->setObjectName("frmInterval");
  auto* interval_layout = new QHBoxLayout(interval);
  for (std::size_t i = 0; i < kFrameIntervals.size(); ++i) {
    const std::string name = "Option" + std::to_string(11 + i);
    const std::string caption = std::to_string(kFrameIntervals[i]);
    intervalOptions_[i] = add_option(interval_layout, caption.c_str(), name.c_str(), interval);
  }
  method_layout->addWidget(interval);
  right->addWidget(method);
  right->addStretch();
  columns->addLayout(right);

  // Menu.
  auto* manual = menuBar()->addAction("&Read Manual");
  manual->setObjectName("mnuManual");
  auto* exit = menuBar()->addAction("E&xit");
  exit->setObjectName("mnuExit");

  // Defaults.
  lineOptions_[5]->setChecked(true);  // "11.25"
  optTowards_->setChecked(true);
  optRecordPath_->setChecked(true);
  intervalOptions_[0]->setChecked(true);

  connect(browse, &QPushButton::clicked, this, &StartScreen::Command2_Click);
  connect(next, &QPushButton::clicked, this, &StartScreen::Command1_Click);
  connect(manual, &QAction::triggered, this, &StartScreen::mnuManual_Click);
  connect(exit, &QAction::triggered, this, &StartScreen::mnuExit_Click);
}

void StartScreen::load_and_show() {
  Form_Load();
  show();
}

void StartScreen::Form_Load() {
  RunState& state = program_.state();
  // The program folder was given to the program when it started.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int width_px = screen ? screen->geometry().width() : 0;
  state.screen_width_px = std::to_string(width_px);
  program_.measure_screen();  // loaded hidden: its timers run from now on
  state.effective_line_length = 12.5;
  state.pass_measured = 0;
}

void StartScreen::option_click(int index) {
  if (index < 1 || index > static_cast<int>(kLineLengthOptions.size())) return;
  if (!lineOptions_[static_cast<std::size_t>(index - 1)]->isChecked()) return;
  program_.state().effective_line_length =
      kLineLengthOptions[static_cast<std::size_t>(index - 1)].effective_length;
}

QString StartScreen::browse_folder() const {
  const QString current = txtCapturedFiles_->text();
  if (!current.isEmpty()) {
    const QFileInfo info(current);
    if (info.dir().exists()) return info.absolutePath();
  }
  const std::filesystem::path samples = program_.program_file("samples");
  std::error_code ec;
  if (std::filesystem::is_directory(samples, ec)) return QString::fromStdString(samples.string());
  return QString::fromStdString(program_.state().working_folder);
}

void StartScreen::Command2_Click() {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Open";
  request.filter =
      "Video Files (*.avi)|*.avi|"
      "Other Video Files (*.mp4;*.mov;*.mkv;*.m4v;*.mpg;*.mpeg;*.wmv;*.dv;*.mts)|"
      "*.mp4;*.mov;*.mkv;*.m4v;*.mpg;*.mpeg;*.wmv;*.dv;*.mts|";
  request.filter_index = 1;
  request.folder = browse_folder().toStdString();
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;  // cancelled: the previous name stays
  txtCapturedFiles_->setText(QString::fromStdString(*chosen));
}

void StartScreen::Command1_Click() {
  const QString file = txtCapturedFiles_->text();
  if (file.isEmpty()) {
    show_message("You must indicate a captured video file before you can proceed.");
    return;
  }
  VideoScreen& video = program_.video_screen();
  video.open_from_start_screen(file.toStdString());
  hide();
}

void StartScreen::mnuManual_Click() {
  ManualScreen& manual = program_.manual_screen();
  manual.show();
  manual.raise();
}

void StartScreen::mnuExit_Click() { program_.end(); }

PassDetails StartScreen::details() const {
  PassDetails d;
  d.skier_name = txtSkierName_->text().toStdString();
  d.tournament = txtTournament_->text().toStdString();
  d.location = txtLocation_->text().toStdString();
  d.date = txtDate_->text().toStdString();
  d.boat = txtBoat_->text().toStdString();
  d.driver = txtDriver_->text().toStdString();
  d.video_file = txtCapturedFiles_->text().toStdString();
  for (std::size_t i = 0; i < lineOptions_.size(); ++i) {
    if (lineOptions_[i]->isChecked()) d.line_length_text = kLineLengthOptions[i].caption;
  }
  d.towards_camera = optTowards_->isChecked();
  d.all_frames = optAllFrames_->isChecked();
  d.record_path = optRecordPath_->isChecked();
  d.short_record = optShortRecord_->isChecked();
  for (std::size_t i = 0; i < intervalOptions_.size(); ++i) {
    if (intervalOptions_[i]->isChecked()) d.frame_interval = kFrameIntervals[i];
  }
  return d;
}

}  // namespace pathvane

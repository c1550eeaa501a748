/*
 * Builds the start window: the run's detail fields and file name, then the line-length, direction,
 * method and frame-interval options, each group made exclusive through its own QButtonGroup. The
 * screen writes into a PassDetails it holds by reference. Every text change and option change
 * calls store_details, which rereads all the controls. show_details goes the other way, setting
 * the controls from a given PassDetails. Browse, Next Screen and the menu items only emit signals
 * or fill the file field; what follows is left to whoever listens. Line-length and interval
 * options map by index onto kLineLengthOptions and kFrameIntervals.
 */
#include "screens/start_screen.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <filesystem>

#include "core/run_state.h"
#include "platform/operator_dialogs.h"

namespace pathvane {
namespace {

// intervalOptions_[i] shows and stores kFrameIntervals[i]; its caption is that number.
constexpr std::array<int, 4> kFrameIntervals{1, 2, 3, 6};

// The label is named "lbl_" plus the field's name. It is made the field's buddy, so its shortcut
// moves focus to the field. Label and field take columns 0 and 1 of the given row.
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

// An option of a frame. The options of one frame exclude each other and nothing else: a
// frame nested inside another keeps its own choice, and clicking the chosen option
// leaves it chosen.
QRadioButton* add_option(QLayout* layout, QButtonGroup* group, const char* caption,
                         const char* name, QWidget* parent) {
  auto* option = new QRadioButton(QString::fromUtf8(caption), parent);
  option->setObjectName(name);
  option->setAutoExclusive(false);
  group->addButton(option);
  layout->addWidget(option);
  return option;
}

// The group is a child of owner and is deleted with it.
QButtonGroup* exclusive_group(QObject* owner) {
  auto* group = new QButtonGroup(owner);
  group->setExclusive(true);
  return group;
}

}  // namespace

// The screen keeps references to details and folders, so both must outlive it.
StartScreen::StartScreen(PassDetails& details, const Folders& folders)
    : details_(details), folders_(folders) {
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
  auto* details_grid = new QGridLayout(details_box);
  txtSkierName_ = add_field(details_grid, 0, "Skier Name", "txtSkierName", details_box);
  txtTournament_ = add_field(details_grid, 1, "Tournament", "txtTournament", details_box);
  txtLocation_ = add_field(details_grid, 2, "Location", "txtLocation", details_box);
  txtDate_ = add_field(details_grid, 3, "Date", "txtDate", details_box);
  txtBoat_ = add_field(details_grid, 4, "Boat", "txtBoat", details_box);
  txtDriver_ = add_field(details_grid, 5, "Driver", "txtDriver", details_box);
  txtCapturedFiles_ = add_field(details_grid, 6, "File Name", "txtCapturedFiles", details_box);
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
  details_grid->addLayout(buttons, 7, 1);
  // The detail rows take 0 to 6 and the buttons row 7. Stretching row 8 keeps them at the top.
  details_grid->setRowStretch(8, 1);
  columns->addWidget(details_box, 1);

  // Middle column: line length.
  auto* line_frame = new QGroupBox("Line Length", central);
  line_frame->setObjectName("frmLineLength");
  auto* line_layout = new QVBoxLayout(line_frame);
  QButtonGroup* line_group = exclusive_group(this);
  // lineOptions_ has 10 slots but is filled only up to the size of kLineLengthOptions; any slots
  // beyond stay null. Object names run Option1, Option2 and so on, matching the 1-based index
  // given to option_click.
  for (std::size_t i = 0; i < kLineLengthOptions.size(); ++i) {
    const std::string name = "Option" + std::to_string(i + 1);
    lineOptions_[i] = add_option(line_layout, line_group, kLineLengthOptions[i].caption,
                                 name.c_str(), line_frame);
    const int index = static_cast<int>(i) + 1;
    // toggled fires for both the option being unchecked and the one being checked. Only the
    // checked one calls option_click, and that call is the only path by which a line-length change
    // reaches store_details, since line_group is not among the groups connected below.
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
  QButtonGroup* direction_group = exclusive_group(this);
  optTowards_ = add_option(direction_layout, direction_group, "Coming toward Camera",
                           "optTowards", direction);
  optAway_ = add_option(direction_layout, direction_group, "Going away from Camera", "optAway",
                        direction);
  right->addWidget(direction);

  auto* method = new QGroupBox("Measurement Method", central);
  method->setObjectName("frmMethod");
  auto* method_layout = new QVBoxLayout(method);
  QButtonGroup* method_group = exclusive_group(this);
  optAllFrames_ = add_option(method_layout, method_group, "Full  Path Every Frame",
                             "optAllFrames", method);
  optRecordPath_ =
      add_option(method_layout, method_group, "Full Record Path", "optRecordPath", method);
  optShortRecord_ =
      add_option(method_layout, method_group, "Short Record Path", "optShortRecord", method);
  auto* interval = new QGroupBox("Frame Interval", method);
  interval->setObjectName("frmInterval");
  auto* interval_layout = new QHBoxLayout(interval);
  QButtonGroup* interval_group = exclusive_group(this);
  for (std::size_t i = 0; i < kFrameIntervals.size(); ++i) {
    // The interval options are named Option11 to Option14.
    const std::string name = "Option" + std::to_string(11 + i);
    const std::string caption = std::to_string(kFrameIntervals[i]);
    intervalOptions_[i] =
        add_option(interval_layout, interval_group, caption.c_str(), name.c_str(), interval);
  }
  method_layout->addWidget(interval);
  right->addWidget(method);
  right->addStretch();
  columns->addLayout(right);

  // Menu.
  QMenu* file_menu = menuBar()->addMenu("&File");
  file_menu->setObjectName("mnuFile");
  auto* open_pass = file_menu->addAction("&Open Pass...");
  open_pass->setObjectName("mnuOpenPass");
  auto* manual = menuBar()->addAction("&Read Manual");
  manual->setObjectName("mnuManual");
  auto* exit = menuBar()->addAction("E&xit");
  exit->setObjectName("mnuExit");

  // Defaults.
  lineOptions_[5]->setChecked(true);  // "11.25"
  optTowards_->setChecked(true);
  optRecordPath_->setChecked(true);
  // The first interval, 1, is the default.
  intervalOptions_[0]->setChecked(true);

  // Every change of a control is written to the pass details at once.
  for (QLineEdit* field : {txtSkierName_, txtTournament_, txtLocation_, txtDate_, txtBoat_,
                           txtDriver_, txtCapturedFiles_}) {
    // textChanged also fires on setText, so show_details and browse_for_video store through here
    // as well.
    connect(field, &QLineEdit::textChanged, this, [this] { store_details(); });
  }
  for (QButtonGroup* group : {direction_group, method_group, interval_group}) {
    // buttonToggled fires for both the unchecked and the checked button. store_details then runs
    // twice, and the second run reads the same controls.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { store_details(); });
  }
  // The defaults above were set before these connections existed, so this call is what first
  // writes them into the details.
  store_details();

  connect(browse, &QPushButton::clicked, this, &StartScreen::browse_for_video);
  connect(next, &QPushButton::clicked, this, &StartScreen::go_to_video_screen);
  connect(manual, &QAction::triggered, this, &StartScreen::request_manual);
  connect(exit, &QAction::triggered, this, &StartScreen::request_exit);
  connect(open_pass, &QAction::triggered, this, &StartScreen::request_open_pass);
}

// A copy is needed because shown can be details_ itself. Each setText below calls store_details,
// which writes every field back from the controls. Without the copy, setting the skier name would
// store the old tournament field into details_ before the tournament was shown, and the shown
// value would be lost.
void StartScreen::show_details(const PassDetails& shown) {
  // Every control writes all of them back as it changes: show a copy.
  const PassDetails d = shown;
  txtSkierName_->setText(QString::fromStdString(d.skier_name));
  txtTournament_->setText(QString::fromStdString(d.tournament));
  txtLocation_->setText(QString::fromStdString(d.location));
  txtDate_->setText(QString::fromStdString(d.date));
  txtBoat_->setText(QString::fromStdString(d.boat));
  txtDriver_->setText(QString::fromStdString(d.driver));
  txtCapturedFiles_->setText(QString::fromStdString(d.video_file));
  // The line length is matched by caption text. A caption that matches no option leaves the
  // current choice checked.
  for (std::size_t i = 0; i < kLineLengthOptions.size(); ++i) {
    if (d.line_length_text == kLineLengthOptions[i].caption) lineOptions_[i]->setChecked(true);
  }
  (d.towards_camera ? optTowards_ : optAway_)->setChecked(true);
  // all_frames wins over short_record, and a pass with neither gets Full Record Path.
  if (d.all_frames) {
    optAllFrames_->setChecked(true);
  } else if (d.short_record) {
    optShortRecord_->setChecked(true);
  } else {
    optRecordPath_->setChecked(true);
  }
  // An interval that is not one of kFrameIntervals leaves the current interval checked.
  for (std::size_t i = 0; i < kFrameIntervals.size(); ++i) {
    if (kFrameIntervals[i] == d.frame_interval) intervalOptions_[i]->setChecked(true);
  }
  // This final store makes the details match the controls even when no control changed and so no
  // signal fired.
  store_details();
}

void StartScreen::set_busy(const QString& what) {
  // Disabling the central widget and the menu bar disables every control and menu item beneath
  // them until set_idle.
  centralWidget()->setEnabled(false);
  menuBar()->setEnabled(false);
  statusBar()->showMessage(what);
}

void StartScreen::set_idle() {
  centralWidget()->setEnabled(true);
  menuBar()->setEnabled(true);
  statusBar()->clearMessage();
}

// index is 1-based. Out-of-range values and unchecked options are ignored.
void StartScreen::option_click(int index) {
  if (index < 1 || index > static_cast<int>(kLineLengthOptions.size())) return;
  if (!lineOptions_[static_cast<std::size_t>(index - 1)]->isChecked()) return;
  store_details();
}

// The folder is chosen in order: the directory of the named file if it exists, then the program's
// samples folder, then the working folder. QFileInfo resolves a bare name such as "pass.avi"
// against the current directory, whose path then exists and is returned.
QString StartScreen::browse_folder() const {
  const QString current = txtCapturedFiles_->text();
  if (!current.isEmpty()) {
    const QFileInfo info(current);
    if (info.dir().exists()) return info.absolutePath();
  }
  const std::filesystem::path samples = folders_.program_file("samples");
  std::error_code ec;
  if (std::filesystem::is_directory(samples, ec)) return QString::fromStdString(samples.string());
  return QString::fromStdString(folders_.working);
}

void StartScreen::browse_for_video() {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Open";
  // Every video the program opens first, then AVI files alone, then any file.
  request.filter = std::string(kVideoFilesFilter) + "Video Files (*.avi)|*.avi|All Files (*.*)|*.*|";
  // Index 1 opens on the first pair, the ones from kVideoFilesFilter.
  request.filter_index = 1;
  request.folder = browse_folder().toStdString();
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;  // cancelled: the previous name stays
  // Setting the text also stores it in the details through textChanged.
  txtCapturedFiles_->setText(QString::fromStdString(*chosen));
}

void StartScreen::go_to_video_screen() {
  const QString file = txtCapturedFiles_->text();
  // Only emptiness is checked here; whether the file exists is not checked on this screen.
  if (file.isEmpty()) {
    show_message("You must indicate a captured video file before you can proceed.");
    return;
  }
  emit next_requested(file);
}

void StartScreen::request_manual() {
  emit manual_requested();
}

void StartScreen::request_exit() {
  emit exit_requested();
}

void StartScreen::request_open_pass() {
  emit open_pass_requested();
}

// Every text field is overwritten from its control. When no line-length or interval option is
// checked, the previous line length and interval stay as they were. The three method flags are
// each written from their own option.
void StartScreen::store_details() {
  PassDetails& d = details_;
  d.skier_name = txtSkierName_->text().toStdString();
  d.tournament = txtTournament_->text().toStdString();
  d.location = txtLocation_->text().toStdString();
  d.date = txtDate_->text().toStdString();
  d.boat = txtBoat_->text().toStdString();
  d.driver = txtDriver_->text().toStdString();
  d.video_file = txtCapturedFiles_->text().toStdString();
  for (std::size_t i = 0; i < lineOptions_.size(); ++i) {
    // The null check skips lineOptions_ slots the constructor did not fill.
    if (!lineOptions_[i] || !lineOptions_[i]->isChecked()) continue;
    d.line_length_text = kLineLengthOptions[i].caption;
    d.effective_line_length = kLineLengthOptions[i].effective_length;
  }
  d.towards_camera = optTowards_->isChecked();
  d.all_frames = optAllFrames_->isChecked();
  d.record_path = optRecordPath_->isChecked();
  d.short_record = optShortRecord_->isChecked();
  for (std::size_t i = 0; i < intervalOptions_.size(); ++i) {
    if (intervalOptions_[i]->isChecked()) d.frame_interval = kFrameIntervals[i];
  }
}

}  // namespace pathvane

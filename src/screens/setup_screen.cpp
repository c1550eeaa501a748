#include "screens/setup_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include "core/clock.h"
#include "core/text_file.h"
#include "core/twips.h"
#include "core/view_ratios.h"
#include "platform/operator_dialogs.h"
#include "screens/accuracy_panel.h"
#include "screens/camera_precision_label.h"
#include "screens/drawing_canvas.h"
#include "screens/gate_mark_placer.h"
#include "screens/gate_point_boxes.h"
#include "screens/label_drag.h"
#include "screens/magnifier.h"
#include "screens/setup_camera_check.h"
#include "screens/setup_completion.h"
#include "screens/setup_files.h"
#include "screens/setup_layout.h"
#include "screens/setup_loupe.h"
#include "screens/setup_side_controls.h"

namespace pathvane {
namespace {

const QColor kWhite(255, 255, 255);
constexpr const char* kNotComplete = "msgbox03.ico";
constexpr const char* kComplete = "face02.ico";
constexpr double kPixelTwips = 15;  // one pixel of the capture picture
constexpr double kStep = kPixelTwips;  // a step of the micro-adjust arrows, twips

std::string text_of(const QLineEdit* box) {
  return box->text().toStdString();
}

}  // namespace

SetupScreen::SetupScreen(RunState& state) : state_(state), calibration_(state.calibration) {
  setObjectName("Grid_Setup");
  setWindowTitle("Grid Setup");
  build_controls();
  marks_ = std::make_unique<GateMarkPlacer>(
      calibration_, *boxes_, drawing_, [this] { return cross_size(); }, [this] { redraw(); });
  place_setup_controls(*this);
  connect_controls();
  canvas_->set_overlay([this](QPainter& painter) { paint_drawing(painter); });
}

SetupScreen::~SetupScreen() = default;

// ---------------------------------------------------------------------------------------
// Controls. Their places are the table of setup_layout.cpp.

void SetupScreen::build_controls() {
  QFont small = font();
  small.setPointSize(8);
  setFont(small);

  canvas_ = new DrawingCanvas(this);
  setCentralWidget(canvas_);
  // The accuracy ratings lie under every other control, as labels drawn on the window
  // would; the accuracy buttons and frames over them all.
  accuracy_ = new AccuracyPanel(canvas_, calibration_, state_.folders);

  // Menu, left to right.
  const auto named = [](QAction* action, const char* name) {
    action->setObjectName(name);
    return action;
  };
  gridLoad_ = named(menuBar()->addAction("&Load Setup Data File"), "gridLoad");
  QMenu* picture_menu = menuBar()->addMenu("Setup &Picture");
  picture_menu->setObjectName("mnuSetupPicture");
  mnuLoadPicture_ = named(picture_menu->addAction("Load &Picture"), "mnuLoadPicture");
  mnuClearPicture_ = named(picture_menu->addAction("&Clear Picture"), "mnuClearPicture");
  mnuPaste_ = named(picture_menu->addAction("P&aste Picture from Clipboard"), "mnuPaste");
  gridSave_ = named(menuBar()->addAction("&Save Data Setup File"), "gridSave");
  gridExit_ = named(menuBar()->addAction("E&xit"), "gridExit");

  boxes_ = new GatePointBoxes(canvas_, calibration_);
  grid_state_icon_ = make_named<QLabel>(canvas_, "grid_state_icon", "");
  grid_state_icon_->setScaledContents(true);
  ipt_file_description_ = make_named<QLineEdit>(canvas_, "ipt_file_description", "");
  ipt_file_description_2_ = make_named<QLineEdit>(canvas_, "ipt_file_description_2", "");
  side_ = make_setup_side_controls(canvas_);
  accuracy_->make_controls(canvas_);
  precision_ = new CameraPrecisionLabel(canvas_);  // under the picture, placed at load
  camera_check_ = new SetupCameraCheck(canvas_, calibration_);
}

void SetupScreen::connect_controls() {
  connect(canvas_, &DrawingCanvas::pressed, this, &SetupScreen::place_mark_on_picture);
  connect(side_.complete, &QPushButton::clicked, this, &SetupScreen::complete_setup);
  connect(gridExit_, &QAction::triggered, this, &SetupScreen::leave_setup);
  connect(mnuLoadPicture_, &QAction::triggered, this, &SetupScreen::load_picture);
  connect(mnuClearPicture_, &QAction::triggered, this, &SetupScreen::clear_picture);
  connect(mnuPaste_, &QAction::triggered, this, &SetupScreen::paste_picture);
  connect(gridLoad_, &QAction::triggered, this, &SetupScreen::load_setup_file);
  connect(gridSave_, &QAction::triggered, this, &SetupScreen::save_setup_file);
  connect(side_.grid_select, &QPushButton::clicked, this, &SetupScreen::switch_grid);
  connect(side_.show_alignment, &QPushButton::clicked, this, &SetupScreen::show_gate_buoys);
  connect(side_.show_course, &QPushButton::clicked, this, &SetupScreen::show_whole_course);
  connect(accuracy_, &AccuracyPanel::check_requested, this,
          &SetupScreen::check_accuracy);
  connect(accuracy_, &AccuracyPanel::lattice_changed, this,
          [this](const std::optional<AccuracyLattice>& lattice) {
            drawing_ = SetupOverlay{};
            drawing_.lattice = lattice;
            redraw();
          });
  connect(accuracy_, &AccuracyPanel::check_done, this, &SetupScreen::draw_gate_buoys);

  // Every coordinate and jump box ends its change handling with the set-up reset.
  connect(boxes_, &GatePointBoxes::edited, this, &SetupScreen::setup_reset);
  connect(boxes_, &GatePointBoxes::mark_typed, this,
          [this](GateBuoy buoy, double x, double y) { marks_->move(buoy, x, y); });
  connect(side_.cross_size, &QScrollBar::valueChanged, this,
          [this](int value) { state_.cross_size = value; });

  const double steps[4][2] = {{0, -kStep}, {-kStep, 0}, {kStep, 0}, {0, kStep}};
  for (std::size_t i = 0; i < 4; ++i) {
    const double dx = steps[i][0], dy = steps[i][1];
    connect(side_.adjust[i], &QToolButton::clicked, this, [this, dx, dy] { nudge_mark(dx, dy); });
  }
  connect(side_.grid_lock, &QCheckBox::toggled, this, &SetupScreen::toggle_grid_lock);
  connect(side_.magnifier_on, &QCheckBox::toggled, this, &SetupScreen::show_magnifier);
  connect(side_.magnify8, &QCheckBox::toggled, this,
          [this](bool eight) { side_.magnifier->set_power(eight ? 8 : 4); });
  connect(side_.magnifier, &Magnifier::clicked, this, &SetupScreen::place_mark_in_loupe);
  side_.magnifier->set_marks([this](QPainter& painter, const Magnifier& loupe) {
    SetupOverlay::paint_loupe_marks(painter, calibration_, loupe);
  });
  loupe_ = new SetupLoupe(*side_.magnifier, *canvas_, *side_.magnifier_on);
  new LabelDrag(side_.cross_size_label, {side_.cross_size});
  new LabelDrag(side_.grid_locked_label);
  connect(camera_check_, &SetupCameraCheck::changed, this, &SetupScreen::redraw);
}

// ---------------------------------------------------------------------------------------
// Showing and loading

void SetupScreen::setVisible(bool visible) {
  if (visible && !loaded_) {
    loaded_ = true;
    prepare_on_first_show();
  }
  QMainWindow::setVisible(visible);
}

int SetupScreen::cross_size() const {
  return side_.cross_size->value();
}

void SetupScreen::prepare_on_first_show() {
  calibration_.grid = 1;
  side_.grid_select->setText("Grid 1");
  // Maximised; the size is also given, for window systems that leave maximising to a
  // window manager that may not be there.
  QSize room(800, 600);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(screen->availableGeometry());
    room = screen->availableGeometry().size();
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  cross_radius_ = static_cast<std::int16_t>(2 * cross_size());
  if (!keep_setup_at_load_) {
    for (GateBuoy b : kGateBuoys) {
      calibration_.point(b).screen_x = 0;
      calibration_.point(b).screen_y = 0;
    }
    calibration_.complete = false;
  }
  show_state_icon(kNotComplete);
  accuracy_->hide_controls();
  side_.grid_locked_label->hide();
  set_colours(side_.adjustment_label, kWhite, Qt::black);
  set_colours(side_.cross_size_label, kWhite, Qt::black);
  // The captured setup frame handed to the screen before its first showing.
  if (!capture_.picture.isNull()) canvas_->set_picture(capture_.picture);
  camera_check_->set_capture(capture_);
  const int picture_height = capture_.picture.isNull() ? 600 : capture_.picture.height();
  precision_->move(twips::nearest_pixel(120), picture_height + 4);
  anchor_setup_controls(*this, room);
  if (keep_setup_at_load_) show_setup_of_state();
}

void SetupScreen::set_capture(const CapturedFrame& capture) {
  capture_ = capture;
  camera_check_->set_capture(capture_);
  if (!loaded_) return;  // the load steps show it
  if (!capture_.picture.isNull()) canvas_->set_picture(capture_.picture);
  precision_->move(twips::nearest_pixel(120),
                   capture_.picture.isNull() ? 604 : capture_.picture.height() + 4);
  if (magnifier_shown()) show_magnifier(true);
  show_setup_state();
  redraw();
}

void SetupScreen::show_setup_state() {
  if (calibration_.complete) {
    show_complete();
  } else {
    show_state_icon(kNotComplete);
    accuracy_->hide_controls();
  }
  precision_->show_for(state_);
}

void SetupScreen::show_opened_setup(const CapturedFrame& setup_picture) {
  capture_ = setup_picture;
  camera_check_->set_capture(capture_);
  keep_setup_at_load_ = true;
  if (loaded_) show_setup_of_state();
}

void SetupScreen::show_setup_of_state() {
  if (!capture_.picture.isNull()) canvas_->set_picture(capture_.picture);
  // The boxes show the set-up; their change handling must not move or reset any of it.
  const Calibration opened = calibration_;
  const int cross = state_.cross_size;
  release_grid_lock();
  fill_boxes(opened.grid);
  side_.cross_size->setValue(cross);
  calibration_ = opened;
  state_.cross_size = cross;
  side_.grid_select->setText(opened.grid == 2 ? "Grid 2" : "Grid 1");
  clear_drawing();
  if (calibration_.complete) {
    show_complete();
    draw_gate_buoys();
  } else {
    show_state_icon(kNotComplete);
    accuracy_->hide_controls();
  }
  precision_->show_for(state_);
}

// ---------------------------------------------------------------------------------------
// What is drawn over the picture

void SetupScreen::paint_drawing(QPainter& painter) const {
  drawing_.paint(painter, calibration_, cross_radius_, *camera_check_);
}

void SetupScreen::redraw() {
  canvas_->overlay_changed();
  side_.magnifier->update();
}

void SetupScreen::show_magnifier(bool on) {
  loupe_->show(on, capture_);
}

bool SetupScreen::magnifier_shown() const {
  return loupe_->shown();
}

void SetupScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_M && event->modifiers() == Qt::NoModifier) {
    show_magnifier(!magnifier_shown());
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void SetupScreen::clear_drawing() {
  drawing_ = SetupOverlay{};
  redraw();
}

void SetupScreen::show_gate_buoys() {
  draw_gate_buoys();
}

void SetupScreen::draw_gate_buoys() {
  drawing_ = SetupOverlay{};
  cross_radius_ = static_cast<std::int16_t>(2 * cross_size());
  drawing_.gate_circles = true;
  redraw();
}

void SetupScreen::show_whole_course() {
  drawing_.course_arm = cross_size();
  redraw();
}

// ---------------------------------------------------------------------------------------
// Picking and the marker update

void SetupScreen::place_mark_on_picture(double x_twips, double y_twips) {
  place_chosen_mark(x_twips, y_twips, kPixelTwips, side_.snap->isChecked());
}

// A click in the loupe is the official's own placing to a fraction of a pixel: it is
// never moved onto a found centre.
void SetupScreen::place_mark_in_loupe(double x_twips, double y_twips) {
  place_chosen_mark(x_twips, y_twips, kPixelTwips / side_.magnifier->power(), false);
}

void SetupScreen::place_chosen_mark(double x_twips, double y_twips, double step_twips,
                                    bool snap) {
  const std::optional<GateBuoy> chosen = boxes_->chosen();
  if (!chosen) return;
  // Near a buoy the mark goes on its found centre, which the loupe then shows. The found
  // centre is counted as half a pixel's step: on the large near buoys the finder's centre
  // was seen up to half a pixel off, so an eighth would claim more than it holds.
  if (snap) {
    if (const std::optional<PicturePoint2> centre = camera_check_->snap(x_twips, y_twips)) {
      x_twips = centre->x;
      y_twips = centre->y;
      step_twips = kPixelTwips / 2;
      if (magnifier_shown()) side_.magnifier->look_at(x_twips, y_twips);
    }
  }
  marks_->place(*chosen, x_twips, y_twips, step_twips, side_.grid_lock->isChecked());
}

void SetupScreen::nudge_mark(double dx, double dy) {
  // With Shift, an eighth of a pixel.
  if (QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
    dx /= 8;
    dy /= 8;
  }
  marks_->nudge(boxes_->chosen(), dx, dy, side_.grid_lock->isChecked());
}

// ---------------------------------------------------------------------------------------
// Set-up state

void SetupScreen::show_state_icon(const char* file_name) {
  // A missing or unreadable icon file leaves the image empty.
  const QPixmap icon(QString::fromStdString(state_.folders.program_file(file_name).string()));
  if (icon.isNull()) {
    grid_state_icon_->clear();
  } else {
    grid_state_icon_->setPixmap(icon);
  }
  grid_state_icon_->setProperty("picture_file", QString::fromLatin1(file_name));
}

void SetupScreen::setup_reset() {
  camera_check_->forget();
  show_state_icon(kNotComplete);
  accuracy_->hide_controls();
  calibration_.complete = false;
  precision_->show_for(state_);
}

void SetupScreen::show_complete() {
  show_state_icon(kComplete);
  accuracy_->show_controls();
}

SetupBoxTexts SetupScreen::box_texts() const {
  SetupBoxTexts t = boxes_->texts();
  t.description = text_of(ipt_file_description_);
  t.description_2 = text_of(ipt_file_description_2_);
  return t;
}

void SetupScreen::append_setup_log(ScreenUnitWord unit) {
  const std::vector<std::string> entry =
      setup_log_entry(now(), calibration_.grid, box_texts(), unit);
  const FileResult written = append_lines(state_.folders.working_file("results_file.txt"), entry);
  if (!written.ok) {
    show_message("The set-up log could not be written: " + written.error, DialogIcon::Exclamation);
  }
}

// ---------------------------------------------------------------------------------------
// Complete

void SetupScreen::complete_setup() {
  if (!boxes_->all_set()) {
    show_message("Warning - Not all parameters have been set up on grid", DialogIcon::Exclamation,
                 "Error Message");
    append_setup_log(ScreenUnitWord::Pixels);
    return;
  }
  // Every box must hold a number; a refused set-up changes nothing, not even the log.
  // The message tells the set-up as it stands: an edit of a box has already left it not
  // complete.
  if (const std::optional<std::string> refusal = boxes_->refusal(
          calibration_.complete ? "Nothing of the set-up has changed."
                                : "Nothing of the set-up has changed: it stays not complete, as "
                                  "the edit of a box left it, until Complete succeeds.")) {
    show_message(*refusal, DialogIcon::Exclamation, "Error Message");
    return;
  }
  // The solve, the checks and the log all use the positions the boxes show.
  boxes_->take_typed_positions();
  show_complete();
  clear_drawing();
  const SetupCompletion completion(text_of(ipt_file_description_2_), capture_.frame_number, now());
  const SetupCompletion::Outcome done = completion.complete(calibration_);
  if (!done.solved) {
    show_message("No Unique Solution - Re-enter data", DialogIcon::Exclamation, "Error Message");
    // The coefficients in use stay as they were; the state icon tells the truth about the
    // set-up rather than showing it complete.
    if (!calibration_.complete) {
      show_state_icon(kNotComplete);
      accuracy_->hide_controls();
    }
  } else {
    if (done.hand_marked) show_descriptions(calibration_.grids[1]);
    camera_check_->check_completed();
    precision_->show_for(state_);
  }
  append_setup_log(ScreenUnitWord::Pixels);
  if (done.solved) {
    emit setup_completed();
    // A loaded file's marks were checked when it was loaded.
    check_mark_ratios(done.hand_marked);
  }
}

void SetupScreen::check_mark_ratios(bool warn) {
  const ViewRatios r =
      pathvane::check_view_ratios(static_cast<double>(state_.screen_width_px), calibration_);
  calibration_.front_ratio = r.front_ratio;
  calibration_.back_ratio = r.back_ratio;
  if (r.warning && warn) show_message(*r.warning);
}

// ---------------------------------------------------------------------------------------
// Leaving

void SetupScreen::closeEvent(QCloseEvent* event) {
  event->ignore();
  leave_setup();
}

void SetupScreen::leave_setup() {
  if (calibration_.complete) {
    hide();
    emit left();
    calibration_.grid = 1;
    calibration_.restore_grid(1);
    drawing_.leaving_frame = true;
    redraw();
    return;
  }
  const DialogAnswer answer = ask_yes_no(
      "Do you want to leave the grid setup with the grid setup not complete?", "Grid Setup Error");
  if (answer == DialogAnswer::Yes) {
    hide();
    emit left();
  }
}

// ---------------------------------------------------------------------------------------
// Picture menu

void SetupScreen::load_picture() {
  const QImage picture = SetupFiles(state_.folders).load_picture();
  if (!picture.isNull()) canvas_->set_picture(picture);
}

void SetupScreen::clear_picture() {
  canvas_->clear_picture();
}

void SetupScreen::paste_picture() {
  const QImage picture = QApplication::clipboard()->image();
  if (!picture.isNull()) canvas_->set_picture(picture);
}

// ---------------------------------------------------------------------------------------
// Grid lock

void SetupScreen::toggle_grid_lock() {
  if (side_.grid_lock->isChecked()) {
    if (!boxes_->all_marked()) {
      show_message("Cannot Lock Grid Until buoy positions have been entered for all four buoys");
      side_.grid_lock->setChecked(false);
    }
  }
  side_.grid_locked_label->setVisible(side_.grid_lock->isChecked());
}

void SetupScreen::release_grid_lock() {
  side_.grid_lock->setChecked(false);
  side_.grid_locked_label->hide();
}

// ---------------------------------------------------------------------------------------
// View ratios

void SetupScreen::check_view_ratios() {
  const SetupBoxTexts t = boxes_->texts();
  const ViewRatios r =
      pathvane::check_view_ratios(std::to_string(state_.screen_width_px), t.lower_left_x,
                                  t.lower_right_x, t.upper_left_x, t.upper_right_x);
  calibration_.front_ratio = r.front_ratio;
  calibration_.back_ratio = r.back_ratio;
  if (r.warning) show_message(*r.warning);
}

// ---------------------------------------------------------------------------------------
// Setup data files and grid selection

void SetupScreen::fill_boxes(int grid) {
  boxes_->show(calibration_);
  show_descriptions(calibration_.grids[static_cast<std::size_t>(grid)]);
}

void SetupScreen::show_descriptions(const StoredGrid& grid) {
  ipt_file_description_->setText(QString::fromStdString(grid.file_name));
  ipt_file_description_2_->setText(QString::fromStdString(grid.description));
  // Long file names and descriptions show their beginning.
  ipt_file_description_->setCursorPosition(0);
  ipt_file_description_2_->setCursorPosition(0);
}

void SetupScreen::load_setup_file() {
  release_grid_lock();
  calibration_.grid = 1;
  const SetupFiles files(state_.folders);
  if (!files.folder_usable()) return;
  // The whole file is read and checked before anything of the current set-up changes.
  const std::optional<StoredGrid> loaded = files.load();
  if (!loaded) return;
  calibration_.grids[1] = *loaded;
  calibration_.restore_grid(1);
  calibration_.mark_steps.fill(15);  // a file does not say how its marks were placed
  fill_boxes(1);

  append_setup_log(ScreenUnitWord::Twips);
  clear_drawing();
  check_view_ratios();
  SetupFiles::check_marks_fit(calibration_, canvas_->picture().size(), loaded->file_name);
  show_complete();
  calibration_.grid1_set = true;
  side_.grid_select->setText("Grid 1");
  calibration_.complete = true;
  camera_check_->check_loaded();
  precision_->show_for(state_);
  draw_gate_buoys();
  emit setup_completed();
}

void SetupScreen::save_setup_file() {
  release_grid_lock();
  const SetupFiles files(state_.folders);
  if (!files.folder_usable()) return;
  // The file holds the values of the boxes; text in a box would be saved as some other
  // value.
  if (const std::optional<std::string> refusal =
          boxes_->refusal("The setup data file was not saved.", true)) {
    show_message(*refusal, DialogIcon::Exclamation, "Error Message");
    return;
  }
  const int g = calibration_.grid == 2 ? 2 : 1;
  const std::optional<StoredGrid> saved = files.save(calibration_, g);
  if (!saved) return;
  calibration_.grids[static_cast<std::size_t>(g)] = *saved;
  show_descriptions(*saved);
}

void SetupScreen::switch_grid() {
  clear_drawing();
  const int g = side_.grid_select->text() == "Grid 1" ? 2 : 1;
  side_.grid_select->setText(g == 2 ? "Grid 2" : "Grid 1");
  calibration_.grid = g;
  calibration_.restore_grid(g);
  fill_boxes(g);
  if (g == 1 && calibration_.grid1_set) show_complete();
  if (calibration_.grid1_set) calibration_.complete = true;
  precision_->show_for(state_);
  if (calibration_.complete) emit setup_completed();
}

// ---------------------------------------------------------------------------------------
// Accuracy check (the panel does the work)

void SetupScreen::check_accuracy() {
  accuracy_->run_check(box_texts());
}

void SetupScreen::clear_accuracy() {
  accuracy_->clear_values();
}

}  // namespace pathvane

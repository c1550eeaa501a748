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
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "core/clock.h"
#include "core/course_overlay.h"
#include "core/number_text.h"
#include "core/setup_file.h"
#include "core/setup_origin.h"
#include "core/text_file.h"
#include "core/twips.h"
#include "core/view_ratios.h"
#include "platform/operator_dialogs.h"
#include "screens/accuracy_panel.h"
#include "screens/camera_precision_label.h"
#include "screens/course_overlay_painter.h"
#include "screens/drawing_canvas.h"
#include "screens/gate_point_boxes.h"
#include "screens/magnifier.h"
#include "screens/setup_camera_check.h"
#include "screens/setup_layout.h"

namespace pathvane {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kMagenta(255, 0, 255);
const QColor kFrameGrey(240, 240, 240);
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
  place_setup_controls(*this);
  connect_controls();
  canvas_->set_overlay([this](QPainter& painter) { paint_drawing(painter); });
}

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
  build_side_controls(canvas_);
  accuracy_->make_controls(canvas_);
  precision_ = new CameraPrecisionLabel(canvas_);  // under the picture, placed at load
  camera_check_ = new SetupCameraCheck(canvas_, calibration_);
}

void SetupScreen::build_side_controls(QWidget* c) {
  Load_ = make_named<QPushButton>(c, "Load", "Complete");
  grid_select_ = make_named<QPushButton>(c, "grid_select", "Grid 1");
  show_alignment_ = make_named<QPushButton>(c, "show_alignment", "Draw Buoys");
  btnShowAllBuoys_ = make_named<QPushButton>(c, "btnShowAllBuoys", "Show Course");

  // Micro-adjust arrows, cross size and grid lock.
  AdjustmentLabel_ = make_named<QLabel>(c, "AdjustmentLabel", "Micro-Adjust");
  const struct {
    const char* name;
    Qt::ArrowType arrow;
  } arrows[4] = {{"AdjustUp", Qt::UpArrow},
                 {"AdjustLeft", Qt::LeftArrow},
                 {"AdjustRight", Qt::RightArrow},
                 {"AdjustDown", Qt::DownArrow}};
  for (std::size_t i = 0; i < 4; ++i) {
    auto* button = new QToolButton(c);
    button->setObjectName(arrows[i].name);
    button->setArrowType(arrows[i].arrow);
    // The four arrows overlap at their corners, as drawn images would; without a frame
    // only the arrows show.
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    adjust_[i] = button;
  }
  CrossSizeLabel_ = make_named<QLabel>(c, "CrossSizeLabel", "Cross Size");
  Setup_Cross_size_ = new QScrollBar(Qt::Horizontal, c);
  Setup_Cross_size_->setObjectName("Setup_Cross_size");
  Setup_Cross_size_->setRange(15, 105);
  Setup_Cross_size_->setSingleStep(15);
  Setup_Cross_size_->setPageStep(15);
  Setup_Cross_size_->setValue(90);
  for (QLabel* label : {AdjustmentLabel_, CrossSizeLabel_}) {
    set_colours(label, kWhite, kMagenta);
    label->setAlignment(Qt::AlignCenter);
  }

  chkboxGridLock_ = make_named<QCheckBox>(c, "chkboxGridLock", "Lock Grid Buoys");
  set_colours(chkboxGridLock_, Qt::black, kWhite);
  chkMagnifier_ = make_named<QCheckBox>(c, "chkMagnifier", "Magnifier (M)");
  chkMagnify8_ = make_named<QCheckBox>(c, "chkMagnify8", "8 times");
  chkSnap_ = make_named<QCheckBox>(c, "chkSnap", "Snap");
  chkSnap_->setToolTip("A click near a buoy places the mark on its centre at the water line");
  chkSnap_->setChecked(true);
  for (QCheckBox* box : {chkMagnifier_, chkMagnify8_, chkSnap_}) set_colours(box, Qt::black, kWhite);
  magnifier_ = new Magnifier(c);
  gridLockedLabel_ = make_named<QLabel>(c, "gridLockedLabel", "GRID LOCKED!");
  QFont locked_font = gridLockedLabel_->font();
  locked_font.setPointSize(24);
  locked_font.setBold(true);
  gridLockedLabel_->setFont(locked_font);
  QPalette locked_palette = gridLockedLabel_->palette();
  locked_palette.setColor(QPalette::WindowText, kWhite);
  gridLockedLabel_->setPalette(locked_palette);
}

void SetupScreen::connect_controls() {
  connect(canvas_, &DrawingCanvas::pressed, this, &SetupScreen::canvas_MouseDown);
  connect(Load_, &QPushButton::clicked, this, &SetupScreen::Load_Click);
  connect(gridExit_, &QAction::triggered, this, &SetupScreen::gridExit_Click);
  connect(mnuLoadPicture_, &QAction::triggered, this, &SetupScreen::mnuLoadPicture_Click);
  connect(mnuClearPicture_, &QAction::triggered, this, &SetupScreen::mnuClearPicture_Click);
  connect(mnuPaste_, &QAction::triggered, this, &SetupScreen::mnuPaste_Click);
  connect(gridLoad_, &QAction::triggered, this, &SetupScreen::gridLoad_Click);
  connect(gridSave_, &QAction::triggered, this, &SetupScreen::gridSave_Click);
  connect(grid_select_, &QPushButton::clicked, this, &SetupScreen::grid_select_Click);
  connect(show_alignment_, &QPushButton::clicked, this, &SetupScreen::show_alignment_Click);
  connect(btnShowAllBuoys_, &QPushButton::clicked, this, &SetupScreen::btnShowAllBuoys_Click);
  connect(accuracy_, &AccuracyPanel::check_requested, this,
          &SetupScreen::btnAccuracyCheck_Click);
  connect(accuracy_, &AccuracyPanel::lattice_changed, this,
          [this](const std::optional<AccuracyLattice>& lattice) {
            drawing_ = Drawing{};
            drawing_.lattice = lattice;
            redraw();
          });
  connect(accuracy_, &AccuracyPanel::check_done, this, &SetupScreen::draw_gate_buoys);

  // Every coordinate and jump box ends its change handling with the set-up reset.
  connect(boxes_, &GatePointBoxes::edited, this, &SetupScreen::setup_reset);
  connect(boxes_, &GatePointBoxes::mark_typed, this, &SetupScreen::move_marker);
  connect(Setup_Cross_size_, &QScrollBar::valueChanged, this,
          [this](int value) { state_.cross_size = value; });

  const double steps[4][2] = {{0, -kStep}, {-kStep, 0}, {kStep, 0}, {0, kStep}};
  for (std::size_t i = 0; i < 4; ++i) {
    const double dx = steps[i][0], dy = steps[i][1];
    connect(adjust_[i], &QToolButton::clicked, this, [this, dx, dy] { adjust_Click(dx, dy); });
  }
  connect(chkboxGridLock_, &QCheckBox::toggled, this, &SetupScreen::chkboxGridLock_Click);
  connect(chkMagnifier_, &QCheckBox::toggled, this, &SetupScreen::show_magnifier);
  connect(chkMagnify8_, &QCheckBox::toggled, this,
          [this](bool eight) { magnifier_->set_power(eight ? 8 : 4); });
  connect(magnifier_, &Magnifier::clicked, this, &SetupScreen::magnifier_Click);
  magnifier_->set_marks(
      [this](QPainter& painter, const Magnifier& loupe) { paint_loupe_marks(painter, loupe); });
  // The loupe shows the picture under the pointer; off the picture there is nothing to
  // show, and it stands aside until the pointer is back.
  connect(canvas_, &DrawingCanvas::pointer_moved, this, [this](double x, double y) {
    if (!magnifier_shown()) return;
    const QImage& picture = canvas_->picture();
    const bool on_picture = !picture.isNull() && x >= 0 && y >= 0 &&
                            x < twips::from_pixels(picture.width()) &&
                            y < twips::from_pixels(picture.height());
    magnifier_->setVisible(on_picture);
    if (!on_picture) return;
    place_magnifier(x);
    magnifier_->look_at(x, y);
  });
  connect(canvas_, &DrawingCanvas::pointer_left, this, [this] { magnifier_->hide(); });
  CrossSizeLabel_->installEventFilter(this);
  gridLockedLabel_->installEventFilter(this);
  connect(camera_check_, &SetupCameraCheck::changed, this, &SetupScreen::redraw);
}

// ---------------------------------------------------------------------------------------
// Showing and loading

void SetupScreen::setVisible(bool visible) {
  if (visible && !loaded_) {
    loaded_ = true;
    Form_Load();
  }
  QMainWindow::setVisible(visible);
}

int SetupScreen::cross_size() const {
  return Setup_Cross_size_->value();
}

void SetupScreen::Form_Load() {
  calibration_.grid = 1;
  grid_select_->setText("Grid 1");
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
  gridLockedLabel_->hide();
  set_colours(AdjustmentLabel_, kWhite, Qt::black);
  set_colours(CrossSizeLabel_, kWhite, Qt::black);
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
  Setup_Cross_size_->setValue(cross);
  calibration_ = opened;
  state_.cross_size = cross;
  grid_select_->setText(opened.grid == 2 ? "Grid 2" : "Grid 1");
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
  CourseOverlayPainter overlay(painter, Qt::black);
  if (drawing_.lattice) {
    const AccuracyLattice& lattice = *drawing_.lattice;
    for (std::size_t col = 0; col <= static_cast<std::size_t>(kLatticeSteps); ++col) {
      overlay.line(lattice.x[0][col], lattice.y[0][col], lattice.x[6][col], lattice.y[6][col]);
    }
  }
  overlay.set_colour(kWhite);
  if (drawing_.gate_circles) overlay.gate_circles(calibration_, cross_radius_);
  if (drawing_.course_arm) {
    overlay.course_crosses(calibration_, boat_guide_buoys(), *drawing_.course_arm);
  }
  for (GateBuoy b : kGateBuoys) {
    const std::optional<double>& arm = drawing_.crosses[static_cast<std::size_t>(b)];
    const CalibrationPoint& p = calibration_.point(b);
    if (arm) overlay.cross(p.screen_x, p.screen_y, *arm);
  }
  camera_check_->paint(painter);
  if (drawing_.leaving_frame) {
    for (GateBuoy b : kGateBuoys) {
      const CalibrationPoint& p = calibration_.point(b);
      overlay.cross(p.screen_x, p.screen_y, 100);
    }
    const CalibrationPoint& ur = calibration_.point(GateBuoy::UpperRight);
    const CalibrationPoint& lr = calibration_.point(GateBuoy::LowerRight);
    const CalibrationPoint& ul = calibration_.point(GateBuoy::UpperLeft);
    const CalibrationPoint& ll = calibration_.point(GateBuoy::LowerLeft);
    overlay.line(lr.screen_x, lr.screen_y, ur.screen_x, ur.screen_y);
    overlay.line(ll.screen_x, ll.screen_y, ul.screen_x, ul.screen_y);
  }
}

void SetupScreen::redraw() {
  canvas_->overlay_changed();
  magnifier_->update();
}

// In the loupe, each placed mark as a fine cross at its exact, fractional place, whatever
// is drawn over the picture.
void SetupScreen::paint_loupe_marks(QPainter& painter, const Magnifier& loupe) const {
  painter.setPen(QPen(kWhite, 1));
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration_.point(b);
    if (p.screen_x == 0 && p.screen_y == 0) continue;  // not placed yet
    const QPointF at = loupe.to_loupe(p.screen_x, p.screen_y);
    const double arm = 3 * loupe.power();
    painter.drawLine(QPointF(at.x() - arm, at.y()), QPointF(at.x() + arm, at.y()));
    painter.drawLine(QPointF(at.x(), at.y() - arm), QPointF(at.x(), at.y() + arm));
  }
}

void SetupScreen::show_magnifier(bool on) {
  if (chkMagnifier_->isChecked() != on) chkMagnifier_->setChecked(on);
  if (on) {
    magnifier_->set_frame(capture_.frame.isNull() ? CapturedFrame{canvas_->picture(),
                                                                  canvas_->picture(),
                                                                  {},
                                                                  capture_.frame_number}
                                                  : capture_);
    place_magnifier(magnifier_->centre_x());
    magnifier_->raise();
  }
  magnifier_->setVisible(on);
}

bool SetupScreen::magnifier_shown() const {
  return chkMagnifier_->isChecked();
}

// The loupe stands at the top of the picture on the side away from the point it shows.
void SetupScreen::place_magnifier(double x_twips) {
  const int picture_width = std::max(canvas_->picture().width(), Magnifier::kSidePixels * 2);
  const bool point_on_left = twips::to_pixels(x_twips) < picture_width / 2.0;
  const int left = point_on_left ? picture_width - Magnifier::kSidePixels - 8 : 8;
  magnifier_->move(left, twips::nearest_pixel(2100));
}

void SetupScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_M && event->modifiers() == Qt::NoModifier) {
    show_magnifier(!magnifier_shown());
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void SetupScreen::clear_drawing() {
  drawing_ = Drawing{};
  redraw();
}

void SetupScreen::show_alignment_Click() {
  draw_gate_buoys();
}

void SetupScreen::draw_gate_buoys() {
  drawing_ = Drawing{};
  cross_radius_ = static_cast<std::int16_t>(2 * cross_size());
  drawing_.gate_circles = true;
  redraw();
}

void SetupScreen::btnShowAllBuoys_Click() {
  drawing_.course_arm = cross_size();
  redraw();
}

// ---------------------------------------------------------------------------------------
// Picking and the marker update

void SetupScreen::canvas_MouseDown(double x_twips, double y_twips) {
  place_chosen_mark(x_twips, y_twips, kPixelTwips, chkSnap_->isChecked());
}

// A click in the loupe is the official's own placing to a fraction of a pixel: it is
// never moved onto a found centre.
void SetupScreen::magnifier_Click(double x_twips, double y_twips) {
  place_chosen_mark(x_twips, y_twips, kPixelTwips / magnifier_->power(), false);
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
      if (magnifier_shown()) magnifier_->look_at(x_twips, y_twips);
    }
  }
  const double dx = x_twips - calibration_.point(*chosen).screen_x;
  const double dy = y_twips - calibration_.point(*chosen).screen_y;
  const bool locked = chkboxGridLock_->isChecked();
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration_.point(b);
    double& step = calibration_.mark_steps[static_cast<std::size_t>(point_number(b))];
    if (b == *chosen) {
      marker_update(b, x_twips, y_twips);
      step = step_twips;
    } else if (locked) {
      marker_update(b, p.screen_x + dx, p.screen_y + dy);
      step = std::max(step, step_twips);
    }
  }
}

void SetupScreen::adjust_Click(double dx, double dy) {
  // With Shift, an eighth of a pixel.
  if (QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
    dx /= 8;
    dy /= 8;
  }
  const bool locked = chkboxGridLock_->isChecked();
  const std::optional<GateBuoy> chosen = boxes_->chosen();
  const double step = std::max(std::abs(dx), std::abs(dy));
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration_.point(b);
    if (!locked && chosen != b) continue;
    marker_update(b, p.screen_x + dx, p.screen_y + dy);
    calibration_.mark_steps[static_cast<std::size_t>(point_number(b))] = step;
  }
}

void SetupScreen::marker_update(GateBuoy buoy, double x, double y) {
  boxes_->show_mark(buoy, x, y);
  move_marker(buoy, x, y);
}

void SetupScreen::move_marker(GateBuoy buoy, double x, double y) {
  calibration_.point(buoy).screen_x = x;
  calibration_.point(buoy).screen_y = y;
  // A typed mark stands to a whole pixel; a placing that did better says so after this.
  calibration_.mark_steps[static_cast<std::size_t>(point_number(buoy))] = kPixelTwips;
  drawing_.crosses[static_cast<std::size_t>(buoy)] = cross_size();
  redraw();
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

void SetupScreen::Load_Click() {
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
  bool hand_marked = false;
  show_complete();
  clear_drawing();
  const SolveResult solved = solve_calibration(calibration_.points);
  if (!solved.solved) {
    show_message("No Unique Solution - Re-enter data", DialogIcon::Exclamation, "Error Message");
    // The coefficients in use stay as they were; the state icon tells the truth about the
    // set-up rather than showing it complete.
    if (!calibration_.complete) {
      show_state_icon(kNotComplete);
      accuracy_->hide_controls();
    }
  } else {
    calibration_.coefficients = solved.coefficients;
    calibration_.grid1_set = true;
    calibration_.grid = 1;
    hand_marked = name_completed_setup();
    calibration_.store_grid(1);
    calibration_.complete = true;
    camera_check_->check_completed();
    precision_->show_for(state_);
  }
  append_setup_log(ScreenUnitWord::Pixels);
  if (solved.solved) {
    emit setup_completed();
    // A loaded file's marks were checked when it was loaded.
    check_mark_ratios(hand_marked);
  }
}

bool SetupScreen::name_completed_setup() {
  StoredGrid& grid = calibration_.grids[1];
  // Marks and survey values just as grid 1's file gave them keep the file's name; any
  // other set-up was marked by hand on the frame on show.
  const bool from_grid_file = !grid.file_name.empty() && grid.points == calibration_.points;
  if (!from_grid_file) {
    // A description the operator typed stays; that of a file loaded before does not
    // describe marks made by hand.
    const std::string typed = text_of(ipt_file_description_2_);
    const bool file_before = !grid.file_name.empty() && !is_hand_marked_origin(grid.file_name);
    grid.description = file_before && typed == grid.description ? std::string() : typed;
    grid.file_name = hand_marked_origin(capture_.frame_number, now());
    show_descriptions(grid);
    return true;
  }
  grid.description = text_of(ipt_file_description_2_);
  return false;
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
  gridExit_Click();
}

void SetupScreen::gridExit_Click() {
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

void SetupScreen::mnuLoadPicture_Click() {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Load Picture";
  request.filter =
      "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Jump Picture Files (*.gif)|*.gif|"
      "Jump Picture Files (*.bmp)|*.bmp|Jump Picture Files (*.jpg)|*.jpg|";
  request.filter_index = 4;
  request.folder = state_.folders.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;
  const QImage picture(QString::fromStdString(*chosen));
  if (picture.isNull()) return;
  canvas_->set_picture(picture);
}

void SetupScreen::mnuClearPicture_Click() {
  canvas_->clear_picture();
}

void SetupScreen::mnuPaste_Click() {
  const QImage picture = QApplication::clipboard()->image();
  if (!picture.isNull()) canvas_->set_picture(picture);
}

// ---------------------------------------------------------------------------------------
// Grid lock and label dragging

void SetupScreen::chkboxGridLock_Click() {
  if (chkboxGridLock_->isChecked()) {
    if (!boxes_->all_marked()) {
      show_message("Cannot Lock Grid Until buoy positions have been entered for all four buoys");
      chkboxGridLock_->setChecked(false);
    }
  }
  gridLockedLabel_->setVisible(chkboxGridLock_->isChecked());
}

void SetupScreen::release_grid_lock() {
  chkboxGridLock_->setChecked(false);
  gridLockedLabel_->hide();
}

bool SetupScreen::eventFilter(QObject* watched, QEvent* event) {
  const bool cross = watched == CrossSizeLabel_;
  const bool locked = watched == gridLockedLabel_;
  if (!cross && !locked) return QMainWindow::eventFilter(watched, event);
  bool& dragging = cross ? cross_label_dragging_ : locked_label_dragging_;
  auto* label = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const QPointF at = static_cast<QMouseEvent*>(event)->position();
      drag_start_x_ = twips::from_pixels(at.x());
      drag_start_y_ = twips::from_pixels(at.y());
      dragging = true;
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging) return false;
      const QPointF at = static_cast<QMouseEvent*>(event)->position();
      const int dx = twips::nearest_pixel(twips::from_pixels(at.x()) - drag_start_x_);
      const int dy = twips::nearest_pixel(twips::from_pixels(at.y()) - drag_start_y_);
      label->move(label->pos() + QPoint(dx, dy));
      if (cross) Setup_Cross_size_->move(Setup_Cross_size_->pos() + QPoint(dx, dy));
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragging = false;
      return true;
    default:
      return false;
  }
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

bool SetupScreen::working_folder_usable() {
  // The folder the program works in: the program's own, or the per-user folder when the
  // program's own cannot be written.
  std::error_code ec;
  if (std::filesystem::is_directory(state_.folders.working, ec)) return true;
  show_message("Invalid path, change in configuration screen", DialogIcon::Exclamation);
  return false;
}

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

void SetupScreen::gridLoad_Click() {
  release_grid_lock();
  calibration_.grid = 1;
  if (!working_folder_usable()) return;
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Load Setup Data File";
  request.filter = "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.ipt)|*.ipt|";
  request.filter_index = 3;
  request.folder = state_.folders.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;

  // The whole file is read and checked before anything of the current set-up changes.
  const SetupFileRead read = read_setup_file(*chosen);
  if (!read.setup) {
    show_message(read.error, DialogIcon::Exclamation, "Error Message");
    return;
  }
  // The coefficients must be the mapping of the file's own points.
  if (const std::optional<std::string> mismatch = coefficients_mismatch(*read.setup)) {
    show_message("The setup file \"" + shown_file_name(*chosen) +
                     "\" cannot be used: its coefficients do not match its points. " + *mismatch +
                     " Nothing of the current set-up has changed.",
                 DialogIcon::Exclamation, "Error Message");
    return;
  }
  StoredGrid& grid = calibration_.grids[1];
  grid = *read.setup;
  grid.file_name = *chosen;
  calibration_.restore_grid(1);
  calibration_.mark_steps.fill(15);  // a file does not say how its marks were placed
  fill_boxes(1);

  append_setup_log(ScreenUnitWord::Twips);
  clear_drawing();
  check_view_ratios();
  check_marks_fit(*chosen);
  show_complete();
  calibration_.grid1_set = true;
  grid_select_->setText("Grid 1");
  calibration_.complete = true;
  camera_check_->check_loaded();
  precision_->show_for(state_);
  draw_gate_buoys();
  emit setup_completed();
}

void SetupScreen::check_marks_fit(const std::string& file) {
  const QImage& picture = canvas_->picture();
  if (picture.isNull()) return;
  const double width = twips::from_pixels(picture.width());
  const double height = twips::from_pixels(picture.height());
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration_.point(b);
    if (p.screen_x >= 0 && p.screen_x <= width && p.screen_y >= 0 && p.screen_y <= height) {
      continue;
    }
    show_message("The setup file \"" + shown_file_name(file) +
                     "\" was made on a picture of another size: its gate buoys lie outside this " +
                     std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
                     " picture. Mark the buoys on this picture and press Complete, or load the "
                     "setup file made for this camera.",
                 DialogIcon::Exclamation, "Error Message");
    return;
  }
}

void SetupScreen::gridSave_Click() {
  release_grid_lock();
  if (!working_folder_usable()) return;
  // The file holds the values of the boxes; text in a box would be saved as some other
  // value.
  if (const std::optional<std::string> refusal =
          boxes_->refusal("The setup data file was not saved.", true)) {
    show_message(*refusal, DialogIcon::Exclamation, "Error Message");
    return;
  }
  FileRequest request;
  request.mode = FileDialogMode::Save;
  request.title = "Save Data Setup File";
  request.filter = "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.IPT)|*.IPT|";
  request.filter_index = 3;
  request.folder = state_.folders.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;
  InputRequest ask;
  ask.prompt = "Enter descriptive line about grid";
  ask.title = "Grid Description";
  std::string description = dialogs().input(ask).value_or("");
  // The description is one line of the file.
  std::replace_if(
      description.begin(), description.end(), [](char ch) { return ch == '\r' || ch == '\n'; },
      ' ');

  const int g = calibration_.grid == 2 ? 2 : 1;
  SetupFile file;
  file.description = description;
  file.points = calibration_.points;
  file.coefficients = calibration_.coefficients;
  file.jump_x = calibration_.jump_x;
  file.jump_y = calibration_.jump_y;
  file.last_values = {10, 2, static_cast<double>(g)};
  file.lens = calibration_.lens;

  // Only a file that was written becomes the grid's file; a failed save changes nothing.
  const FileResult written = write_setup_file(*chosen, file);
  if (!written.ok) {
    show_message("The setup data file was not saved: " + written.error +
                     ". Any earlier file of that name is unchanged.",
                 DialogIcon::Exclamation, "Error Message");
    return;
  }
  StoredGrid& grid = calibration_.grids[static_cast<std::size_t>(g)];
  grid = file;
  grid.file_name = *chosen;
  show_descriptions(grid);
}

void SetupScreen::grid_select_Click() {
  clear_drawing();
  const int g = grid_select_->text() == "Grid 1" ? 2 : 1;
  grid_select_->setText(g == 2 ? "Grid 2" : "Grid 1");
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

void SetupScreen::btnAccuracyCheck_Click() {
  accuracy_->run_check(box_texts());
}

void SetupScreen::btnClearAccuracy_Click() {
  accuracy_->clear_values();
}

}  // namespace pathvane

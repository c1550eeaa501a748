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
const QColor kFrameGrey(240, 240, 240);
constexpr const char* kNotComplete = "msgbox03.ico";
constexpr const char* kComplete = "face02.ico";
constexpr double kPixelTwips = 15;  // one pixel of the capture picture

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
  place_chosen_mark(x_twips, y_twips, kPixelTwips);
}

void SetupScreen::magnifier_Click(double x_twips, double y_twips) {
  place_chosen_mark(x_twips, y_twips, kPixelTwips / magnifier_->power());
}

void SetupScreen::place_chosen_mark(double x_twips, double y_twips, double step_twips) {
  const std::optional<GateBuoy> chosen = boxes_->chosen();
  if (!chosen) return;
  // Near a buoy the mark goes on its found centre, which the loupe then shows.
  if (chkSnap_->isChecked()) {
    if (const std::optional<PicturePoint2> centre = camera_check_->snap(x_twips, y_twips)) {
      x_twips = centre->x;
      y_twips = centre->y;
      step_twips = kPixelTwips / 8;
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
// Accuracy check (the panel does the work)

void SetupScreen::btnAccuracyCheck_Click() {
  accuracy_->run_check(box_texts());
}

void SetupScreen::btnClearAccuracy_Click() {
  accuracy_->clear_values();
}

}  // namespace pathvane

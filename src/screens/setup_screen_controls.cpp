// The setup screen's controls: made, named and connected. Their places are the table of
// setup_layout.cpp.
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

// White and magenta are the two colours of the side labels and check boxes below; every control on
// this screen that is coloured here takes them from these two constants.
const QColor kWhite(255, 255, 255);
const QColor kMagenta(255, 0, 255);
// Each micro-adjust arrow moves a mark by this step. With 15 twips to a pixel, one click moves it
// by exactly one picture pixel.
constexpr double kStep = 15;  // one pixel of the capture picture, twips

}  // namespace

// ---------------------------------------------------------------------------------------
// Controls. Their places are the table of setup_layout.cpp.

void SetupScreen::build_controls() {
  // The 8-point font is set on the window before any control is made. Qt passes a widget's font on
  // to its children, so every label, box and button below shares that size unless it sets its own.
  QFont small = font();
  small.setPointSize(8);
  setFont(small);

  // The canvas is the central widget and the parent of every other control. Control positions are
  // therefore measured from the same top-left corner as the picture.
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
  // Load and Save setup file, and Exit, are actions placed straight on the menu bar. They fire on
  // a single click there. Only the picture entries sit in a drop-down menu.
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
  // With scaled contents, the state icon's image stretches to whatever size the layout gives the
  // label, so an icon file of any size fills it.
  grid_state_icon_->setScaledContents(true);
  ipt_file_description_ = make_named<QLineEdit>(canvas_, "ipt_file_description", "");
  ipt_file_description_2_ = make_named<QLineEdit>(canvas_, "ipt_file_description_2", "");
  build_side_controls(canvas_);
  accuracy_->make_controls(canvas_);
  precision_ = new CameraPrecisionLabel(canvas_);  // under the picture, placed at load
  camera_check_ = new SetupCameraCheck(canvas_, calibration_);
}

void SetupScreen::build_side_controls(QWidget* c) {
  // The button named "Load" carries the caption "Complete"; its click is connected to Load_Click.
  Load_ = make_named<QPushButton>(c, "Load", "Complete");
  grid_select_ = make_named<QPushButton>(c, "grid_select", "Grid 1");
  show_alignment_ = make_named<QPushButton>(c, "show_alignment", "Draw Buoys");
  btnShowAllBuoys_ = make_named<QPushButton>(c, "btnShowAllBuoys", "Show Course");

  // Micro-adjust arrows, cross size and grid lock.
  AdjustmentLabel_ = make_named<QLabel>(c, "AdjustmentLabel", "Micro-Adjust");
  // One row per arrow, in the order up, left, right, down. Index i here must match row i of the
  // step table in connect_controls, because the two are paired by index.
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
    // The 20-pixel icon size sets how large each arrow is drawn, since the buttons show no frame.
    button->setIconSize(QSize(20, 20));
    adjust_[i] = button;
  }
  CrossSizeLabel_ = make_named<QLabel>(c, "CrossSizeLabel", "Cross Size");
  Setup_Cross_size_ = new QScrollBar(Qt::Horizontal, c);
  Setup_Cross_size_->setObjectName("Setup_Cross_size");
  // The cross size moves in whole pixels of 15 twips, from 1 to 7 pixels. The starting value of 90
  // is 6 pixels, which gives gate circles of radius 180 twips, twice the cross size.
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
  // Snap starts on, so a click near a buoy lands on its found centre unless the operator clears
  // the box.
  chkSnap_->setChecked(true);
  for (QCheckBox* box : {chkMagnifier_, chkMagnify8_, chkSnap_}) set_colours(box, Qt::black, kWhite);
  magnifier_ = new Magnifier(c);
  gridLockedLabel_ = make_named<QLabel>(c, "gridLockedLabel", "GRID LOCKED!");
  // The lock warning is drawn in 24-point bold white, through its own font and palette, so it
  // stands out from the 8-point controls.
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
  // A new or cleared lattice replaces the whole overlay: gate circles and course are dropped and
  // only the lattice is kept before repainting.
  connect(accuracy_, &AccuracyPanel::lattice_changed, this,
          [this](const std::optional<AccuracyLattice>& lattice) {
            drawing_ = Drawing{};
            drawing_.lattice = lattice;
            redraw();
          });
  // When the accuracy check finishes, draw_gate_buoys shows the four gate circles alone.
  connect(accuracy_, &AccuracyPanel::check_done, this, &SetupScreen::draw_gate_buoys);

  // Every coordinate and jump box ends its change handling with the set-up reset.
  connect(boxes_, &GatePointBoxes::edited, this, &SetupScreen::setup_reset);
  connect(boxes_, &GatePointBoxes::mark_typed, this, &SetupScreen::move_marker);
  // The cross size goes into the run state on every change, so the measurement screen reads the
  // value last set here.
  connect(Setup_Cross_size_, &QScrollBar::valueChanged, this,
          [this](int value) { state_.cross_size = value; });

  // Row i is the step for arrow i. Y grows downward from the top-left corner, so up is negative.
  // For example, Left gives adjust_Click(-15, 0), one pixel to the left.
  const double steps[4][2] = {{0, -kStep}, {-kStep, 0}, {kStep, 0}, {0, kStep}};
  for (std::size_t i = 0; i < 4; ++i) {
    const double dx = steps[i][0], dy = steps[i][1];
    // dx and dy are captured by value, so each of the four lambdas keeps its own step after the
    // loop ends.
    connect(adjust_[i], &QToolButton::clicked, this, [this, dx, dy] { adjust_Click(dx, dy); });
  }
  connect(chkboxGridLock_, &QCheckBox::toggled, this, &SetupScreen::chkboxGridLock_Click);
  connect(chkMagnifier_, &QCheckBox::toggled, this, &SetupScreen::show_magnifier);
  connect(chkMagnify8_, &QCheckBox::toggled, this,
          [this](bool eight) { magnifier_->set_power(eight ? 8 : 4); });
  connect(magnifier_, &Magnifier::clicked, this, &SetupScreen::magnifier_Click);
  // The magnifier paints no marks of its own; it calls back into the screen to draw them over its
  // view.
  magnifier_->set_marks(
      [this](QPainter& painter, const Magnifier& loupe) { paint_loupe_marks(painter, loupe); });
  // The loupe shows the picture under the pointer; off the picture there is nothing to
  // show, and it stands aside until the pointer is back.
  connect(canvas_, &DrawingCanvas::pointer_moved, this, [this](double x, double y) {
    if (!magnifier_shown()) return;
    const QImage& picture = canvas_->picture();
    // The test is half-open in twips. For a picture 640 pixels wide, x runs from 0 up to but not
    // including 9600, and a null picture counts as off the picture.
    const bool on_picture = !picture.isNull() && x >= 0 && y >= 0 &&
                            x < twips::from_pixels(picture.width()) &&
                            y < twips::from_pixels(picture.height());
    magnifier_->setVisible(on_picture);
    if (!on_picture) return;
    // The magnifier is moved before it is pointed at the spot, so it shows its view from its new
    // place.
    place_magnifier(x);
    magnifier_->look_at(x, y);
  });
  // Leaving the canvas hides the loupe even while the magnifier stays switched on. The next move
  // over the picture shows it again.
  connect(canvas_, &DrawingCanvas::pointer_left, this, [this] { magnifier_->hide(); });
  // With the screen as their event filter, the events of both labels pass through this screen's
  // eventFilter before the labels handle them.
  CrossSizeLabel_->installEventFilter(this);
  gridLockedLabel_->installEventFilter(this);
  // Any change from the camera check, such as buoys found or marks snapped, repaints the overlay.
  connect(camera_check_, &SetupCameraCheck::changed, this, &SetupScreen::redraw);
}

}  // namespace pathvane

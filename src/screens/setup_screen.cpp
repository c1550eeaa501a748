#include "screens/setup_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>
#include <filesystem>

#include "core/accuracy.h"
#include "core/clock.h"
#include "core/course_overlay.h"
#include "core/number_text.h"
#include "core/setup_file.h"
#include "core/text_file.h"
#include "core/view_ratios.h"
#include "platform/operator_dialogs.h"
#include "screens/camera_precision_label.h"
#include "screens/drawing_canvas.h"
#include "core/twips.h"

namespace pathvane {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kMagenta(255, 0, 255);
constexpr const char* kScreenStart = "auto";
constexpr const char* kSurveyStart = "input";
constexpr const char* kNotComplete = "msgbox03.ico";
constexpr const char* kComplete = "face02.ico";

int pixels(double twips_value) {
  return twips::nearest_pixel(twips_value);
}

// A named child control with its caption or starting text.
template <typename Control>
Control* make_named(QWidget* parent, const char* name, const char* text) {
  auto* control = new Control(QString::fromLatin1(text), parent);
  control->setObjectName(name);
  return control;
}

QLineEdit* make_box(QWidget* parent, const char* name, const char* text) {
  return make_named<QLineEdit>(parent, name, text);
}
QLabel* make_label(QWidget* parent, const char* name, const char* caption) {
  return make_named<QLabel>(parent, name, caption);
}
QPushButton* make_button(QWidget* parent, const char* name, const char* caption) {
  return make_named<QPushButton>(parent, name, caption);
}
QRadioButton* make_option(QWidget* parent, const char* name, const char* caption) {
  return make_named<QRadioButton>(parent, name, caption);
}

void set_colours(QWidget* w, const QColor& text, const QColor& background) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Window, background);
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

std::string text_of(const QLineEdit* box) {
  return box->text().toStdString();
}

}  // namespace

SetupScreen::SetupScreen(RunState& state)
    : state_(state), calibration_(state.calibration) {
  setObjectName("Grid_Setup");
  setWindowTitle("Grid Setup");
  build_controls();
  connect_controls();
}

// ---------------------------------------------------------------------------------------
// Controls

void SetupScreen::place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(pixels(left), pixels(top), pixels(width), pixels(height));
}

void SetupScreen::move_to(QWidget* w, int left, int top) {
  w->move(pixels(left), pixels(top));
}

void SetupScreen::build_controls() {
  QFont small = font();
  small.setPointSize(8);
  setFont(small);

  canvas_ = new DrawingCanvas(this);
  setCentralWidget(canvas_);
  QWidget* c = canvas_;

  // The accuracy labels lie under every other control, as labels drawn on the window
  // would.
  for (std::size_t i = 0; i < AccuracyIndicator_.size(); ++i) {
    const std::string name = "AccuracyIndicator_" + std::to_string(i);
    AccuracyIndicator_[i] = make_label(c, name.c_str(), "");
    set_colours(AccuracyIndicator_[i], Qt::black, kWhite);
    AccuracyIndicator_[i]->hide();
  }
  for (std::size_t i = 0; i < LineLabel_.size(); ++i) {
    const std::string name = "LineLabel_" + std::to_string(i);
    LineLabel_[i] = make_label(c, name.c_str(), std::to_string(i + 1).c_str());
    set_colours(LineLabel_[i], Qt::black, kWhite);
    LineLabel_[i]->adjustSize();
    LineLabel_[i]->hide();
  }

  // Menu, left to right.
  gridLoad_ = menuBar()->addAction("&Load Setup Data File");
  gridLoad_->setObjectName("gridLoad");
  QMenu* picture_menu = menuBar()->addMenu("Setup &Picture");
  picture_menu->setObjectName("mnuSetupPicture");
  mnuLoadPicture_ = picture_menu->addAction("Load &Picture");
  mnuLoadPicture_->setObjectName("mnuLoadPicture");
  mnuClearPicture_ = picture_menu->addAction("&Clear Picture");
  mnuClearPicture_->setObjectName("mnuClearPicture");
  mnuPaste_ = picture_menu->addAction("P&aste Picture from Clipboard");
  mnuPaste_->setObjectName("mnuPaste");
  gridSave_ = menuBar()->addAction("&Save Data Setup File");
  gridSave_->setObjectName("gridSave");
  gridExit_ = menuBar()->addAction("E&xit");
  gridExit_->setObjectName("gridExit");

  // Gate buoy selection.
  Frame1_ = new QGroupBox("Gate Buoy Selection", c);
  Frame1_->setObjectName("Frame1");
  place(Frame1_, 120, 120, 9135, 615);
  set_colours(Frame1_, Qt::black, QColor(240, 240, 240));
  auto* lower_left = make_option(Frame1_, "lower_left_button", "lower left");
  auto* upper_left = make_option(Frame1_, "upper_left_button", "upper left");
  auto* upper_right = make_option(Frame1_, "upper_right_button", "upper right");
  auto* lower_right = make_option(Frame1_, "lower_right_button", "lower right");
  place(lower_left, 240, 240, 1335, 255);
  place(upper_left, 1680, 240, 1335, 255);
  place(upper_right, 6120, 240, 1335, 255);
  place(lower_right, 7680, 240, 1335, 255);

  // Coordinate boxes: left column (upper and lower left), right column (upper and lower
  // right); screen rows at 840 and 1440, survey rows below them.
  struct Row {
    const char *x, *y, *start;
    int left_x, left_y, top;
  };
  const auto row = [&](const Row& r) {
    auto* x = make_box(c, r.x, r.start);
    auto* y = make_box(c, r.y, r.start);
    place(x, r.left_x, r.top, 975, 285);
    place(y, r.left_y, r.top, 1095, 285);
    return std::pair{x, y};
  };
  auto [ulx, uly] = row({"upper_left_x", "upper_left_y", kScreenStart, 1080, 2040, 840});
  auto [ulsx, ulsy] = row({"ul_survey_x", "ul_survey_y", kSurveyStart, 1080, 2040, 1080});
  auto [llx, lly] = row({"lower_left_x", "lower_left_y", kScreenStart, 1080, 2040, 1440});
  auto [llsx, llsy] = row({"ll_survey_x", "ll_survey_y", kSurveyStart, 1080, 2040, 1680});
  auto [urx, ury] = row({"upper_right_x", "upper_right_y", kScreenStart, 7200, 8160, 840});
  auto [ursx, ursy] = row({"ur_survey_x", "ur_survey_y", kSurveyStart, 7200, 8160, 1080});
  auto [lrx, lry] = row({"lower_right_x", "lower_right_y", kScreenStart, 7200, 8160, 1440});
  auto [lrsx, lrsy] = row({"lr_survey_x", "lr_survey_y", kSurveyStart, 7200, 8160, 1680});

  buoys_[0] = {upper_left, ulx, uly, ulsx, ulsy, GateBuoy::UpperLeft};
  buoys_[1] = {upper_right, urx, ury, ursx, ursy, GateBuoy::UpperRight};
  buoys_[2] = {lower_left, llx, lly, llsx, llsy, GateBuoy::LowerLeft};
  buoys_[3] = {lower_right, lrx, lry, lrsx, lrsy, GateBuoy::LowerRight};

  const char* left_names[4] = {"Label11", "Label14", "Label5", "Label6"};
  const char* right_names[4] = {"Label1", "Label2", "Label3", "Label4"};
  const char* captions[4] = {"screen x,y", "survey x,y", "screen x,y", "survey x,y"};
  const int tops[4] = {840, 1080, 1440, 1680};
  for (std::size_t i = 0; i < 4; ++i) {
    left_labels_[i] = make_label(c, left_names[i], captions[i]);
    right_labels_[i] = make_label(c, right_names[i], captions[i]);
    place(left_labels_[i], 120, tops[i], 945, 255);
    place(right_labels_[i], 6240, tops[i], 945, 255);
    set_colours(left_labels_[i], Qt::black, QColor(240, 240, 240));
    set_colours(right_labels_[i], Qt::black, QColor(240, 240, 240));
  }

  Label7_ = make_label(c, "Label7", "jump x,y");
  place(Label7_, 360, 6000, 1000, 285);
  set_colours(Label7_, Qt::black, kWhite);
  jump_x_ = make_box(c, "jump_x", "jump x");
  jump_y_ = make_box(c, "jump_y", "jump y");
  place(jump_x_, 1440, 6000, 975, 285);
  place(jump_y_, 2400, 6000, 975, 285);

  grid_state_icon_ = make_label(c, "grid_state_icon", "");
  place(grid_state_icon_, 0, 2280, 480, 480);
  grid_state_icon_->setScaledContents(true);

  ipt_file_description_ = make_box(c, "ipt_file_description", "");
  ipt_file_description_2_ = make_box(c, "ipt_file_description_2", "");
  place(ipt_file_description_, 120, 9000, 6000, 285);
  place(ipt_file_description_2_, 120, 9400, 6000, 285);

  Load_ = make_button(c, "Load", "Complete");
  place(Load_, 7200, 2640, 1455, 375);
  grid_select_ = make_button(c, "grid_select", "Grid 1");
  place(grid_select_, 7200, 5160, 1455, 375);
  show_alignment_ = make_button(c, "show_alignment", "Draw Buoys");
  place(show_alignment_, 7200, 5640, 1455, 375);
  btnShowAllBuoys_ = make_button(c, "btnShowAllBuoys", "Show Course");
  place(btnShowAllBuoys_, 7200, 6120, 1455, 375);

  // Micro-adjust arrows, cross size and grid lock.
  AdjustmentLabel_ = make_label(c, "AdjustmentLabel", "Micro-Adjust");
  place(AdjustmentLabel_, 8160, 4680, 1215, 255);
  const auto arrow = [&](const char* name, Qt::ArrowType type, int left, int top) {
    auto* button = new QToolButton(c);
    button->setObjectName(name);
    button->setArrowType(type);
    // The four arrows overlap at their corners, as drawn images would; without a frame
    // only the arrows show.
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    place(button, left, top, 480, 480);
    return button;
  };
  AdjustUp_ = arrow("AdjustUp", Qt::UpArrow, 8400, 3600);
  AdjustLeft_ = arrow("AdjustLeft", Qt::LeftArrow, 8160, 3840);
  AdjustRight_ = arrow("AdjustRight", Qt::RightArrow, 8640, 3840);
  AdjustDown_ = arrow("AdjustDown", Qt::DownArrow, 8400, 4080);

  CrossSizeLabel_ = make_label(c, "CrossSizeLabel", "Cross Size");
  place(CrossSizeLabel_, 7560, 5880, 1455, 255);
  Setup_Cross_size_ = new QScrollBar(Qt::Horizontal, c);
  Setup_Cross_size_->setObjectName("Setup_Cross_size");
  Setup_Cross_size_->setRange(15, 105);
  Setup_Cross_size_->setSingleStep(15);
  Setup_Cross_size_->setPageStep(15);
  Setup_Cross_size_->setValue(90);
  place(Setup_Cross_size_, 7440, 6120, 1695, 255);
  set_colours(AdjustmentLabel_, kWhite, kMagenta);
  set_colours(CrossSizeLabel_, kWhite, kMagenta);
  AdjustmentLabel_->setAlignment(Qt::AlignCenter);
  CrossSizeLabel_->setAlignment(Qt::AlignCenter);

  chkboxGridLock_ = new QCheckBox("Lock Grid Buoys", c);
  chkboxGridLock_->setObjectName("chkboxGridLock");
  place(chkboxGridLock_, 6360, 2160, 1815, 255);
  set_colours(chkboxGridLock_, Qt::black, kWhite);

  gridLockedLabel_ = make_label(c, "gridLockedLabel", "GRID LOCKED!");
  place(gridLockedLabel_, 3120, 4320, 4335, 735);
  QFont locked_font = gridLockedLabel_->font();
  locked_font.setPointSize(24);
  locked_font.setBold(true);
  gridLockedLabel_->setFont(locked_font);
  QPalette locked_palette = gridLockedLabel_->palette();
  locked_palette.setColor(QPalette::WindowText, kWhite);
  gridLockedLabel_->setPalette(locked_palette);

  // Accuracy check.
  btnAccuracyCheck_ = make_button(c, "btnAccuracyCheck", "Accuracy");
  place(btnAccuracyCheck_, 7200, 6600, 1455, 375);
  fmAccuracyDisplay_ = new QGroupBox("Accuracy ", c);
  fmAccuracyDisplay_->setObjectName("fmAccuracyDisplay");
  place(fmAccuracyDisplay_, 6960, 7080, 1935, 855);
  set_colours(fmAccuracyDisplay_, Qt::black, QColor(240, 240, 240));
  optStandardAccuracy_ = make_option(fmAccuracyDisplay_, "optStandardAccuracy", "Standard");
  optAdvancedAccuracy_ = make_option(fmAccuracyDisplay_, "optAdvancedAccuracy", "Advanced");
  place(optStandardAccuracy_, 120, 240, 1695, 255);
  place(optAdvancedAccuracy_, 120, 540, 1695, 255);
  optStandardAccuracy_->setChecked(true);
  fmAccuracyConfig_ = new QGroupBox("Display", c);
  fmAccuracyConfig_->setObjectName("fmAccuracyConfig");
  place(fmAccuracyConfig_, 6960, 8040, 1935, 1095);
  set_colours(fmAccuracyConfig_, Qt::black, QColor(240, 240, 240));
  optDisplayDistance_ = make_option(fmAccuracyConfig_, "optDisplayDistance", "Distance");
  optDetailMeasurement_ = make_option(fmAccuracyConfig_, "optDetailMeasurement", "Detail ");
  optHomolgationLevel_ = make_option(fmAccuracyConfig_, "optHomolgationLevel", "Hom.Lvl");
  place(optDisplayDistance_, 120, 240, 1695, 255);
  place(optDetailMeasurement_, 120, 510, 1695, 255);
  place(optHomolgationLevel_, 120, 780, 1695, 255);
  optHomolgationLevel_->setChecked(true);
  btnClearAccuracy_ = make_button(c, "btnClearAccuracy", "Clear Accuracy Values");
  place(btnClearAccuracy_, 6960, 9240, 1935, 375);
  btnClearAccuracy_->hide();
  precision_ = new CameraPrecisionLabel(c);  // under the picture
  move_to(precision_, 120, 9060);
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
  connect(btnAccuracyCheck_, &QPushButton::clicked, this, &SetupScreen::btnAccuracyCheck_Click);
  connect(btnClearAccuracy_, &QPushButton::clicked, this, &SetupScreen::btnClearAccuracy_Click);
  connect(optAdvancedAccuracy_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) fmAccuracyConfig_->show();
  });
  connect(optStandardAccuracy_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) fmAccuracyConfig_->hide();
  });
  connect(show_alignment_, &QPushButton::clicked, this, &SetupScreen::show_alignment_Click);
  connect(btnShowAllBuoys_, &QPushButton::clicked, this, &SetupScreen::btnShowAllBuoys_Click);

  // Every coordinate and jump box ends its change handling with the set-up reset.
  for (Buoy& b : buoys_) {
    connect(b.screen_x, &QLineEdit::textChanged, this, [this] { setup_reset(); });
    connect(b.screen_y, &QLineEdit::textChanged, this, [this] { setup_reset(); });
    const GateBuoy id = b.id;
    connect(b.survey_x, &QLineEdit::textChanged, this, [this, id](const QString& text) {
      calibration_.point(id).survey_x = number_value(text.toStdString());
      setup_reset();
    });
    connect(b.survey_y, &QLineEdit::textChanged, this, [this, id](const QString& text) {
      calibration_.point(id).survey_y = number_value(text.toStdString());
      setup_reset();
    });
  }
  connect(jump_x_, &QLineEdit::textChanged, this, [this](const QString& text) {
    calibration_.jump_x = number_value(text.toStdString());
    setup_reset();
  });
  connect(jump_y_, &QLineEdit::textChanged, this, [this](const QString& text) {
    calibration_.jump_y = number_value(text.toStdString());
    setup_reset();
  });
  connect(Setup_Cross_size_, &QScrollBar::valueChanged, this,
          [this](int value) { state_.cross_size = value; });

  connect(AdjustUp_, &QToolButton::clicked, this, [this] { adjust_Click(0, -15); });
  connect(AdjustDown_, &QToolButton::clicked, this, [this] { adjust_Click(0, 15); });
  connect(AdjustLeft_, &QToolButton::clicked, this, [this] { adjust_Click(-15, 0); });
  connect(AdjustRight_, &QToolButton::clicked, this, [this] { adjust_Click(15, 0); });
  connect(chkboxGridLock_, &QCheckBox::toggled, this, &SetupScreen::chkboxGridLock_Click);
  CrossSizeLabel_->installEventFilter(this);
  gridLockedLabel_->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// Showing and loading

void SetupScreen::show_screen() {
  show();
}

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
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(screen->availableGeometry());
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  cross_radius_ = static_cast<std::int16_t>(2 * cross_size());
  for (Buoy& b : buoys_) {
    calibration_.point(b.id).screen_x = 0;
    calibration_.point(b.id).screen_y = 0;
  }
  calibration_.complete = false;
  show_state_icon(kNotComplete);
  btnAccuracyCheck_->hide();
  fmAccuracyDisplay_->hide();
  fmAccuracyConfig_->hide();
  clear_accuracy_indicator();
  gridLockedLabel_->hide();
  set_colours(AdjustmentLabel_, kWhite, Qt::black);
  set_colours(CrossSizeLabel_, kWhite, Qt::black);
  // The captured setup frame handed to the screen before its first showing.
  if (!capture_.picture.isNull()) canvas_->set_picture(capture_.picture);
  anchor_controls();
}

void SetupScreen::anchor_controls() {
  QRect area(0, 0, 800, 600);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  const int sw = area.width() * 15;
  const int sh = area.height() * 15;
  for (QLabel* label : right_labels_) move_to(label, sw - 3360, label->y() * 15);
  for (const Buoy& b : buoys_) {
    if (b.id == GateBuoy::UpperRight || b.id == GateBuoy::LowerRight) {
      move_to(b.screen_x, sw - 2400, b.screen_x->y() * 15);
      move_to(b.survey_x, sw - 2400, b.survey_x->y() * 15);
      move_to(b.screen_y, sw - 1440, b.screen_y->y() * 15);
      move_to(b.survey_y, sw - 1440, b.survey_y->y() * 15);
    }
  }
  move_to(ipt_file_description_, ipt_file_description_->x() * 15, sh - 1400);
  move_to(ipt_file_description_2_, ipt_file_description_2_->x() * 15, sh - 1000);
  move_to(CrossSizeLabel_, sw - 1950, sh - 1400);
  move_to(Setup_Cross_size_, sw - 2160, sh - 1160);
  move_to(AdjustDown_, sw - 1200, AdjustDown_->y() * 15);
  move_to(AdjustRight_, sw - 960, AdjustRight_->y() * 15);
  move_to(AdjustLeft_, sw - 1440, AdjustLeft_->y() * 15);
  move_to(AdjustUp_, sw - 1200, AdjustUp_->y() * 15);
  move_to(AdjustmentLabel_, sw - 1440, AdjustmentLabel_->y() * 15);
  move_to(Load_, sw - 2000, Load_->y() * 15);
  move_to(chkboxGridLock_, sw - 2400, chkboxGridLock_->y() * 15);
  move_to(Frame1_, (sw - Frame1_->width() * 15) / 2, Frame1_->y() * 15);
  // The buttons and frames of the overlay and the accuracy check stand in one column
  // under the "Complete" button.
  for (QWidget* w : std::initializer_list<QWidget*>{grid_select_, show_alignment_, btnShowAllBuoys_,
                                                    btnAccuracyCheck_}) {
    move_to(w, sw - 2000, w->y() * 15);
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{fmAccuracyDisplay_, fmAccuracyConfig_, btnClearAccuracy_}) {
    move_to(w, sw - 2240, w->y() * 15);
  }
}

// ---------------------------------------------------------------------------------------
// Picking and the marker update

void SetupScreen::canvas_MouseDown(double x_twips, double y_twips) {
  Buoy* selected = nullptr;
  for (Buoy& b : buoys_) {
    if (b.option->isChecked()) selected = &b;
  }
  if (!selected) return;
  canvas_->set_draw_width(2);
  const CalibrationPoint& mark = calibration_.point(selected->id);
  const double dx = x_twips - mark.screen_x;
  const double dy = y_twips - mark.screen_y;
  const bool locked = chkboxGridLock_->isChecked();
  for (Buoy& b : buoys_) {
    if (&b == selected) {
      marker_update(b, x_twips, y_twips);
    } else if (locked) {
      marker_update(b, mark_x(b) + dx, mark_y(b) + dy);
    }
  }
}

void SetupScreen::adjust_Click(double dx, double dy) {
  canvas_->set_draw_width(2);
  const bool locked = chkboxGridLock_->isChecked();
  for (Buoy& b : buoys_) {
    if (locked || b.option->isChecked()) {
      marker_update(b, mark_x(b) + dx, mark_y(b) + dy);
    }
  }
}

void SetupScreen::marker_update(Buoy& b, double x, double y) {
  const double old_x = mark_x(b);
  const double old_y = mark_y(b);
  const double m = Setup_Cross_size_->maximum();
  canvas_->draw_circle(old_x, old_y, cross_radius_, kMagenta);
  canvas_->draw_line(old_x - m, old_y, old_x + m, old_y, kMagenta);
  canvas_->draw_line(old_x, old_y - m, old_x, old_y + m, kMagenta);
  b.screen_x->setText(QString::fromStdString(number_text(x)));
  b.screen_y->setText(QString::fromStdString(number_text(y)));
  calibration_.point(b.id).screen_x = x;
  calibration_.point(b.id).screen_y = y;
  const double v = cross_size();
  canvas_->draw_line(x - v, y, x + v, y, kWhite);
  canvas_->draw_line(x, y - v, x, y + v, kWhite);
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
  show_state_icon(kNotComplete);
  btnAccuracyCheck_->hide();
  fmAccuracyDisplay_->hide();
  fmAccuracyConfig_->hide();
  clear_accuracy_indicator();
  calibration_.complete = false;
  precision_->show_for(state_);
}

void SetupScreen::show_accuracy_controls() {
  btnAccuracyCheck_->show();
  fmAccuracyDisplay_->show();
  fmAccuracyConfig_->setVisible(optAdvancedAccuracy_->isChecked());
}

void SetupScreen::clear_accuracy_indicator() {
  for (QLabel* label : AccuracyIndicator_) label->hide();
}

SetupBoxTexts SetupScreen::box_texts() const {
  SetupBoxTexts t;
  t.description = text_of(ipt_file_description_);
  t.description_2 = text_of(ipt_file_description_2_);
  const Buoy& ul = buoys_[0];
  const Buoy& ur = buoys_[1];
  const Buoy& ll = buoys_[2];
  const Buoy& lr = buoys_[3];
  t.upper_left_x = text_of(ul.screen_x);
  t.upper_left_y = text_of(ul.screen_y);
  t.ul_survey_x = text_of(ul.survey_x);
  t.ul_survey_y = text_of(ul.survey_y);
  t.lower_left_x = text_of(ll.screen_x);
  t.lower_left_y = text_of(ll.screen_y);
  t.ll_survey_x = text_of(ll.survey_x);
  t.ll_survey_y = text_of(ll.survey_y);
  t.upper_right_x = text_of(ur.screen_x);
  t.upper_right_y = text_of(ur.screen_y);
  t.ur_survey_x = text_of(ur.survey_x);
  t.ur_survey_y = text_of(ur.survey_y);
  t.lower_right_x = text_of(lr.screen_x);
  t.lower_right_y = text_of(lr.screen_y);
  t.lr_survey_x = text_of(lr.survey_x);
  t.lr_survey_y = text_of(lr.survey_y);
  t.jump_x = text_of(jump_x_);
  t.jump_y = text_of(jump_y_);
  return t;
}

void SetupScreen::append_setup_log(ScreenUnitWord unit) {
  const std::vector<std::string> entry =
      setup_log_entry(now(), calibration_.grid, box_texts(), unit);
  const FileResult written =
      append_lines(state_.folders.working_file("results_file.txt"), entry);
  if (!written.ok)
    show_message("The set-up log could not be written: " + written.error, DialogIcon::Exclamation);
}

// ---------------------------------------------------------------------------------------
// Complete

void SetupScreen::Load_Click() {
  bool all_set = true;
  // Screen boxes against "auto", then survey boxes against "input", in buoy order.
  for (const Buoy& b : buoys_) {
    if (b.screen_x->text() == kScreenStart || b.screen_y->text() == kScreenStart) all_set = false;
  }
  for (const Buoy& b : buoys_) {
    if (b.survey_x->text() == kSurveyStart || b.survey_y->text() == kSurveyStart) all_set = false;
  }
  if (!all_set) {
    show_message("Warning - Not all parameters have been set up on grid", DialogIcon::Exclamation,
                 "Error Message");
  } else {
    show_state_icon(kComplete);
    show_accuracy_controls();
    canvas_->clear_layer();
    const SolveResult solved = solve_calibration(calibration_.points);
    if (!solved.solved) {
      show_message("No Unique Solution - Re-enter data", DialogIcon::Exclamation, "Error Message");
      // The coefficients in use stay as they were; the state icon tells the truth about
      // the set-up rather than showing it complete.
      if (!calibration_.complete) {
        show_state_icon(kNotComplete);
        btnAccuracyCheck_->hide();
        fmAccuracyDisplay_->hide();
        fmAccuracyConfig_->hide();
      }
    } else {
      calibration_.coefficients = solved.coefficients;
      calibration_.grid1_set = true;
      calibration_.grid = 1;
      StoredGrid& grid = calibration_.grids[1];
      grid.file_name = text_of(ipt_file_description_);
      grid.description = text_of(ipt_file_description_2_);
      calibration_.store_grid(1);
      calibration_.complete = true;
      precision_->show_for(state_);
    }
  }
  append_setup_log(ScreenUnitWord::Pixels);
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
    canvas_->set_draw_width(2);
    for (const Buoy& b : buoys_) {
      const double x = mark_x(b);
      const double y = mark_y(b);
      canvas_->draw_line(x - 100, y, x + 100, y, kWhite);
      canvas_->draw_line(x, y - 100, x, y + 100, kWhite);
    }
    const CalibrationPoint& ur = calibration_.point(GateBuoy::UpperRight);
    const CalibrationPoint& lr = calibration_.point(GateBuoy::LowerRight);
    const CalibrationPoint& ul = calibration_.point(GateBuoy::UpperLeft);
    const CalibrationPoint& ll = calibration_.point(GateBuoy::LowerLeft);
    canvas_->draw_line(lr.screen_x, lr.screen_y, ur.screen_x, ur.screen_y, kWhite);
    canvas_->draw_line(ll.screen_x, ll.screen_y, ul.screen_x, ul.screen_y, kWhite);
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
    bool entered = true;
    for (const Buoy& b : buoys_) {
      if (b.screen_x->text() == kScreenStart) entered = false;
    }
    if (!entered) {
      show_message("Cannot Lock Grid Until buoy positions have been entered for all four buoys");
      chkboxGridLock_->setChecked(false);
    }
  }
  gridLockedLabel_->setVisible(chkboxGridLock_->isChecked());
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
      const int dx = pixels(twips::from_pixels(at.x()) - drag_start_x_);
      const int dy = pixels(twips::from_pixels(at.y()) - drag_start_y_);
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
// Course overlay

void SetupScreen::show_alignment_Click() {
  canvas_->set_draw_width(2);
  canvas_->clear_layer();
  draw_gate_buoys();
}

void SetupScreen::draw_gate_buoys() {
  canvas_->clear_layer();
  canvas_->set_draw_width(2);
  const double r = static_cast<std::int16_t>(2 * cross_size());
  for (const Buoy& b : buoys_)
    canvas_->draw_circle(mark_x(b), mark_y(b), r, kWhite);
  cross_radius_ = r;
  for (const Buoy& b : buoys_) {
    const double x = mark_x(b);
    const double y = mark_y(b);
    canvas_->draw_point(x, y, kWhite);
    canvas_->draw_point(x + 5, y, kWhite);
    canvas_->draw_point(x - 5, y, kWhite);
    canvas_->draw_point(x, y + 5, kWhite);
    canvas_->draw_point(x, y - 5, kWhite);
  }
}

void SetupScreen::btnShowAllBuoys_Click() {
  const double s = cross_size();
  for (const CoursePosition& p : boat_guide_positions(calibration_.coefficients)) {
    canvas_->draw_line(p.screen_x - s, p.screen_y, p.screen_x + s, p.screen_y, kWhite);
    canvas_->draw_line(p.screen_x, p.screen_y - s, p.screen_x, p.screen_y + s, kWhite);
  }
}

// ---------------------------------------------------------------------------------------
// View ratios

void SetupScreen::check_view_ratios() {
  const ViewRatios r = pathvane::check_view_ratios(
      std::to_string(state_.screen_width_px), text_of(buoys_[2].screen_x), text_of(buoys_[3].screen_x),
      text_of(buoys_[0].screen_x), text_of(buoys_[1].screen_x));
  calibration_.front_ratio = r.front_ratio;
  calibration_.back_ratio = r.back_ratio;
  if (r.warning) show_message(*r.warning);
}

// ---------------------------------------------------------------------------------------
// Setup data files and grid selection

void SetupScreen::show_descriptions_from_start() {
  // Long file names and descriptions show their beginning.
  ipt_file_description_->setCursorPosition(0);
  ipt_file_description_2_->setCursorPosition(0);
}

bool SetupScreen::program_folder_usable() {
  std::error_code ec;
  if (std::filesystem::is_directory(state_.folders.program, ec)) return true;
  show_message("Invalid path, change in configuration screen", DialogIcon::Exclamation);
  return false;
}

void SetupScreen::fill_boxes_from_tables(int grid) {
  // The calibration is copied first: each box's change handling reads its own text back
  // into it, which must not see another box's value in between.
  const Calibration shown = calibration_;
  for (Buoy& b : buoys_) {
    const CalibrationPoint& p = shown.point(b.id);
    b.screen_x->setText(QString::fromStdString(number_text(p.screen_x)));
    b.screen_y->setText(QString::fromStdString(number_text(p.screen_y)));
    b.survey_x->setText(QString::fromStdString(number_text(p.survey_x)));
    b.survey_y->setText(QString::fromStdString(number_text(p.survey_y)));
  }
  jump_x_->setText(QString::fromStdString(number_text(shown.jump_x)));
  jump_y_->setText(QString::fromStdString(number_text(shown.jump_y)));
  const StoredGrid& g = calibration_.grids[static_cast<std::size_t>(grid)];
  ipt_file_description_->setText(QString::fromStdString(g.file_name));
  ipt_file_description_2_->setText(QString::fromStdString(g.description));
  show_descriptions_from_start();
}

void SetupScreen::gridLoad_Click() {
  chkboxGridLock_->setChecked(false);
  gridLockedLabel_->hide();
  calibration_.grid = 1;
  if (!program_folder_usable()) return;
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Load Setup Data File";
  request.filter = "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.ipt)|*.ipt|";
  request.filter_index = 3;
  request.folder = state_.folders.program;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;

  // The whole file is read and checked before anything of the current set-up changes.
  const SetupFileRead read = read_setup_file(*chosen);
  if (!read.setup) {
    show_message(read.error, DialogIcon::Exclamation, "Error Message");
    return;
  }
  StoredGrid& grid = calibration_.grids[1];
  grid = *read.setup;
  grid.file_name = *chosen;
  calibration_.restore_grid(1);
  fill_boxes_from_tables(1);

  append_setup_log(ScreenUnitWord::Twips);
  canvas_->clear_layer();
  check_view_ratios();
  show_state_icon(kComplete);
  show_accuracy_controls();
  calibration_.grid1_set = true;
  grid_select_->setText("Grid 1");
  calibration_.complete = true;
  precision_->show_for(state_);
  draw_gate_buoys();
}

void SetupScreen::gridSave_Click() {
  chkboxGridLock_->setChecked(false);
  gridLockedLabel_->hide();
  if (!program_folder_usable()) return;
  FileRequest request;
  request.mode = FileDialogMode::Save;
  request.title = "Save Data Setup File";
  request.filter = "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.IPT)|*.IPT|";
  request.filter_index = 3;
  request.folder = state_.folders.program;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;
  InputRequest ask;
  ask.prompt = "Enter descriptive line about grid";
  ask.title = "Grid Description";
  std::string description = dialogs().input(ask).value_or("");
  // The description is one line of the file.
  for (char& ch : description) {
    if (ch == '\r' || ch == '\n') ch = ' ';
  }

  const int g = calibration_.grid == 2 ? 2 : 1;
  StoredGrid& grid = calibration_.grids[static_cast<std::size_t>(g)];
  grid.description = description;
  grid.file_name = *chosen;
  ipt_file_description_->setText(QString::fromStdString(grid.file_name));
  ipt_file_description_2_->setText(QString::fromStdString(grid.description));
  show_descriptions_from_start();

  calibration_.store_grid(g);
  grid.last_values = {10, 2, static_cast<double>(g)};
  const FileResult written = write_setup_file(*chosen, grid);
  if (!written.ok) {
    show_message("The setup data file was not saved: " + written.error +
                     ". Any earlier file of that name is unchanged.",
                 DialogIcon::Exclamation, "Error Message");
  }
}

void SetupScreen::grid_select_Click() {
  canvas_->clear_layer();
  if (grid_select_->text() == "Grid 1") {
    grid_select_->setText("Grid 2");
    calibration_.grid = 2;
  } else {
    grid_select_->setText("Grid 1");
    calibration_.grid = 1;
  }
  const int g = calibration_.grid;
  calibration_.restore_grid(g);
  fill_boxes_from_tables(g);
  if (g == 1 && calibration_.grid1_set) {
    show_state_icon(kComplete);
    show_accuracy_controls();
  }
  if (calibration_.grid1_set) calibration_.complete = true;
}

// ---------------------------------------------------------------------------------------
// Accuracy check

void SetupScreen::btnAccuracyCheck_Click() {
  const bool standard = optStandardAccuracy_->isChecked();
  if (standard) optHomolgationLevel_->setChecked(true);
  AccuracyDisplay display = AccuracyDisplay::Detail;
  if (optHomolgationLevel_->isChecked()) display = AccuracyDisplay::Rating;
  if (optDisplayDistance_->isChecked()) display = AccuracyDisplay::Distance;

  const LocalTime time = now();
  const SetupBoxTexts boxes = box_texts();
  std::vector<std::string> report = accuracy_report_header(
      time, calibration_.grid, calibration_.front_ratio, calibration_.back_ratio, boxes);

  const auto corner = [](const std::string& x, const std::string& y) {
    return ScreenCorner{number_value(x), number_value(y)};
  };
  const AccuracyLattice lattice =
      accuracy_lattice(corner(boxes.upper_left_x, boxes.upper_left_y),
                       corner(boxes.lower_left_x, boxes.lower_left_y),
                       corner(boxes.upper_right_x, boxes.upper_right_y),
                       corner(boxes.lower_right_x, boxes.lower_right_y));
  const Coefficients c = calibration_.coefficients;
  for (int i = 0; i <= kLatticeSteps; ++i) {
    for (int j = 0; j <= kLatticeSteps; ++j) {
      QLabel* label = AccuracyIndicator_[static_cast<std::size_t>(7 * i + j)];
      label->hide();
      const double x = lattice.x[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      const double y = lattice.y[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      const std::optional<LatticeMeasure> m =
          measure_lattice_point(c, x, y, calibration_.jump_x, calibration_.jump_y);
      report.push_back(accuracy_report_line(x, y, m));
      // A point without image gets no label; it stays hidden.
      if (!m || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 ||
          std::fabs(y) > 1e7) {
        label->setText("");
        continue;
      }
      label->setText(QString::fromStdString(accuracy_label(display, m->d0, m->delta)));
      label->adjustSize();
      label->move(pixels(x), pixels(y + 75));
      if (!standard) label->show();
    }
  }
  const FileResult written = append_lines(state_.folders.working_file(accuracy_file_name(time)), report);
  if (!written.ok) {
    show_message("The accuracy report could not be written: " + written.error,
                 DialogIcon::Exclamation);
  }

  if (standard) {
    canvas_->clear_layer();
    for (int j = 0; j <= kLatticeSteps; ++j) {
      const auto col = static_cast<std::size_t>(j);
      canvas_->draw_line(lattice.x[0][col], lattice.y[0][col], lattice.x[6][col], lattice.y[6][col],
                         Qt::black);
      QLabel* line_label = LineLabel_[col];
      const double lx = lattice.x[6][col] + 30, ly = lattice.y[6][col] - 90;
      if (std::isfinite(lx) && std::isfinite(ly) && std::fabs(lx) < 1e7 && std::fabs(ly) < 1e7) {
        line_label->move(pixels(lx), pixels(ly));
        line_label->show();
      }
    }
    int line = 0;
    while (line < 1 || line > 7) {
      InputRequest ask;
      ask.prompt = "Pick the line number that best represents where the skier will land";
      ask.title = "Input the skier path line";
      const double chosen = number_value(dialogs().input(ask).value_or(""));
      for (int l = 1; l <= 7; ++l) {
        if (chosen == l) line = l;
      }
    }
    canvas_->clear_layer();
    for (std::size_t j = 0; j <= 6; ++j) LineLabel_[j]->hide();
    for (int m = 0; m <= 6; ++m) {
      QLabel* label = AccuracyIndicator_[static_cast<std::size_t>(7 * m + line - 1)];
      if (!label->text().isEmpty()) label->show();
    }
  }
  btnClearAccuracy_->show();
  btnClearAccuracy_->raise();
  draw_gate_buoys();
}

void SetupScreen::btnClearAccuracy_Click() {
  btnClearAccuracy_->hide();
  for (std::size_t i = 0; i <= 49; ++i) AccuracyIndicator_[i]->hide();
}

}  // namespace pathvane

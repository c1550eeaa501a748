/*
 * Creates the setup screen's side controls as children of the given widget and returns pointers to
 * them in one SetupSideControls. Each widget gets its object name, caption, colours and, for the
 * cross size, its range and steps, but no position. Placing them is left to the layout code.
 * Because each widget is parented to c, c owns them, and the returned struct only holds pointers
 * to them.
 */
#include "screens/setup_side_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "screens/magnifier.h"
#include "screens/setup_layout.h"

namespace pathvane {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kMagenta(255, 0, 255);

}  // namespace

SetupSideControls make_setup_side_controls(QWidget* c) {
  SetupSideControls made;
  // The object name differs from the caption here: the Complete button is named "Load".
  made.complete = make_named<QPushButton>(c, "Load", "Complete");
  made.grid_select = make_named<QPushButton>(c, "grid_select", "Grid 1");
  made.show_alignment = make_named<QPushButton>(c, "show_alignment", "Draw Buoys");
  made.show_course = make_named<QPushButton>(c, "btnShowAllBuoys", "Show Course");

  // Micro-adjust arrows, cross size and grid lock.
  made.adjustment_label = make_named<QLabel>(c, "AdjustmentLabel", "Micro-Adjust");
  const struct {
    const char* name;
    Qt::ArrowType arrow;
  } arrows[4] = {{"AdjustUp", Qt::UpArrow},
                 {"AdjustLeft", Qt::LeftArrow},
                 {"AdjustRight", Qt::RightArrow},
                 {"AdjustDown", Qt::DownArrow}};
  // The order of arrows fixes adjust[]: 0 up, 1 left, 2 right, 3 down.
  for (std::size_t i = 0; i < 4; ++i) {
    auto* button = new QToolButton(c);
    button->setObjectName(arrows[i].name);
    button->setArrowType(arrows[i].arrow);
    // The four arrows overlap at their corners, as drawn images would; without a frame
    // only the arrows show.
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    made.adjust[i] = button;
  }
  made.cross_size_label = make_named<QLabel>(c, "CrossSizeLabel", "Cross Size");
  made.cross_size = new QScrollBar(Qt::Horizontal, c);
  made.cross_size->setObjectName("Setup_Cross_size");
  // A range of 15 to 105 in steps of 15 gives seven positions (15, 30, 45, 60, 75, 90, 105). The
  // start value of 90 is the sixth.
  made.cross_size->setRange(15, 105);
  made.cross_size->setSingleStep(15);
  made.cross_size->setPageStep(15);
  made.cross_size->setValue(90);
  for (QLabel* label : {made.adjustment_label, made.cross_size_label}) {
    set_colours(label, kWhite, kMagenta);
    label->setAlignment(Qt::AlignCenter);
  }

  made.grid_lock = make_named<QCheckBox>(c, "chkboxGridLock", "Lock Grid Buoys");
  set_colours(made.grid_lock, Qt::black, kWhite);
  made.magnifier_on = make_named<QCheckBox>(c, "chkMagnifier", "Magnifier (M)");
  made.magnify8 = make_named<QCheckBox>(c, "chkMagnify8", "8 times");
  made.snap = make_named<QCheckBox>(c, "chkSnap", "Snap");
  made.snap->setToolTip("A click near a buoy places the mark on its centre at the water line");
  // Snap starts on.
  made.snap->setChecked(true);
  for (QCheckBox* box : {made.magnifier_on, made.magnify8, made.snap}) {
    set_colours(box, Qt::black, kWhite);
  }
  made.magnifier = new Magnifier(c);
  made.grid_locked_label = make_named<QLabel>(c, "gridLockedLabel", "GRID LOCKED!");
  // The locked label takes a 24-point bold font and white text through its palette's WindowText
  // role.
  QFont locked_font = made.grid_locked_label->font();
  locked_font.setPointSize(24);
  locked_font.setBold(true);
  made.grid_locked_label->setFont(locked_font);
  QPalette locked_palette = made.grid_locked_label->palette();
  locked_palette.setColor(QPalette::WindowText, kWhite);
  made.grid_locked_label->setPalette(locked_palette);
  return made;
}

}  // namespace pathvane

#pragma once
// The setup screen's controls beside the picture: Complete, the grid switch, Draw Buoys
// and Show Course, the micro-adjust arrows, the cross size, the grid lock, the loupe's
// switches and the loupe itself, Snap, and the "GRID LOCKED!" label. Each is made named,
// with its caption, colours and range; setup_layout.cpp places them.
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWidget;

namespace pathvane {

class Magnifier;

struct SetupSideControls {
  QPushButton* complete = nullptr;  // "Load"
  QPushButton* grid_select = nullptr;
  QPushButton* show_alignment = nullptr;
  QPushButton* show_course = nullptr;  // "btnShowAllBuoys"
  QLabel* adjustment_label = nullptr;
  std::array<QToolButton*, 4> adjust{};  // AdjustUp, AdjustLeft, AdjustRight, AdjustDown
  QLabel* cross_size_label = nullptr;
  QScrollBar* cross_size = nullptr;
  QCheckBox* grid_lock = nullptr;
  QCheckBox* magnifier_on = nullptr;
  QCheckBox* magnify8 = nullptr;
  QCheckBox* snap = nullptr;
  Magnifier* magnifier = nullptr;
  QLabel* grid_locked_label = nullptr;
};

// Makes them as children of c (the picture's canvas).
SetupSideControls make_setup_side_controls(QWidget* c);

}  // namespace pathvane

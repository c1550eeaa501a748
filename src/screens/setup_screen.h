#pragma once
// The setup screen "Grid_Setup": the captured setup frame, on which the operator marks the
// four gate buoys, types or loads their survey values, solves the calibration
// ("Complete"), checks it by eye (gate circles, course overlay) and rates its accuracy.
//
// The screen is made once; its load steps run at its first showing (the first show()),
// after which it is only hidden and shown again. Positions are twips, 15 to a pixel,
// from the top-left corner of the client area, which is also the picture's corner.
#include <QMainWindow>
#include <array>
#include <string>

#include "core/projective.h"
#include "core/run_state.h"
#include "core/setup_log.h"
#include "platform/captured_frame.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QToolButton;

namespace pathvane {

class CameraPrecisionLabel;
class DrawingCanvas;

class SetupScreen : public QMainWindow {
  Q_OBJECT
 public:
  // The screen edits the calibration of state; it reads the folders and the screen width
  // there and keeps the cross size in it for the measurement screen.
  explicit SetupScreen(RunState& state);

  // The captured setup frame: the screen shows it from its first showing on.
  void set_capture(const CapturedFrame& capture) { capture_ = capture; }

  // Shows the screen; the first showing runs the load steps. show() does the same.
  void show_screen();
  void setVisible(bool visible) override;
  bool loaded() const { return loaded_; }

  // The value of the cross size control (twips): the half-length of a marker cross's arm.
  int cross_size() const;
  // The radius of the circle drawn over a marker's old place (twips): twice the cross size
  // when the screen was loaded or the buoys were last drawn.
  double cross_radius() const { return cross_radius_; }

  DrawingCanvas& canvas() { return *canvas_; }

  // Handlers.
  void canvas_MouseDown(double x_twips, double y_twips);
  void Load_Click();  // "Complete"
  void gridExit_Click();
  void mnuLoadPicture_Click();
  void mnuClearPicture_Click();
  void mnuPaste_Click();
  void adjust_Click(double dx, double dy);  // the four micro-adjust arrows
  void chkboxGridLock_Click();
  void gridLoad_Click();
  void gridSave_Click();
  void grid_select_Click();
  void show_alignment_Click();   // "Draw Buoys"
  void btnShowAllBuoys_Click();  // "Show Course"
  void btnAccuracyCheck_Click();
  void btnClearAccuracy_Click();

  // Routines other parts of the screen share.
  void check_view_ratios();
  void draw_gate_buoys();
  void clear_accuracy_indicator();

 signals:
  // The operator left the screen (E&xit, or closing the window) and the screen is hidden.
  void left();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Closing the window leaves the screen the way E&xit does, so the program never ends
  // with its last window hidden.
  void closeEvent(QCloseEvent* event) override;

 private:
  // A gate buoy and everything tied to it.
  struct Buoy {
    QRadioButton* option = nullptr;
    QLineEdit* screen_x = nullptr;
    QLineEdit* screen_y = nullptr;
    QLineEdit* survey_x = nullptr;
    QLineEdit* survey_y = nullptr;
    GateBuoy id = GateBuoy::UpperLeft;
  };
  double mark_x(const Buoy& b) const { return calibration_.point(b.id).screen_x; }
  double mark_y(const Buoy& b) const { return calibration_.point(b.id).screen_y; }

  void build_controls();
  void connect_controls();
  void Form_Load();
  void anchor_controls();
  void place(QWidget* w, int left, int top, int width, int height);
  void move_to(QWidget* w, int left, int top);

  void marker_update(Buoy& buoy, double x, double y);
  void setup_reset();
  void show_state_icon(const char* file_name);
  void show_accuracy_controls();
  void append_setup_log(ScreenUnitWord unit);
  SetupBoxTexts box_texts() const;
  void fill_boxes_from_tables(int grid);
  bool program_folder_usable();
  void show_descriptions_from_start();

  RunState& state_;
  Calibration& calibration_;
  CapturedFrame capture_;
  double cross_radius_ = 0;  // radius of the circle over a marker's old place, twips
  bool loaded_ = false;
  DrawingCanvas* canvas_ = nullptr;

  // Menu.
  QAction* gridLoad_ = nullptr;
  QAction* mnuLoadPicture_ = nullptr;
  QAction* mnuClearPicture_ = nullptr;
  QAction* mnuPaste_ = nullptr;
  QAction* gridSave_ = nullptr;
  QAction* gridExit_ = nullptr;

  // Buoys in processing order: upper left, upper right, lower left, lower right.
  std::array<Buoy, 4> buoys_{};
  QGroupBox* Frame1_ = nullptr;
  std::array<QLabel*, 4> left_labels_{};   // Label11, Label14, Label5, Label6
  std::array<QLabel*, 4> right_labels_{};  // Label1..Label4
  QLabel* Label7_ = nullptr;
  QLineEdit* jump_x_ = nullptr;
  QLineEdit* jump_y_ = nullptr;
  QLabel* grid_state_icon_ = nullptr;
  QLineEdit* ipt_file_description_ = nullptr;
  QLineEdit* ipt_file_description_2_ = nullptr;
  QPushButton* Load_ = nullptr;
  QPushButton* grid_select_ = nullptr;
  QPushButton* show_alignment_ = nullptr;
  QPushButton* btnShowAllBuoys_ = nullptr;

  // Micro-adjust, cross size and grid lock.
  QLabel* AdjustmentLabel_ = nullptr;
  QToolButton* AdjustUp_ = nullptr;
  QToolButton* AdjustLeft_ = nullptr;
  QToolButton* AdjustRight_ = nullptr;
  QToolButton* AdjustDown_ = nullptr;
  QLabel* CrossSizeLabel_ = nullptr;
  QScrollBar* Setup_Cross_size_ = nullptr;
  QCheckBox* chkboxGridLock_ = nullptr;
  QLabel* gridLockedLabel_ = nullptr;
  double drag_start_x_ = 0, drag_start_y_ = 0;
  bool cross_label_dragging_ = false;
  bool locked_label_dragging_ = false;

  // Accuracy check.
  QPushButton* btnAccuracyCheck_ = nullptr;
  QPushButton* btnClearAccuracy_ = nullptr;
  QGroupBox* fmAccuracyDisplay_ = nullptr;
  QRadioButton* optStandardAccuracy_ = nullptr;
  QRadioButton* optAdvancedAccuracy_ = nullptr;
  QGroupBox* fmAccuracyConfig_ = nullptr;
  QRadioButton* optDisplayDistance_ = nullptr;
  QRadioButton* optDetailMeasurement_ = nullptr;
  QRadioButton* optHomolgationLevel_ = nullptr;
  std::array<QLabel*, 51> AccuracyIndicator_{};
  std::array<QLabel*, 11> LineLabel_{};

  // The camera's precision, shown once the set-up is complete.
  CameraPrecisionLabel* precision_ = nullptr;
};

}  // namespace pathvane

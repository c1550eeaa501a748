#pragma once
// The setup screen "Grid_Setup": the captured setup frame, on which the operator marks the
// four gate buoys, types or loads their survey values, solves the calibration
// ("Complete"), checks it by eye (gate circles, course overlay) and rates its accuracy.
//
// The screen edits the calibration of the run state, which holds each gate buoy's mark
// and survey values once; the boxes show it. What is drawn over the picture (marker
// crosses, gate circles, the course, the accuracy lattice) is painted afresh from the
// calibration and a short list of what is on show, never kept as pixels.
//
// The screen is made once; its load steps run at its first showing (the first show()),
// after which it is only hidden and shown again. Positions are twips, 15 to a pixel,
// from the top-left corner of the client area, which is also the picture's corner.
#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/accuracy.h"
#include "core/run_state.h"
#include "core/setup_log.h"
#include "platform/captured_frame.h"
#include "screens/setup_overlay.h"
#include "screens/setup_side_controls.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace pathvane {

class AccuracyPanel;
class CameraPrecisionLabel;
class DrawingCanvas;
class GateMarkPlacer;
class GatePointBoxes;
class Magnifier;
class SetupCameraCheck;
class SetupLoupe;

class SetupScreen : public QMainWindow {
  Q_OBJECT
 public:
  // The screen edits the calibration of state; it reads the folders and the screen width
  // there and keeps the cross size in it for the measurement screen.
  explicit SetupScreen(RunState& state);
  ~SetupScreen() override;

  // The captured setup frame: the screen shows it at once (or from its first showing
  // on), with the state of the set-up as it now stands for this picture.
  void set_capture(const CapturedFrame& capture);

  // The run state's set-up was replaced by that of a pass opened from its file: the
  // screen shows it, on the setup picture kept with the pass, as it stands (complete or
  // not), now or at its first showing, whose load steps then keep it.
  void show_opened_setup(const CapturedFrame& setup_picture);

  // Shows the screen; the first showing runs the load steps. show() does the same.
  void setVisible(bool visible) override;
  bool loaded() const { return loaded_; }

  // The value of the cross size control (twips): the half-length of a marker cross's arm.
  int cross_size() const;
  // The radius of the gate circles (twips): twice the cross size when the screen was
  // loaded or the buoys were last drawn.
  double cross_radius() const { return cross_radius_; }

  DrawingCanvas& canvas() { return *canvas_; }

  // Handlers.
  void place_mark_on_picture(double x_twips, double y_twips);  // a click on the picture
  void complete_setup();                  // "Complete"
  void leave_setup();                     // Exit, and closing the window
  void load_picture();                    // Picture, Load
  void clear_picture();                   // Picture, Clear
  void paste_picture();                   // Picture, Paste
  void nudge_mark(double dx, double dy);  // the four micro-adjust arrows
  void toggle_grid_lock();                // the grid lock box
  void load_setup_file();                 // Load Setup Data File
  void save_setup_file();                 // Save Data Setup File
  void switch_grid();                     // Grid 1 / Grid 2
  void show_gate_buoys();                 // "Draw Buoys"
  void show_whole_course();               // "Show Course"
  void check_accuracy();                  // Accuracy Check
  void clear_accuracy();                  // clears the accuracy values

  // The magnifier: on or off, 4 or 8 times.
  void show_magnifier(bool on);
  bool magnifier_shown() const;
  // A click in the magnifier at a fractional point of the picture (twips).
  void place_mark_in_loupe(double x_twips, double y_twips);

  // Draws the four gate circles alone; takes away everything else drawn.
  void draw_gate_buoys();
  // Takes away everything drawn over the picture.
  void clear_drawing();
  void check_view_ratios();

 signals:
  // The operator left the screen (E&xit, or closing the window) and the screen is hidden.
  void left();
  // The set-up was completed on the picture on show: by Complete, by loading a setup
  // file or by selecting grid 1 again.
  void setup_completed();

 protected:
  // M turns the magnifier on and off, outside the text boxes.
  void keyPressEvent(QKeyEvent* event) override;
  // Closing the window leaves the screen the way E&xit does, so the program never ends
  // with its last window hidden.
  void closeEvent(QCloseEvent* event) override;

 private:
  void paint_drawing(QPainter& painter) const;
  // Moves the chosen buoy's mark (and every mark while the grid is locked) to a point
  // placed in a step of step_twips (or to the buoy's found centre near it, when snapping).
  void place_chosen_mark(double x_twips, double y_twips, double step_twips, bool snap);
  void redraw();

  void build_controls();
  void connect_controls();
  void prepare_on_first_show();

  void setup_reset();
  void show_state_icon(const char* file_name);
  void show_complete();
  // The state icon, the accuracy controls and the precision line as the set-up stands.
  void show_setup_state();
  // The view-ratio check on the marks in use; its warning when warn.
  void check_mark_ratios(bool warn);
  void append_setup_log(ScreenUnitWord unit);
  SetupBoxTexts box_texts() const;
  void fill_boxes(int grid);
  void show_descriptions(const StoredGrid& grid);
  void show_setup_of_state();
  void release_grid_lock();

  RunState& state_;
  Calibration& calibration_;
  CapturedFrame capture_;
  SetupOverlay drawing_;  // what is drawn over the picture
  double cross_radius_ = 0;
  bool loaded_ = false;
  bool keep_setup_at_load_ = false;  // the load steps keep the set-up of an opened pass
  DrawingCanvas* canvas_ = nullptr;
  AccuracyPanel* accuracy_ = nullptr;

  // Menu.
  QAction* gridLoad_ = nullptr;
  QAction* mnuLoadPicture_ = nullptr;
  QAction* mnuClearPicture_ = nullptr;
  QAction* mnuPaste_ = nullptr;
  QAction* gridSave_ = nullptr;
  QAction* gridExit_ = nullptr;

  GatePointBoxes* boxes_ = nullptr;
  QLabel* grid_state_icon_ = nullptr;
  QLineEdit* ipt_file_description_ = nullptr;
  QLineEdit* ipt_file_description_2_ = nullptr;

  // Beside the picture: Complete, the grid switch, micro-adjust, cross size, grid lock,
  // the loupe and Snap; the loupe's use and the placing of the marks.
  SetupSideControls side_;
  SetupLoupe* loupe_ = nullptr;
  std::unique_ptr<GateMarkPlacer> marks_;

  // The camera's precision, shown once the set-up is complete.
  CameraPrecisionLabel* precision_ = nullptr;
  // Every surveyed buoy found on the set-up frame, the lens, and snapping the marks.
  SetupCameraCheck* camera_check_ = nullptr;
};

}  // namespace pathvane

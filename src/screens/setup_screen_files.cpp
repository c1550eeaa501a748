// The setup screen's setup data files (load and save) and its grid selection.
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

// ---------------------------------------------------------------------------------------
// Setup data files and grid selection

bool SetupScreen::working_folder_usable() {
  // The folder the program works in: the program's own, or the per-user folder when the
  // program's own cannot be written.
  std::error_code ec;
  // The error_code overload of is_directory returns false, rather than throwing, when the path is
  // missing or cannot be checked.
  if (std::filesystem::is_directory(state_.folders.working, ec)) return true;
  // Both load and save call this before opening a file dialog, so an unusable folder stops them
  // before any file is chosen.
  show_message("Invalid path, change in configuration screen", DialogIcon::Exclamation);
  return false;
}

// grid indexes calibration_.grids; the callers in this file pass only 1 or 2. The boxes show the
// whole calibration, and the two description fields show that grid's stored file name and
// description.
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

// The grid lock is released and grid 1 made current before the folder check. Both happen even when
// the folder is unusable or the dialog is cancelled.
void SetupScreen::gridLoad_Click() {
  release_grid_lock();
  calibration_.grid = 1;
  if (!working_folder_usable()) return;
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Load Setup Data File";
  request.filter = "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.ipt)|*.ipt|";
  // The filter holds description|pattern pairs. Counting from 1, as the start screen's video
  // filter does, index 3 opens on the .ipt parameter files.
  request.filter_index = 3;
  request.folder = state_.folders.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;

  // The whole file is read and checked before anything of the current set-up changes.
  const SetupFileRead read = read_setup_file(*chosen);
  // An empty setup means the read failed. Its error text is shown and the calibration is left as
  // it was.
  if (!read.setup) {
    show_message(read.error, DialogIcon::Exclamation, "Error Message");
    return;
  }
  // The coefficients must be the mapping of the file's own points.
  if (const std::optional<std::string> mismatch = coefficients_mismatch(*read.setup)) {
    // The message names the file and adds the mismatch detail. Returning here leaves the current
    // points, coefficients and grids untouched.
    show_message("The setup file \"" + shown_file_name(*chosen) +
                     "\" cannot be used: its coefficients do not match its points. " + *mismatch +
                     " Nothing of the current set-up has changed.",
                 DialogIcon::Exclamation, "Error Message");
    return;
  }
  // A loaded file always fills grid 1, whichever grid was current. The file name is set after the
  // copy, so it holds the chosen path.
  StoredGrid& grid = calibration_.grids[1];
  grid = *read.setup;
  grid.file_name = *chosen;
  // The grid is restored only after its stored copy has been replaced, so it takes the file's
  // values.
  calibration_.restore_grid(1);
  calibration_.mark_steps.fill(15);  // a file does not say how its marks were placed
  // The boxes are filled after the restore, so they show the loaded values rather than the
  // previous ones.
  fill_boxes(1);

  append_setup_log(ScreenUnitWord::Twips);
  clear_drawing();
  check_view_ratios();
  // This check only warns. The loaded set-up stays in place and is still marked complete below.
  check_marks_fit(*chosen);
  show_complete();
  // grid1_set and complete are set only after every check above has passed. setup_completed is
  // emitted last, so listeners see the finished state.
  calibration_.grid1_set = true;
  grid_select_->setText("Grid 1");
  calibration_.complete = true;
  camera_check_->check_loaded();
  precision_->show_for(state_);
  draw_gate_buoys();
  emit setup_completed();
}

// The picture's pixel size is converted to twips because the calibration points are compared in
// twips. With no picture loaded nothing is checked. The first buoy found outside the picture gives
// the one message and ends the check. For example, a buoy beyond the twips width of a 640 x 480
// picture produces a message naming "640 x 480".
void SetupScreen::check_marks_fit(const std::string& file) {
  const QImage& picture = canvas_->picture();
  if (picture.isNull()) return;
  const double width = twips::from_pixels(picture.width());
  const double height = twips::from_pixels(picture.height());
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration_.point(b);
    // The bounds are inclusive, so a buoy exactly on the picture's edge counts as inside; a
    // negative coordinate counts as outside.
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
  // A cancelled input gives an empty description, and the save still goes ahead.
  std::string description = dialogs().input(ask).value_or("");
  // The description is one line of the file.
  std::replace_if(
      description.begin(), description.end(), [](char ch) { return ch == '\r' || ch == '\n'; },
      ' ');

  // Only a current grid of exactly 2 saves into slot 2; any other value saves into slot 1.
  const int g = calibration_.grid == 2 ? 2 : 1;
  SetupFile file;
  file.description = description;
  file.points = calibration_.points;
  file.coefficients = calibration_.coefficients;
  file.jump_x = calibration_.jump_x;
  file.jump_y = calibration_.jump_y;
  // The third value records which grid, 1 or 2, was saved.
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
  // Unlike a load, a save does not restore the grid or refill the boxes. Only the stored copy and
  // the two description fields change.
  StoredGrid& grid = calibration_.grids[static_cast<std::size_t>(g)];
  grid = file;
  grid.file_name = *chosen;
  show_descriptions(grid);
}

// The switch is driven by the button's caption: "Grid 1" goes to grid 2, and any other caption
// goes to grid 1. complete becomes true whenever grid 1 was ever set, even when switching to grid
// 2. setup_completed is emitted whenever complete is true, including when it was already true
// before the switch.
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

}  // namespace pathvane

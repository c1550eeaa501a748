/*
 * Carries out the setup screen's file commands through the operator dialogs, always starting in
 * the working folder. load reads a setup file in full and refuses it, with a message, when the
 * read fails or its coefficients do not match its own points; only a file that passes both checks
 * comes back as a grid with the chosen path as its file_name. save writes the calibration's
 * points, coefficients, jump point and lens with a one-line description, and returns a grid only
 * when the write succeeded. check_marks_fit only warns and changes nothing.
 */
#include "screens/setup_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/setup_file.h"
#include "core/text_file.h"
#include "core/twips.h"
#include "platform/operator_dialogs.h"

namespace pathvane {

bool SetupFiles::folder_usable() const {
  // The error_code form of is_directory turns a missing or unreachable path into false rather than
  // an exception, so the operator gets the message instead.
  std::error_code ec;
  if (std::filesystem::is_directory(folders_.working, ec)) return true;
  show_message("Invalid path, change in configuration screen", DialogIcon::Exclamation);
  return false;
}

std::optional<StoredGrid> SetupFiles::load() const {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Load Setup Data File";
  request.filter = "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.ipt)|*.ipt|";
  request.filter_index = 3;
  request.folder = folders_.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return std::nullopt;

  const SetupFileRead read = read_setup_file(*chosen);
  // A failed read reports the reader's own error text, and nothing of the calibration has been
  // touched yet.
  if (!read.setup) {
    show_message(read.error, DialogIcon::Exclamation, "Error Message");
    return std::nullopt;
  }
  // The coefficients must be the mapping of the file's own points.
  if (const std::optional<std::string> mismatch = coefficients_mismatch(*read.setup)) {
    show_message("The setup file \"" + shown_file_name(*chosen) +
                     "\" cannot be used: its coefficients do not match its points. " + *mismatch +
                     " Nothing of the current set-up has changed.",
                 DialogIcon::Exclamation, "Error Message");
    return std::nullopt;
  }
  // The file_name is the path the operator chose; name_grid in setup_completion compares grid 1's
  // points with the calibration's to decide whether a set-up still belongs to this file.
  StoredGrid grid = *read.setup;
  grid.file_name = *chosen;
  return grid;
}

QImage SetupFiles::load_picture() const {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Load Picture";
  request.filter =
      "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Jump Picture Files (*.gif)|*.gif|"
      "Jump Picture Files (*.bmp)|*.bmp|Jump Picture Files (*.jpg)|*.jpg|";
  request.filter_index = 4;
  request.folder = folders_.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return {};
  return QImage(QString::fromStdString(*chosen));
}

void SetupFiles::check_marks_fit(const Calibration& calibration, QSize picture_px,
                                 const std::string& file) {
  // Without a picture there is nothing to compare the marks with, so nothing is said.
  if (picture_px.isEmpty()) return;
  // Marks are held in twips, so the picture's pixel size is converted to twips before the
  // comparison.
  const double width = twips::from_pixels(picture_px.width());
  const double height = twips::from_pixels(picture_px.height());
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration.point(b);
    // The bounds are inclusive: a mark exactly on the right or bottom edge counts as inside, and
    // any negative coordinate counts as outside.
    if (p.screen_x >= 0 && p.screen_x <= width && p.screen_y >= 0 && p.screen_y <= height) {
      continue;
    }
    show_message("The setup file \"" + shown_file_name(file) +
                     "\" was made on a picture of another size: its gate buoys lie outside this " +
                     std::to_string(picture_px.width()) + " x " +
                     std::to_string(picture_px.height()) +
                     " picture. Mark the buoys on this picture and press Complete, or load the "
                     "setup file made for this camera.",
                 DialogIcon::Exclamation, "Error Message");
    // One message is enough: the first buoy found outside ends the check, so the operator is not
    // told once per buoy.
    return;
  }
}

std::optional<StoredGrid> SetupFiles::save(const Calibration& calibration, int g) const {
  FileRequest request;
  request.mode = FileDialogMode::Save;
  request.title = "Save Data Setup File";
  request.filter = "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT|Parameter Files (*.IPT)|*.IPT|";
  request.filter_index = 3;
  request.folder = folders_.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return std::nullopt;
  InputRequest ask;
  ask.prompt = "Enter descriptive line about grid";
  ask.title = "Grid Description";
  // A cancelled description box still saves the file, with an empty description.
  std::string description = dialogs().input(ask).value_or("");
  // The description is one line of the file.
  std::replace_if(
      description.begin(), description.end(), [](char ch) { return ch == '\r' || ch == '\n'; },
      ' ');

  SetupFile file;
  file.description = description;
  file.points = calibration.points;
  file.coefficients = calibration.coefficients;
  file.jump_x = calibration.jump_x;
  file.jump_y = calibration.jump_y;
  // The third of the last values records the grid number g.
  file.last_values = {10, 2, static_cast<double>(g)};
  file.lens = calibration.lens;

  const FileResult written = write_setup_file(*chosen, file);
  // A failed write returns nothing, so the caller's grid keeps its earlier file name and
  // description.
  if (!written.ok) {
    show_message("The setup data file was not saved: " + written.error +
                     ". Any earlier file of that name is unchanged.",
                 DialogIcon::Exclamation, "Error Message");
    return std::nullopt;
  }
  StoredGrid grid = file;
  grid.file_name = *chosen;
  return grid;
}

}  // namespace pathvane

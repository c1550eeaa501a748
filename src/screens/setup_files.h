#pragma once
// The setup screen's files: Load Setup Data File, Save Data Setup File and Load Picture,
// as far as the files go. Each asks its questions through the operator dialogs, reads or writes the
// whole file, and refuses with a message that says what is wrong; what the screen shows
// afterwards is its own business. A file is read and checked in full before anything of
// the current set-up changes, and only a file that was written becomes a grid's file.
#include <QImage>
#include <QSize>
#include <optional>
#include <string>

#include "core/calibration.h"
#include "core/run_state.h"

namespace pathvane {

class SetupFiles {
 public:
  explicit SetupFiles(const Folders& folders) : folders_(folders) {}

  // The working folder is there; otherwise the operator is told.
  bool folder_usable() const;

  // Asks for a setup file and reads it: its grid, file_name the file chosen; nothing when
  // the operator cancelled or the file was refused (and the operator told why).
  std::optional<StoredGrid> load() const;

  // Load Picture: asks for a picture file and reads it; a null picture when the operator
  // cancelled or the file holds no picture this program reads.
  QImage load_picture() const;

  // Tells the operator when the marks of the file just loaded lie outside the picture on
  // show (picture_px in pixels; nothing is said without a picture).
  static void check_marks_fit(const Calibration& calibration, QSize picture_px,
                              const std::string& file);

  // Asks where to save grid g (1 or 2) of calibration and for its description, and writes
  // it: the grid as saved, file_name the file written; nothing when cancelled or failed
  // (and the operator told why).
  std::optional<StoredGrid> save(const Calibration& calibration, int g) const;

 private:
  const Folders& folders_;
};

}  // namespace pathvane

/*
 * Finds two folders. The first holds the program's read-only files: it checks for a marker file
 * beside the executable, then in the installed share folder, and otherwise falls back to the
 * executable's folder. The second is the per-user working folder: it takes the environment
 * variable, then the desktop's generic data folder, then the temporary folder.
 */
#include "platform/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <filesystem>

namespace pathvane {
namespace {

// A file every complete set of the program's files holds.
constexpr const char* kMarkerFile = "face02.ico";

// A folder counts as holding the program's files when the marker file exists in it. No other file
// is checked.
bool holds_program_files(const QString& folder) {
  return QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(kMarkerFile)));
}

}  // namespace

std::string program_files_folder(const std::string& executable_folder) {
  const QString here = QString::fromStdString(executable_folder);
  if (holds_program_files(here)) return executable_folder;
  // Installed: <prefix>/bin/pathvane reads <prefix>/share/pathvane.
  const QString shared = QDir::cleanPath(here + "/../share/pathvane");
  if (holds_program_files(shared)) return shared.toStdString();
  // When neither folder has the marker, the executable's folder is returned anyway, so a path
  // always comes back.
  return executable_folder;
}

std::string program_files_folder() {
  return program_files_folder(QCoreApplication::applicationDirPath().toStdString());
}

std::string user_data_folder() {
  const QString chosen = qEnvironmentVariable(kDataFolderVariable);
  if (!chosen.isEmpty()) return QDir::cleanPath(chosen).toStdString();
  const QString shared = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!shared.isEmpty()) return QDir::cleanPath(shared + "/pathvane").toStdString();
  // Used only when the desktop names no data folder. The result is a pathvane subfolder of the
  // system temporary folder, so a path is returned in every case.
  return (std::filesystem::temp_directory_path() / "pathvane").string();
}

}  // namespace pathvane

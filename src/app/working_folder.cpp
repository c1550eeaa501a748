/*
 * Picks the folder for working files, falling back to a "pathvane" folder under the system
 * temporary folder when the per-user folder cannot be written. It also lists where a pass file may
 * go instead. Directory creation errors are kept in an error_code; folder_is_writable alone
 * decides.
 */
#include "app/working_folder.h"

#include <system_error>

#include "core/text_file.h"
#include "platform/operator_dialogs.h"

namespace pathvane {

void choose_working_folder(Folders& folders, const std::string& user_data_folder) {
  std::error_code ec;
  // A failed creation is not checked here; the write test below decides whether the folder is
  // used.
  std::filesystem::create_directories(user_data_folder, ec);
  folders.working = user_data_folder;
  if (folder_is_writable(folders.working)) return;
  const std::filesystem::path spare = std::filesystem::temp_directory_path(ec) / "pathvane";
  std::filesystem::create_directories(spare, ec);
  folders.working = spare.string();
  show_message("The folder \"" + user_data_folder +
                   "\" cannot be written. Logs, listings and setup files go to \"" +
                   folders.working + "\" instead.",
               DialogIcon::Information);
}

std::vector<std::filesystem::path> spare_pass_folders(const std::string& user_data_folder) {
  std::error_code ec;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  std::vector<std::filesystem::path> spare{user_data_folder};
  // When the system temporary folder cannot be found, only the per-user folder is listed.
  if (!ec) spare.push_back(temporary / "Pathvane");
  return spare;
}

}  // namespace pathvane

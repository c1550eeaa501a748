#pragma once
// Where the program keeps its working files: logs, listings and pass files go to the
// per-user folder, wherever the program is installed; a temporary folder stands in when
// that one cannot be written, and the operator is told.
#include <filesystem>
#include <string>
#include <vector>

#include "core/run_state.h"

namespace pathvane {

// Sets folders.working, making the per-user folder when it is not there yet.
void choose_working_folder(Folders& folders, const std::string& user_data_folder);

// Where a pass file goes when the working folder will not take it, first choice first.
std::vector<std::filesystem::path> spare_pass_folders(const std::string& user_data_folder);

}  // namespace pathvane

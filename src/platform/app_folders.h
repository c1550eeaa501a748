#pragma once
// Where the program finds its own files and where it writes its working files.
//
// The program's files (the state icons, the sample pass and the standard setup file) are
// read only: they lie next to the executable in a build tree, and in <prefix>/share/pathvane
// once installed. The working files (logs, listings, pass files) go to one per-user folder:
// the folder named by the environment variable PATHVANE_DATA_DIR when it is set, else the
// desktop's per-user data folder ("~/.local/share/pathvane" on Linux).
#include <string>

namespace pathvane {

// The environment variable that names the working folder.
inline constexpr const char* kDataFolderVariable = "PATHVANE_DATA_DIR";

// The folder that holds the program's own files, found from the executable's folder.
std::string program_files_folder(const std::string& executable_folder);
// The same, from the running executable (QCoreApplication must exist).
std::string program_files_folder();

// The per-user folder of the working files (not created here).
std::string user_data_folder();

}  // namespace pathvane

// Starting and stopping the one program, and the folders a test may give it first.
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/app_folders.h"

namespace pathvane {
namespace {

// Each accessor keeps its value in a function-local static, so overrides and the program live
// until the process ends; an empty override means the default folder is looked up at start.
std::string& program_folder_override() {
  static std::string folder;
  return folder;
}

std::string& user_data_folder_override() {
  static std::string folder;
  return folder;
}

std::unique_ptr<Program>& the_program() {
  static std::unique_ptr<Program> program;
  return program;
}

}  // namespace

void set_program_folder(const std::string& folder) {
  program_folder_override() = folder;
}

void set_user_data_folder(const std::string& folder) {
  user_data_folder_override() = folder;
}

Program& start_program() {
  // The previous program is destroyed before the new one is built, so at most one exists at a time
  // and its screens close first.
  stop_program();
  std::string folder = program_folder_override();
  if (folder.empty()) folder = program_files_folder();
  std::string user_folder = user_data_folder_override();
  if (user_folder.empty()) user_folder = user_data_folder();
  the_program() = std::make_unique<Program>(folder, user_folder);
  // start() runs only once the pointer holds the new program, so running_program() already returns
  // it during start.
  the_program()->start();
  return *the_program();
}

Program* running_program() {
  return the_program().get();
}

void stop_program() {
  the_program().reset();
}

}  // namespace pathvane

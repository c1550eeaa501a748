#include "app/program.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>
#include <system_error>

#include "screens/manual_screen.h"
#include "screens/start_screen.h"
#include "screens/setup_screen.h"
#include "screens/measure_screen.h"
#include "platform/operator_dialogs.h"
#include "core/text_file.h"
#include "screens/results_screen.h"
#include "screens/video_screen.h"

namespace pathvane {
namespace {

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

Program::Program(std::string program_folder, std::string user_data_folder)
    : user_data_folder_(std::move(user_data_folder)) {
  state_.program_folder = std::move(program_folder);
}

Program::~Program() {
  results_.reset();
  unloaded_results_.reset();
  measure_.reset();
  setup_.reset();
  video_.reset();
  manual_.reset();
  start_.reset();
}

void Program::start() {
  choose_working_folder();
  start_screen().load_and_show();
}

void Program::choose_working_folder() {
  if (folder_is_writable(state_.program_folder)) {
    state_.working_folder = state_.program_folder;
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(user_data_folder_, ec);
  state_.working_folder = user_data_folder_;
  show_message("The program folder \"" + state_.program_folder +
                   "\" cannot be written. Logs, listings and setup files go to \"" +
                   user_data_folder_ + "\" instead.",
               DialogIcon::Information);
}

StartScreen& Program::start_screen() {
  if (!start_) start_ = std::make_unique<StartScreen>(*this);
  return *start_;
}

ManualScreen& Program::manual_screen() {
  if (!manual_) manual_ = std::make_unique<ManualScreen>(*this);
  return *manual_;
}

VideoScreen& Program::video_screen() {
  if (!video_) video_ = std::make_unique<VideoScreen>(*this);
  return *video_;
}

SetupScreen& Program::setup_screen() {
  if (!setup_) setup_ = std::make_unique<SetupScreen>(*this);
  return *setup_;
}

MeasureScreen& Program::measure_screen() {
  if (!measure_) measure_ = std::make_unique<MeasureScreen>(*this);
  return *measure_;
}

ResultsScreen& Program::results_screen() {
  if (!results_) results_ = std::make_unique<ResultsScreen>(*this);
  return *results_;
}

void Program::unload_results_screen() {
  if (!results_) return;
  results_->hide();
  results_->setObjectName(QString());  // the next screen found as "Results" is the new one
  // Return is clicked on the results screen itself, so it cannot be destroyed here. It
  // waits until control is back in the event loop (or until the next unload, by when
  // its own handler has long returned).
  unloaded_results_ = std::move(results_);
  QTimer::singleShot(0, &start_screen(), [this] { unloaded_results_.reset(); });
}

std::filesystem::path Program::working_file(const std::string& name) const {
  return std::filesystem::path(state_.working_folder) / name;
}

std::filesystem::path Program::program_file(const std::string& name) const {
  return std::filesystem::path(state_.program_folder) / name;
}

void Program::end() {
  ended_ = true;
  QCoreApplication::exit(0);
}

void set_program_folder(const std::string& folder) { program_folder_override() = folder; }

void set_user_data_folder(const std::string& folder) { user_data_folder_override() = folder; }

Program& start_program() {
  stop_program();
  std::string folder = program_folder_override();
  if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
  std::string user_folder = user_data_folder_override();
  if (user_folder.empty()) {
    user_folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
    if (user_folder.empty()) user_folder = (std::filesystem::temp_directory_path() / "pathvane").string();
  }
  the_program() = std::make_unique<Program>(folder, user_folder);
  the_program()->start();
  return *the_program();
}

Program* running_program() { return the_program().get(); }

void stop_program() { the_program().reset(); }

}  // namespace pathvane

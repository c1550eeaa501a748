#include "app/program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <system_error>

#include "app/measuring_cycle.h"
#include "core/text_file.h"
#include "platform/operator_dialogs.h"
#include "platform/player_widget.h"
#include "screens/manual_screen.h"
#include "screens/measure_screen.h"
#include "screens/results_screen.h"
#include "screens/setup_screen.h"
#include "screens/start_screen.h"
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

// The video screen as the measuring cycle sees it.
class VideoScreenCycle final : public CycleVideo {
 public:
  explicit VideoScreenCycle(VideoScreen& screen) : screen_(screen) {}

  std::optional<std::string> position_on(long long frame) override {
    PlayerWidget& player = screen_.player();
    if (!player.land_on(frame)) {
      const QString error = player.last_error();
      return error.isEmpty() ? std::string("No video is open.") : error.toStdString();
    }
    // A frame past the end of the video is clamped to its last frame, without an error.
    if (player.position() != frame) {
      return "The player shows frame " + std::to_string(player.position()) + " instead.";
    }
    return std::nullopt;
  }

  std::optional<long long> last_frame() override {
    const PlayerWidget& p = screen_.player();
    if (p.FileName().isEmpty() || p.frame_count() <= 0) return std::nullopt;
    return p.frame_count() - 1;
  }

  std::optional<long long> frame_on_screen() override {
    const PlayerWidget& p = screen_.player();
    if (p.FileName().isEmpty() || p.frame_count() <= 0) return std::nullopt;
    return p.position();
  }

  std::optional<CapturedFrame> capture() override { return screen_.Capture_Desktop(); }

  void prepare(long long frame) override { screen_.player().prepare(frame); }

  QWidget& screen() override { return screen_; }

 private:
  VideoScreen& screen_;
};

void bring_up(QWidget& screen) {
  screen.show();
  screen.raise();
}

}  // namespace

Program::Program(std::string program_folder, std::string user_data_folder)
    : user_data_folder_(std::move(user_data_folder)) {
  state_.folders.program = std::move(program_folder);
}

Program::~Program() {
  cycle_.reset();
  cycle_video_.reset();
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
  const QScreen* screen = QGuiApplication::primaryScreen();
  state_.screen_width_px = screen ? screen->geometry().width() : 0;
  StartScreen& start = start_screen();
  measure_screen();  // loaded hidden: its timers run from now on
  state_.pass_measured = false;
  start.show();
}

void Program::choose_working_folder() {
  Folders& folders = state_.folders;
  if (folder_is_writable(folders.program)) {
    folders.working = folders.program;
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(user_data_folder_, ec);
  folders.working = user_data_folder_;
  show_message("The program folder \"" + folders.program +
                   "\" cannot be written. Logs, listings and setup files go to \"" +
                   user_data_folder_ + "\" instead.",
               DialogIcon::Information);
}

StartScreen& Program::start_screen() {
  if (!start_) {
    start_ = std::make_unique<StartScreen>(state_.details, state_.folders);
    connect(start_.get(), &StartScreen::next_requested, this, &Program::open_video);
    connect(start_.get(), &StartScreen::manual_requested, this, &Program::show_manual);
    connect(start_.get(), &StartScreen::exit_requested, this, &Program::end);
  }
  return *start_;
}

ManualScreen& Program::manual_screen() {
  if (!manual_) manual_ = std::make_unique<ManualScreen>();
  return *manual_;
}

VideoScreen& Program::video_screen() {
  if (!video_) {
    video_ = std::make_unique<VideoScreen>(state_);
    VideoScreen* video = video_.get();
    connect(video, &VideoScreen::setup_requested, this, &Program::show_setup);
    connect(video, &VideoScreen::measure_requested, this, [this] { cycle().start(); });
    connect(video, &VideoScreen::results_requested, this, &Program::show_results);
    connect(video, &VideoScreen::start_requested, this, &Program::show_start);
    connect(video, &VideoScreen::close_requested, this, &Program::end);
  }
  return *video_;
}

SetupScreen& Program::setup_screen() {
  if (!setup_) {
    setup_ = std::make_unique<SetupScreen>(state_);
    connect(setup_.get(), &SetupScreen::left, this, &Program::show_video);
  }
  return *setup_;
}

MeasureScreen& Program::measure_screen() {
  if (!measure_) {
    measure_ = std::make_unique<MeasureScreen>(state_);
    connect(measure_.get(), &MeasureScreen::left, this, &Program::show_video);
  }
  return *measure_;
}

ResultsScreen& Program::results_screen() {
  if (!results_) {
    results_ = std::make_unique<ResultsScreen>(state_);
    connect(results_.get(), &ResultsScreen::return_requested, this, [this] {
      unload_results_screen();
      show_video();
    });
  }
  return *results_;
}

MeasuringCycle& Program::cycle() {
  if (!cycle_) {
    cycle_video_ = std::make_unique<VideoScreenCycle>(video_screen());
    cycle_ = std::make_unique<MeasuringCycle>(state_, measure_screen(), *cycle_video_);
  }
  return *cycle_;
}

void Program::open_video(const QString& file) {
  video_screen().open_from_start_screen(file.toStdString());
  start_screen().hide();
}

void Program::show_setup(const CapturedFrame& setup_frame) {
  video_screen().hide();
  SetupScreen& setup = setup_screen();
  setup.set_capture(setup_frame);
  bring_up(setup);
}

void Program::show_results() {
  video_screen().hide();
  bring_up(results_screen());
}

void Program::show_start() {
  video_screen().hide();
  bring_up(start_screen());
}

void Program::show_video() {
  video_screen().show();
}

void Program::show_manual() {
  bring_up(manual_screen());
}

void Program::unload_results_screen() {
  if (!results_) return;
  results_->hide();
  results_->setObjectName(QString());  // the next screen found as "Results" is the new one
  // Return is clicked on the results screen itself, so it cannot be destroyed here. It
  // waits until control is back in the event loop (or until the next unload, by when
  // its own handler has long returned).
  unloaded_results_ = std::move(results_);
  QTimer::singleShot(0, this, [this] { unloaded_results_.reset(); });
}

std::filesystem::path Program::working_file(const std::string& name) const {
  return state_.folders.working_file(name);
}

std::filesystem::path Program::program_file(const std::string& name) const {
  return state_.folders.program_file(name);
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

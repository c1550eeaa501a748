#pragma once
// The program: owns the run state (the model of the pass), the one instance of each
// screen and the measuring cycle, and is the navigator between the screens. Screens show
// the models they are handed and emit what the operator asked for; the program decides
// which screen comes next. Screens are made on first use and afterwards hidden and shown
// again; the results screen is remade at every opening.
//
// Test seam: a test may call set_program_folder() (and set_user_data_folder()) before
// start_program(), drives the screens found by objectName, and ends with stop_program().
#include <QImage>
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/opened_video.h"
#include "core/pass_record.h"
#include "core/run_state.h"
#include "core/setup_binding.h"
#include "platform/captured_frame.h"

class QWidget;

namespace pathvane {

class StartScreen;
class ManualScreen;
class VideoScreen;
class SetupScreen;
class MeasureScreen;
class ResultsScreen;
class MeasuringCycle;
class CycleVideo;
class FileHasher;
class PassOpener;
class PassSession;

class Program : public QObject {
 public:
  Program(std::string program_folder, std::string user_data_folder);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Runs what starting the program does: the start values are set, the measurement
  // screen is loaded hidden and the start screen opens.
  void start();

  RunState& state() { return state_; }
  const RunState& state() const { return state_; }

  StartScreen& start_screen();
  ManualScreen& manual_screen();
  VideoScreen& video_screen();
  SetupScreen& setup_screen();
  MeasureScreen& measure_screen();
  ResultsScreen& results_screen();
  bool has_video_screen() const { return video_ != nullptr; }
  bool has_setup_screen() const { return setup_ != nullptr; }
  bool has_results_screen() const { return results_ != nullptr; }
  // The measuring cycle of the video screen.
  MeasuringCycle& cycle();

  // Full name of a log or listing file in the working folder.
  std::filesystem::path working_file(const std::string& name) const;
  // Full name of a file in the program folder (icons, the standard setup file).
  std::filesystem::path program_file(const std::string& name) const;

  // Ends the program: leaves the event loop. ended() tells a test that it was asked.
  void end();
  bool ended() const { return ended_; }

  // The program's version, as pass files and printed records name it.
  static std::string version();

  // File, Open Pass (app/pass_opener.h): a complete pass opens on the results screen
  // without its video; an incomplete one goes on measuring when its video is there
  // unchanged, else opens read only on the results screen.
  void open_pass();
  // True while a pass file being opened is read, or its video checked.
  bool checking_pass() const;
  // Where the pass file of the measurement in progress (or the last one) belongs, and
  // where it is being written.
  std::filesystem::path pass_file() const;
  std::filesystem::path pass_file_written() const;
  // The pass on show from its file (complete, or opened read only), if any.
  const std::optional<PassRecord>& opened_pass() const { return opened_; }

 private:
  // What the operator asked for on one screen, carried out on the others.
  void open_video(const QString& file);
  void show_setup(const CapturedFrame& setup_frame);
  void show_results();
  void show_start();
  void show_video();
  void show_manual();
  // Unloads the results screen (its Return), so the next opening builds anew. The screen
  // is destroyed after the handler that asked has returned.
  void unload_results_screen();
  void leave_results();
  void start_measurement();

  // The video's SHA-256, worked out in the background.
  void on_video_opened(const QString& file);
  void on_hash(const QString& file, const QString& sha256, const QString& error);

  // What opening a pass file decided.
  void view_pass(const PassRecord& record, const std::filesystem::path& file,
                 const std::string& note);
  void resume_pass(PassRecord record, const std::filesystem::path& file,
                   const std::filesystem::path& video);
  void show_opened_setup(const PassRecord& record);

  // Export PDF and Export CSV of the results screen.
  void export_pdf();
  void export_csv();

  RunState state_;
  // The video and picture size the set-up in use was made on.
  SetupBinding setup_binding_;
  std::string user_data_folder_;
  bool ended_ = false;
  // Destroyed in reverse order: the cycle first, the start screen last.
  std::unique_ptr<StartScreen> start_;
  std::unique_ptr<ManualScreen> manual_;
  std::unique_ptr<VideoScreen> video_;
  std::unique_ptr<SetupScreen> setup_;
  std::unique_ptr<MeasureScreen> measure_;
  std::unique_ptr<ResultsScreen> results_;
  std::unique_ptr<ResultsScreen> unloaded_results_;  // waiting to be destroyed
  std::unique_ptr<CycleVideo> cycle_video_;
  std::unique_ptr<MeasuringCycle> cycle_;
  std::unique_ptr<FileHasher> hasher_;
  std::unique_ptr<PassOpener> opener_;
  std::unique_ptr<PassSession> session_;

  // The video the player opened, as it stood on disk then.
  OpenedVideo opened_video_;
  // The pass on show from its file, where the file is and what the screen notes.
  std::optional<PassRecord> opened_;
  std::filesystem::path opened_file_;
  std::string opened_note_;
};

// Sets the program folder for the next start_program(); by default the folder that holds
// the program's files: the executable's, or <prefix>/share/pathvane once installed.
void set_program_folder(const std::string& folder);
// Sets the per-user folder of the working files; by default PATHVANE_DATA_DIR, else the
// platform's per-user data folder.
void set_user_data_folder(const std::string& folder);

// Starts the program (start screen shown, its load run) and returns it.
Program& start_program();
// The running program, or nullptr.
Program* running_program();
// Closes every screen and forgets the program (tests; the end of main).
void stop_program();

}  // namespace pathvane

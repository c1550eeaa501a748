#pragma once
// The program: owns the run state (the model of the pass), the one instance of each
// screen and the measuring cycle, and is the navigator between the screens. Screens show
// the models they are handed and emit what the operator asked for; the program decides
// which screen comes next. Screens are made on first use and afterwards hidden and shown
// again; the results screen is remade at every opening.
//
// Test seam: a test may call set_program_folder() (and set_user_data_folder()) before
// start_program(), drives the screens found by objectName, and ends with stop_program().
#include <QObject>
#include <filesystem>
#include <memory>
#include <string>

#include "core/run_state.h"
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

 private:
  void choose_working_folder();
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

  RunState state_;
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
};

// Sets the program folder for the next start_program(); by default it is the folder of
// the executable.
void set_program_folder(const std::string& folder);
// Sets the per-user folder used when the program folder cannot be written; by default
// the platform's application data folder.
void set_user_data_folder(const std::string& folder);

// Starts the program (start screen shown, its load run) and returns it.
Program& start_program();
// The running program, or nullptr.
Program* running_program();
// Closes every screen and forgets the program (tests; the end of main).
void stop_program();

}  // namespace pathvane

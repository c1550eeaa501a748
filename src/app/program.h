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
#include <array>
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
class PassFileReader;
class PassRecorder;
struct PassFileRead;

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

  // File, Open Pass: a complete pass opens on the results screen without its video; an
  // incomplete one goes on measuring when its video is there unchanged (after its
  // SHA-256 is checked, on a thread of its own), else opens read only on the results
  // screen. A file that cannot be read is refused, and nothing of the open pass changes.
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
  void leave_results();

  // The measurement and its pass file.
  void start_measurement();
  void on_sample_recorded(const Sample& sample);
  void on_sample_removed(const Sample& sample);
  void frame_shown();
  void write_progress();
  void keep_pending_pictures();
  void on_measurement_finished(bool completed);
  PassRecord record_in_progress() const;
  VideoFacts open_video_facts();

  // The video's SHA-256, worked out in the background.
  void on_video_opened(const QString& file);
  void on_hash(const QString& file, const QString& sha256, const QString& error);

  // Opening a pass file.
  void pass_file_read(const std::filesystem::path& file, PassFileRead read);
  void finish_check(const std::string& sha256, const std::string& error);
  void open_read_only(const PassRecord& record, const std::filesystem::path& file,
                      const std::vector<std::string>& differences, const std::string& why);
  void view_pass(const PassRecord& record, const std::filesystem::path& file,
                 const std::string& note);
  void resume_pass(PassRecord record, const std::filesystem::path& file,
                   const std::filesystem::path& video);
  void show_opened_setup(const PassRecord& record);

  // Export PDF and Export CSV of the results screen.
  void export_pdf();
  void export_csv();
  std::string export_name(const char* extension) const;
  // The Save dialog of an export, in the working folder, named after the video.
  std::optional<std::string> choose_export_file(const char* title, const char* filter,
                                                const char* extension) const;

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
  std::unique_ptr<PassFileReader> reader_;
  std::unique_ptr<PassRecorder> recorder_;

  // The video the player opened, as it stood on disk then.
  OpenedVideo opened_video_;
  // The measurement in progress: its video and the picture of each buoy so far.
  VideoFacts measuring_video_;
  std::array<StoredPicture, kBuoyCount> measuring_pictures_{};
  // The first frame measured at a buoy, kept as it was captured until it is encoded.
  struct PendingPicture {
    QImage picture;
    long long frame = -1;
    int sample = 0;
  };
  std::array<std::optional<PendingPicture>, kBuoyCount> pending_pictures_{};
  // A pass file write asked for by a Record, done once the next frame is on the screen.
  bool write_pending_ = false;
  bool write_posted_ = false;
  // The last complete measurement and where its pass file belongs: an abandoned
  // measurement of the same pass puts it back.
  std::optional<std::pair<std::filesystem::path, PassRecord>> last_complete_;
  // The pass on show from its file, where the file is and what the screen notes.
  std::optional<PassRecord> opened_;
  std::filesystem::path opened_file_;
  std::string opened_note_;
  // A pass being opened while its video is checked.
  struct PendingCheck {
    PassRecord record;
    std::filesystem::path file;
    std::filesystem::path video;
  };
  std::optional<PendingCheck> pending_;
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

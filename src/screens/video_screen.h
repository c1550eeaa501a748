#pragma once
// The video screen "fSelect": the hub of a run. The operator plays and steps the pass
// video, selects the setup, start and end frames, and goes on to the setup, measurement
// and results screens. It measures in pixels: a 120-pixel column of controls on the left,
// the player window at (120, 0), the file name 20 pixels below the player.
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/captured_frame.h"
#include "screens/frame_capture.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pathvane {

struct RunState;
class PlayerWidget;
class SetupBinding;
class ExtraPlayerControls;
class FrameSelector;
class SuggestFramesPanel;

class VideoScreen : public QWidget {
  Q_OBJECT
 public:
  // Builds the screen and runs its load steps (once per program start): the player is
  // set up and given the file named in the pass details, and the start banner goes to the
  // run log. The screen edits the frame selection and the plan of state.
  explicit VideoScreen(RunState& state);
  ~VideoScreen() override;

  // Next Screen of the start screen: the player's file is set to "" and then to file,
  // so it is opened afresh; then this screen is shown.
  void open_from_start_screen(const std::string& file);

  // Shows the frame selection of the run state in the frame fields (a pass opened from
  // its file); the plan is not worked out again.
  void show_selection();

  // Captures the frame the player shows: cuts the player's video area out as a picture of
  // the screen would show it, scales it to the ticked resolution, leaves a copy on the
  // clipboard and returns it. Appends the diagnostic block to "qxvidcapclipdebug.txt".
  // Nothing (after telling the operator) when the capture failed.
  std::optional<CapturedFrame> capture_frame();

  PlayerWidget& player() { return *player_; }

  // Which video the set-up in use was made on: Suggest Frames works only with the set-up
  // of the open video.
  void set_setup_binding(const SetupBinding* binding);

  // Handlers.
  void play_or_stop(int index);                // Play (0), Stop (1)
  void open_video_file();                      // OpenFile
  void choose_zoom(int index);                 // the two zoom options
  void choose_resolution(QCheckBox* box);      // the capture resolution boxes
  void show_player_position(double position);  // the player moved: Selected Frame follows
  void take_selected_frame();                  // Selected Frame edited
  void step_back();                            // Step Back
  void step_forward();                         // Step FWD
  void select_setup_frame();                   // Select Setup
  void select_start_frame();                   // Select Start
  void select_last_frame();                    // Select Ending
  void go_to_setup();                          // Proceed to Setup
  void go_to_measure();                        // Proceed to Measure
  void display_results();                      // Display Results
  void return_to_start();                      // Return to Start

 signals:
  // Proceed to Setup: the setup frame was captured.
  void setup_requested(const pathvane::CapturedFrame& setup_frame);
  void measure_requested();  // Proceed to Measure
  void results_requested();  // Display Results, with a measured pass
  void video_opened(const QString& file);  // the player opened this file
  void start_requested();    // Return to Start
  void close_requested();    // the window was closed: the program ends

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The frame keys (arrows, Page Up and Down, Home, End) while this screen is active and
  // no text field has the keyboard.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_controls();
  void connect_controls();
  void run_load_steps();
  void append_start_banner();
  void give_player_file(const QString& file);
  void show_open_note(const QString& file);
  void move_filename_field();
  void select_zoom(int index);
  void show_frame(double frame);
  void land_on_selected_frame();
  // Shows frame for the operator's stepping and typing: false when it is not shown; a
  // frame that cannot be shown is told, and Selected Frame goes back to the frame on show.
  bool land_for_operator(long long frame);
  void step_frames(long long by);
  // The number of frames of the open video; 0 when none is open.
  long long open_frame_count() const;
  // True when a video is open; otherwise tells the operator that nothing can be done
  // (naming the file that failed to open, if any) and gives false.
  bool video_is_open(const std::string& to_do);

  RunState& state_;
  PlayerWidget* player_;
  int zoom_selected_ = 0;
  bool opened_since_load_ = false;
  QString file_given_at_load_;
  QString frames_file_;  // the video the selected frames belong to
  // Errors the player reported while a file was being opened.
  bool collecting_errors_ = false;
  QString open_error_;
  QString open_note_;  // what the player noted about the file it opened
  QString failed_file_;  // the file last given to the player, when it could not be opened

  QPushButton* cmdOpenFile_;
  QLabel* lblSkierName_;
  QLineEdit* txtSkierName_;
  std::array<QPushButton*, 2> cmdControl_{};  // Play, Stop
  QLabel* lblSelectedFrame_;
  QLineEdit* txtSelectedFrame_;
  QPushButton* btnBack_;
  QPushButton* btnForward_;
  QFrame* lineDivider_;
  QPushButton* btnSelectSetup_;
  QLineEdit* txtSetupFrame_;
  QPushButton* btnSelectStart_;
  QLineEdit* txtStartFrame_;
  QPushButton* btnSelectLast_;
  QLineEdit* txtLastFrame_;
  QLineEdit* txtEndFrame_;
  QCheckBox* cb640x480_;
  QCheckBox* cb800x600_;
  QCheckBox* cb1024x768_;
  std::array<QRadioButton*, 2> optZoom_{};
  QPushButton* cmdExit_;
  QPushButton* btnGoToSetup_;
  QPushButton* btnGoToMeasure_;
  QPushButton* btnDisplayResults_;
  QLineEdit* txtFilename_;
  SuggestFramesPanel* suggest_ = nullptr;
  FrameCapture capture_;
  std::unique_ptr<FrameSelector> selection_;

  ExtraPlayerControls* extras_ = nullptr;  // shown by the reveal word
};

}  // namespace pathvane

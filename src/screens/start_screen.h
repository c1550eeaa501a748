#pragma once
// The start screen "Form1": the run's details, line length, boat direction, measurement
// method, frame interval and the video file, kept in the pass details it is given. It stays
// loaded (hidden after Next Screen) for the whole program run.
#include <QMainWindow>
#include <array>

#include "core/pass_details.h"

class QLineEdit;
class QRadioButton;
class QPushButton;
class QLabel;
class QButtonGroup;

namespace pathvane {

struct Folders;

class StartScreen : public QMainWindow {
  Q_OBJECT
 public:
  // The screen shows and edits details: every change of a control is written there at
  // once. Browse opens in the folder of the file named, or the program's samples folder.
  StartScreen(PassDetails& details, const Folders& folders);

  const PassDetails& details() const { return details_; }

  // Shows details (of a pass opened from its file) in the controls, and so in the pass
  // details the screen edits.
  void show_details(const PassDetails& details);
  // While the program checks a pass's video, the screen tells so and takes no input.
  void set_busy(const QString& what);
  void set_idle();

  // Handlers.
  void option_click(int index);  // Option1..Option10, index 1..10
  void browse_for_video();    // Browse
  void go_to_video_screen();  // Next Screen
  void request_manual();
  void request_exit();
  void request_open_pass();  // File, Open Pass

 signals:
  // Next Screen with a file named: the video screen is to open on it.
  void next_requested(const QString& file);
  void manual_requested();
  void exit_requested();
  void open_pass_requested();

 private:
  void store_details();
  QString browse_folder() const;

  PassDetails& details_;
  const Folders& folders_;
  QLineEdit* txtSkierName_;
  QLineEdit* txtTournament_;
  QLineEdit* txtLocation_;
  QLineEdit* txtDate_;
  QLineEdit* txtBoat_;
  QLineEdit* txtDriver_;
  QLineEdit* txtCapturedFiles_;
  std::array<QRadioButton*, 10> lineOptions_{};
  QRadioButton* optTowards_;
  QRadioButton* optAway_;
  QRadioButton* optAllFrames_;
  QRadioButton* optRecordPath_;
  QRadioButton* optShortRecord_;
  std::array<QRadioButton*, 4> intervalOptions_{};
};

}  // namespace pathvane

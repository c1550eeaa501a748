#pragma once
// The start screen "Form1": the run's details, line length, boat direction, measurement
// method, frame interval and the video file. It stays loaded (hidden after Next Screen)
// for the whole program run, because later screens read what was entered here.
#include <QMainWindow>
#include <array>

#include "core/pass_details.h"

class QLineEdit;
class QRadioButton;
class QPushButton;
class QLabel;

namespace pathvane {

class Program;


class StartScreen : public QMainWindow {
  Q_OBJECT
 public:
  explicit StartScreen(Program& program);

  // Start-up: the load steps, then the screen is shown.
  void load_and_show();

  PassDetails details() const;

  // Handlers.
  void option_click(int index);  // Option1..Option10, index 1..10
  void Command2_Click();         // Browse
  void Command1_Click();         // Next Screen
  void mnuManual_Click();
  void mnuExit_Click();

 private:
  void Form_Load();
  QString browse_folder() const;

  Program& program_;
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

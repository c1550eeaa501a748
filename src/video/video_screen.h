#pragma once
// The video screen "fSelect". Placeholder until the player and frame selection land:
// it shows the name of the file handed over by the start screen.
#include <QWidget>
#include <string>

class QLabel;

namespace pathvane {

class Program;

class VideoScreen : public QWidget {
  Q_OBJECT
 public:
  explicit VideoScreen(Program& program);

  // Next Screen of the start screen: the player's file is set to "" and then to file,
  // so it is opened afresh; then this screen is shown.
  void open_from_start_screen(const std::string& file);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Program& program_;
  QLabel* txtFilename_;
};

}  // namespace pathvane

/*
 * Shows the name of the video file handed over by the start screen, in a label named
 * "txtFilename"; closing this window ends the whole program.
 */
#include "video/video_screen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/program.h"

namespace pathvane {

VideoScreen::VideoScreen(Program& program) : program_(program) {
  setObjectName("fSelect");
  setWindowTitle("Start and End Frame Selection Window");
  auto* layout = new QVBoxLayout(this);
  txtFilename_ = new QLabel(this);
  txtFilename_->setObjectName("txtFilename");
  layout->addWidget(txtFilename_);
  resize(724, 573);
}

void VideoScreen::open_from_start_screen(const std::string& file) {
  // Cleared first, so the label is set afresh even when the same file is chosen again.
  txtFilename_->setText(QString());
  txtFilename_->setText(QString::fromStdString(file));
  show();
}

void VideoScreen::closeEvent(QCloseEvent* event) {
  event->accept();
  // Any close of this screen, accepted above, ends the program.
  program_.end();
}

}  // namespace pathvane

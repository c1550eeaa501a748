/*
 * Builds the "Grid_Setup" window as a single label showing the clipboard image taken when the
 * screen is constructed; it stays empty when the clipboard holds no image.
 */
#include "calibration/setup_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QVBoxLayout>

#include "app/program.h"

namespace pathvane {

SetupScreen::SetupScreen(Program& program) : program_(program) {
  setObjectName("Grid_Setup");
  setWindowTitle("Grid Setup");
  auto* layout = new QVBoxLayout(this);
  picture_ = new QLabel(this);
  picture_->setObjectName("picture");
  layout->addWidget(picture_);
  const QImage image = QApplication::clipboard()->image();
  if (!image.isNull()) picture_->setPixmap(QPixmap::fromImage(image));
}

}  // namespace pathvane

#include <QApplication>

#include "app/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Pathvane");
  QCoreApplication::setApplicationName("Video Slalom Pathvane");
  pathvane::start_program();
  const int status = QApplication::exec();
  pathvane::stop_program();
  return status;
}

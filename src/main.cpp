#include <QApplication>

#include "app/program.h"
#include "media/ffmpeg_log.h"

int main(int argc, char** argv) {
  pathvane::quiet_ffmpeg_log();
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Pathvane");
  QCoreApplication::setApplicationName("Video Slalom Pathvane");
  pathvane::start_program();
  const int status = QApplication::exec();
  pathvane::stop_program();
  return status;
}

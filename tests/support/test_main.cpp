// The main of every test executable: a QApplication on the offscreen platform, so that
// screens can be created, shown and driven with QTest's event helpers.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "media/ffmpeg_log.h"

// Leak reports that come from system libraries rather than from this program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libQt6Gui\n"
         "leak:libQt6Core\n"
         "leak:libQt6Widgets\n"
         "leak:libdbus\n"
         "leak:libglib\n"
         "leak:libX11\n"
         "leak:libxcb\n"
         "leak:qoffscreen\n"
         "leak:libqoffscreen\n";
}

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  pathvane::quiet_ffmpeg_log();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

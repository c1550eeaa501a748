// The main of every test executable that drives screens: a QApplication on the offscreen
// platform, so that screens can be created, shown and driven with QTest's event helpers.
// Leak reports from system libraries are suppressed by tests/lsan.supp, which ctest hands
// to every test.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "media/ffmpeg_log.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  pathvane::quiet_ffmpeg_log();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The main of the test executables that link the Qt-free core alone: FFmpeg's own log
// kept quiet, as the program keeps it, then every test.
#include <gtest/gtest.h>

#include "media/ffmpeg_log.h"

int main(int argc, char** argv) {
  pathvane::quiet_ffmpeg_log();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

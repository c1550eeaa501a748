/*
 * Sets FFmpeg's global log level to quiet, so FFmpeg prints nothing.
 */
#include "media/ffmpeg_log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace pathvane {

void quiet_ffmpeg_log() {
  av_log_set_level(AV_LOG_QUIET);
}

}  // namespace pathvane

#pragma once
// FFmpeg's own log. The program reports every failure of a video in its own words, so
// FFmpeg writes nothing to the terminal. Called once at start, before any video is opened
// (by the program, the test programs, the benchmarks and the fuzz targets).

namespace pathvane {

void quiet_ffmpeg_log();

}  // namespace pathvane

#pragma once
// Where the pass file of a new measurement goes, so that no measured pass is written over
// by another: each video has a pass file of its own in the working folder, named after
// the video ("MVI_0001.pvpass"); when that name holds the pass of another video (another
// folder's video of the same name, or a file that is not a readable pass), or another
// program measures into it, the next free name is taken ("MVI_0001 (2).pvpass", ...).
//
// A complete pass of the same video is not written over while it is measured again: it is
// kept beside it ("MVI_0001 (complete).pvpass") until the new measurement completes, and
// comes back when the new measurement is abandoned.
#include <filesystem>
#include <string>

#include "core/run_state.h"

namespace pathvane {

struct PassFilePlace {
  std::filesystem::path file;  // the pass file of the measurement
  std::filesystem::path kept;  // where its complete pass is kept meanwhile ("" when none)
};

// True when a pass measured on `measured` belongs to the video `video`: the same file,
// of the same size, and the same SHA-256 where both are known.
bool same_video(const VideoFacts& measured, const VideoFacts& video);

// The place of the pass file of a measurement of video in folder.
PassFilePlace place_pass_file(const std::filesystem::path& folder, const VideoFacts& video);

// The first free name beside the pass file for keeping its complete pass of video.
std::filesystem::path kept_pass_file(const std::filesystem::path& file, const VideoFacts& video);

}  // namespace pathvane

#pragma once
// The facts of the video a measurement is made on, as a pass file keeps them: its name,
// frames and frame rate as the player has them, and the size and SHA-256 of the file the
// player decodes, which is the file opened even when another now stands under its name.
#include <string>

#include "core/pass_record.h"

namespace pathvane {

class FileHasher;
class OpenedVideo;

struct PlayerVideo {
  std::string file;  // "" when no video is open
  long long frame_count = 0;
  double frame_rate = 0;
};

// An unknown hash is left empty; its working out is started unless may_start_hash is false
// (or it is being worked out already), and it is filled in when it arrives.
VideoFacts measured_video_facts(const PlayerVideo& player, OpenedVideo& opened, FileHasher& hasher,
                                bool may_start_hash);

}  // namespace pathvane

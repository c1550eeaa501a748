// What Open Pass does with a pass file it has read. A complete pass is shown. An incomplete
// one is measured on only when no other program measures into it and its video is there
// unchanged: first by name and size, then by its SHA-256, worked out in the background;
// otherwise it is shown read only, with the reasons.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/pass_record.h"

namespace pathvane {

struct PassOpening {
  enum class Step {
    View,        // a complete pass, shown with its results
    ReadOnly,    // an incomplete pass that cannot be measured on: reasons and why say so
    CheckVideo,  // the video's SHA-256 decides: hash video, then decide_after_hash
    Resume,      // measure on, into the same file, on video
  };
  Step step = Step::View;
  std::vector<std::string> reasons;  // ReadOnly: the message's reasons
  std::string why;                   // ReadOnly: the results screen's short reason
  std::filesystem::path video;       // CheckVideo and Resume: the video to measure on
};

// holder: who holds the pass file's lock, empty when nobody measures into it. A video moved
// together with its pass file is found beside it.
PassOpening decide_pass_opening(const PassRecord& record, const std::filesystem::path& file,
                                const std::string& holder);

// Once the video's SHA-256 is known (empty, with error, when the video could not be read).
PassOpening decide_after_hash(const PassRecord& record, const std::filesystem::path& video,
                              const std::string& sha256, const std::string& error);

}  // namespace pathvane

#include "app/measured_video.h"

#include <filesystem>
#include <system_error>

#include "app/opened_video.h"
#include "platform/file_hasher.h"

namespace pathvane {

VideoFacts measured_video_facts(const PlayerVideo& player, OpenedVideo& opened, FileHasher& hasher,
                                bool may_start_hash) {
  VideoFacts facts;
  facts.file = player.file;
  if (facts.file.empty()) return facts;
  facts.frame_count = player.frame_count;
  facts.frame_rate = player.frame_rate;
  // The size and hash of the file decoded: the one opened, whatever is under its name now.
  const std::filesystem::path path = facts.file;
  if (opened.file() == path && opened.identity()) {
    facts.size = opened.identity()->size;
  } else {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) facts.size = size;
  }
  if (opened.tell_if_changed()) {
    // Kept only when it was worked out on the file opened.
    if (opened.identity()) facts.sha256 = hasher.known_as(path, *opened.identity()).value_or("");
    return facts;
  }
  if (const std::optional<std::string> sha = hasher.known(path)) {
    facts.sha256 = *sha;
  } else if (hasher.busy_with() != path && may_start_hash) {
    hasher.start(path);
  }
  return facts;
}

}  // namespace pathvane

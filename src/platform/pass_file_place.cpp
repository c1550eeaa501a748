/*
 * Chooses a pass file name for a measurement by trying "<video stem>.pvpass", then "(2)", "(3)"
 * and so on, until what_it_holds finds a name that holds nothing, or a pass of the same video. A
 * complete pass of the same video also gets a "(complete)" name where it is kept meanwhile, found
 * by the same search.
 */
#include "platform/pass_file_place.h"

#include <system_error>

#include "core/pass_record.h"
#include "platform/pass_file.h"
#include "platform/pass_file_lock.h"

namespace pathvane {
namespace {

enum class Holds { Nothing, ThisVideo, ThisVideoComplete, Other };

// symlink_status makes even a dangling link count as there. A name whose lock is held by another
// program is Other, whether or not the file exists. A file that cannot be read as a pass, or that
// belongs to another video, is Other too, so it is never written over.
Holds what_it_holds(const std::filesystem::path& file, const VideoFacts& video) {
  std::error_code ec;
  const bool there = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  if (!there && !std::filesystem::exists(lock_file_of(file), ec)) return Holds::Nothing;
  if (!pass_file_holder(file).empty()) return Holds::Other;  // another program measures
  if (!there) return Holds::Nothing;
  // A folder (or anything but a file) holds no pass to lose: the write there fails and is
  // reported as such.
  if (!std::filesystem::is_regular_file(file, ec)) return Holds::Nothing;
  const PassFileRead read = read_pass_file(file);
  if (!read.record || !same_video(read.record->video, video)) return Holds::Other;
  return read.record->complete() ? Holds::ThisVideoComplete : Holds::ThisVideo;
}

// For example, with stem "MVI_0001": ("", 1) gives "MVI_0001.pvpass", ("", 2) gives "MVI_0001
// (2).pvpass", ("complete", 1) gives "MVI_0001 (complete).pvpass" and ("complete", 2) gives
// "MVI_0001 (complete 2).pvpass".
std::filesystem::path numbered(const std::filesystem::path& folder, const std::string& stem,
                               const std::string& word, int n) {
  std::string name = stem;
  if (!word.empty() || n > 1) {
    name += " (" + word;
    if (n > 1) name += (word.empty() ? "" : " ") + std::to_string(n);
    name += ")";
  }
  return folder / (name + kPassFileExtension);
}

}  // namespace

bool same_video(const VideoFacts& measured, const VideoFacts& video) {
  if (measured.file != video.file || measured.size != video.size) return false;
  // An empty SHA-256 on either side ("" while not known) leaves the file name and size alone to
  // decide.
  return measured.sha256.empty() || video.sha256.empty() || measured.sha256 == video.sha256;
}

PassFilePlace place_pass_file(const std::filesystem::path& folder, const VideoFacts& video) {
  std::string stem = std::filesystem::path(video.file).stem().string();
  if (stem.empty()) stem = "pass";
  // The loop ends at the first name that is not Other.
  for (int n = 1;; ++n) {
    const std::filesystem::path file = numbered(folder, stem, "", n);
    switch (what_it_holds(file, video)) {
      case Holds::Nothing:
      case Holds::ThisVideo:
        return {file, {}};
      case Holds::ThisVideoComplete:
        return {file, kept_pass_file(file, video)};
      case Holds::Other:
        break;
    }
  }
}

std::filesystem::path kept_pass_file(const std::filesystem::path& file, const VideoFacts& video) {
  const std::string stem = file.stem().string();
  for (int n = 1;; ++n) {
    const std::filesystem::path kept = numbered(file.parent_path(), stem, "complete", n);
    const Holds holds = what_it_holds(kept, video);
    // A name that holds nothing, or a pass of the same video, complete or not, is taken as the
    // place to keep it.
    if (holds != Holds::Other) return kept;
  }
}

}  // namespace pathvane

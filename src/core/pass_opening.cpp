/*
 * Decides how Open Pass treats a pass file, in two stages. decide_pass_opening settles everything
 * that needs no hashing and, when only the hash is left to check, returns CheckVideo with the
 * chosen path. The caller hashes that video and passes the result to decide_after_hash, which
 * resumes or falls back to read only.
 */
#include "core/pass_opening.h"

#include <optional>
#include <system_error>

#include "core/text_file.h"

namespace pathvane {
namespace {

constexpr const char* kVideoDiffers = "its video is missing or differs.";

// why defaults to the short video reason, so only the lock case has to supply its own.
PassOpening read_only(std::vector<std::string> reasons, std::string why = kVideoDiffers) {
  PassOpening o;
  o.step = PassOpening::Step::ReadOnly;
  o.reasons = std::move(reasons);
  o.why = std::move(why);
  return o;
}

}  // namespace

PassOpening decide_pass_opening(const PassRecord& record, const std::filesystem::path& file,
                                const std::string& holder) {
  // A default PassOpening is View, so a complete record is shown whatever its lock or video.
  if (record.complete()) return {};
  if (!holder.empty()) {
    return read_only({"another program is measuring into it (" + holder +
                      "), and two programs measuring into one pass file would overwrite each "
                      "other's samples"},
                     "another program is measuring into it.");
  }
  std::filesystem::path video = record.video.file;
  std::error_code ec;
  // The pass file's folder is searched, by file name alone, only when the recorded path is not a
  // regular file; a video still at its recorded path wins.
  if (!video.empty() && !std::filesystem::is_regular_file(video, ec)) {
    const std::filesystem::path beside = file.parent_path() / video.filename();
    if (std::filesystem::is_regular_file(beside, ec)) video = beside;
  }
  std::optional<VideoFacts> found;
  if (!video.empty() && std::filesystem::is_regular_file(video, ec)) {
    VideoFacts facts;
    facts.file = video.string();
    facts.size = std::filesystem::file_size(video, ec);
    // A size that cannot be read leaves found empty, so the video is reported as not there.
    if (!ec) found = facts;
  }
  std::vector<std::string> differences = video_differences(record.video, found);
  // found carries no hash at this stage, so only presence and size were compared; a record without
  // a hash would otherwise pass unchecked.
  if (differences.empty() && record.video.sha256.empty()) {
    differences.push_back("the pass file holds no SHA-256 of its video, so the video \"" +
                          shown_file_name(video) + "\" cannot be checked");
  }
  if (!differences.empty()) return read_only(std::move(differences));
  PassOpening o;
  o.step = PassOpening::Step::CheckVideo;
  o.video = video;
  return o;
}

PassOpening decide_after_hash(const PassRecord& record, const std::filesystem::path& video,
                              const std::string& sha256, const std::string& error) {
  if (sha256.empty()) {
    return read_only({"the video \"" + shown_file_name(video) + "\" cannot be read: " + error});
  }
  VideoFacts found;
  found.file = video.string();
  found.size = record.video.size;
  found.sha256 = sha256;
  std::vector<std::string> differences = video_differences(record.video, found);
  if (!differences.empty()) return read_only(std::move(differences));
  PassOpening o;
  o.step = PassOpening::Step::Resume;
  o.video = video;
  return o;
}

}  // namespace pathvane

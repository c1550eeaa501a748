/*
 * Remembers the video file opened and its identity at that moment, and warns the operator once per
 * opening when the file under that name no longer matches; later calls still report the change
 * without warning again.
 */
#include "app/opened_video.h"

#include "core/text_file.h"
#include "platform/operator_dialogs.h"

namespace pathvane {

void OpenedVideo::opened(const std::filesystem::path& file) {
  file_ = file;
  identity_ = identity_of(file);
  told_ = false;
}

bool OpenedVideo::unchanged(const std::filesystem::path& file) const {
  // A file whose identity could not be read when opened never counts as unchanged.
  return !file_.empty() && file == file_ && identity_ && identity_of(file) == identity_;
}

bool OpenedVideo::tell_if_changed() {
  if (file_.empty() || unchanged(file_)) return false;
  // The warning is shown once until opened() resets told_.
  if (told_) return true;
  told_ = true;
  show_message("The video \"" + shown_file_name(file_) +
                   "\" has been changed or replaced on disk since it was opened. The "
                   "measurement goes on with the video as it was opened; its pass file keeps "
                   "that video's size and SHA-256 (where already worked out), so the pass "
                   "cannot be taken up again with the file now under that name.",
               DialogIcon::Exclamation);
  return true;
}

}  // namespace pathvane

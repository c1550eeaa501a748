/*
 * Writes the pass record of a measurement to its file, falling back to spare folders and then to a
 * file the operator chooses when the write fails. begin sets where the pass belongs, takes the
 * lock and may first copy a complete pass aside into kept; write runs at each update and may move
 * target_ away from file_; finish removes or restores that copy and gives up the lock. Until begin
 * has set a target, write writes nothing.
 */
#include "app/pass_recorder.h"

#include <system_error>

#include "core/text_file.h"
#include "platform/operator_dialogs.h"
#include "platform/pass_file.h"

namespace pathvane {

PassRecorder::PassRecorder(std::vector<std::filesystem::path> spare_folders)
    : spare_folders_(std::move(spare_folders)) {}

void PassRecorder::begin(const std::filesystem::path& file, const std::filesystem::path& kept) {
  file_ = file;
  target_ = file;
  kept_.clear();
  failing_ = false;
  lock_.take(file);
  if (kept.empty()) return;
  std::string bytes;
  std::string error;
  FileResult copied{false, {}};
  // kept_ is set only when both the read and the copy succeeded; a failed read leaves copied not
  // ok.
  if (read_text(file, bytes, &error)) copied = replace_text(kept, bytes);
  if (copied.ok) {
    kept_ = kept;
  } else {
    // The complete pass cannot be copied: the new measurement goes beside it instead.
    target_ = kept;
  }
}

bool PassRecorder::finish(bool completed) {
  bool put_back = false;
  std::error_code ec;
  if (!kept_.empty()) {
    if (completed) {
      // The copy is dropped only when the new pass went into file_ itself; after writes moved
      // elsewhere, file_ may still hold the old pass, so the copy stays.
      if (target_ == file_) std::filesystem::remove(kept_, ec);
    } else {
      std::filesystem::rename(kept_, file_, ec);
      put_back = !ec;
    }
  }
  kept_.clear();
  lock_.release();
  return put_back;
}

std::optional<std::filesystem::path> PassRecorder::write(const PassRecord& record) {
  if (target_.empty()) return std::nullopt;
  const FileResult written = write_pass_file(target_, record);
  if (written.ok) {
    failing_ = false;
    return target_;
  }
  const std::string failed = "The pass file \"" + shown_file_name(target_) +
                             "\" could not be written: " + written.error + ".";

  // The first spare folder that takes it.
  std::string elsewhere;
  for (const std::filesystem::path& folder : spare_folders_) {
    // A spare keeps file_'s name; a spare equal to the target that just failed is not tried again.
    const std::filesystem::path spare = folder / file_.filename();
    if (spare == target_) continue;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const FileResult kept = write_pass_file(spare, record);
    if (kept.ok) {
      show_message(failed + " The measurement goes on; the pass file is kept in \"" +
                       shown_file_name(spare) + "\" instead from now on.",
                   DialogIcon::Exclamation);
      target_ = spare;
      failing_ = false;
      return target_;
    }
    elsewhere += " Nor in \"" + shown_file_name(spare) + "\": " + kept.error + ".";
  }
  // Repeated failures stay silent: the message and the dialog come only at the first failure after
  // a write that worked.
  if (failing_) return std::nullopt;  // the operator knows; tried again at the next Record
  failing_ = true;
  show_message(failed + elsewhere +
                   " The measurement goes on in memory only: if the program stopped now, the "
                   "samples recorded would be lost. Choose where to keep the pass file instead "
                   "(another folder or disk); without a choice the program tries again at every "
                   "Record Deviation.",
               DialogIcon::Exclamation);
  FileRequest request;
  request.mode = FileDialogMode::Save;
  request.title = "Keep the Pass File";
  request.filter = std::string("Pass Files (*") + kPassFileExtension + ")|*" + kPassFileExtension + "|";
  request.folder = file_.parent_path().string();
  request.file_name = file_.filename().string();
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  // A cancelled dialog leaves failing_ set, so later writes try again without asking.
  if (!chosen) return std::nullopt;
  const FileResult kept = write_pass_file(*chosen, record);
  if (!kept.ok) {
    show_message("The pass file \"" + shown_file_name(*chosen) + "\" could not be written either: " +
                     kept.error + ". The measurement goes on in memory only.",
                 DialogIcon::Exclamation);
    return std::nullopt;
  }
  target_ = *chosen;
  failing_ = false;
  return target_;
}

}  // namespace pathvane

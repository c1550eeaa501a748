/*
 * Opens a pass file in steps that run in the background. First the Open dialog, then stale
 * temporaries are cleared when nobody holds the file, then the file is read on the reader's
 * thread. The read record then goes to view, to read-only, or to a SHA-256 check of its video
 * before measuring resumes. While a hash runs, pending_ holds the record, and the owner must pass
 * each finished hash to hash_finished. The busy and idle handlers bracket each wait.
 */
#include "app/pass_opener.h"

#include "core/clock.h"
#include "core/pass_opening.h"
#include "core/text_file.h"
#include "platform/file_hasher.h"
#include "platform/operator_dialogs.h"
#include "platform/pass_file_lock.h"
#include "platform/pass_file_reader.h"

namespace pathvane {
namespace {

// For example "12 of 40 planned frames recorded".
std::string recorded_count(const PassRecord& record) {
  return std::to_string(record.samples.size()) + " of " + std::to_string(record.plan.size()) +
         " planned frames recorded";
}

// The parts joined with "; ", e.g. {"a", "b"} gives "a; b".
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

}  // namespace

PassOpener::PassOpener(FileHasher& hasher, PassOpenerHandlers handlers)
    : hasher_(hasher),
      handlers_(std::move(handlers)),
      reader_(std::make_unique<PassFileReader>()) {}

PassOpener::~PassOpener() = default;

// True while a file is being read or a video hash is awaited.
bool PassOpener::busy() const {
  return pending_.has_value() || reader_->busy();
}

void PassOpener::open(const std::string& folder) {
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Open Pass";
  request.filter = std::string("Pass Files (*") + kPassFileExtension + ")|*" + kPassFileExtension +
                   "|All Files (*.*)|*.*|";
  // Filter 1, the pass files, is the one shown first.
  request.filter_index = 1;
  request.folder = folder;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;
  const std::filesystem::path file = *chosen;
  // What a program ended in the middle of a write left behind, unless another program
  // is writing the file now.
  if (pass_file_holder(file).empty()) remove_stale_temporaries(file);
  // Read on a thread of its own: the screens go on meanwhile.
  handlers_.busy("Reading the pass file \"" + QString::fromStdString(file.filename().string()) +
                 "\"...");
  // idle is called before file_read, so the busy notice ends whatever the read brings.
  reader_->start(file, [this, file](PassFileRead read) {
    handlers_.idle();
    file_read(file, std::move(read));
  });
}

void PassOpener::file_read(const std::filesystem::path& file, PassFileRead read) {
  // A failed read leaves the pass that is open untouched, and says so.
  if (!read.record) {
    show_message(read.error + " Nothing of the open pass has changed.", DialogIcon::Exclamation);
    return;
  }
  PassRecord& record = *read.record;
  const PassOpening opening = decide_pass_opening(record, file, pass_file_holder(file));
  if (opening.step == PassOpening::Step::View) {
    handlers_.view(record, file,
                   "Pass file \"" + file.filename().string() + "\", measured " +
                       date_mm_dd_yyyy(*record.measured) + " " + time_hh_mm_ss(*record.measured) +
                       ".");
    return;
  }
  if (opening.step == PassOpening::Step::ReadOnly) {
    open_read_only(record, file, opening.reasons, opening.why);
    return;
  }
  const std::filesystem::path& video = opening.video;
  // The check is stored before hashing so finish_check can find it. A hash the hasher already
  // knows finishes at once, without a busy notice.
  pending_ = PendingCheck{record, file, video};
  if (const std::optional<std::string> sha = hasher_.known(video)) {
    finish_check(*sha, "");
    return;
  }
  handlers_.busy("Checking the video \"" + QString::fromStdString(video.filename().string()) +
                 "\" against the pass file (SHA-256)...");
  hasher_.start(video);
}

bool PassOpener::hash_finished(const std::filesystem::path& file, const std::string& sha256,
                               const std::string& error) {
  // Ignores the hash when no check is waiting or it is for another file; false tells the caller it
  // was not used here.
  if (!pending_ || pending_->video != file) return false;
  finish_check(sha256, error);
  return true;
}

void PassOpener::finish_check(const std::string& sha256, const std::string& error) {
  if (!pending_) return;
  // The check is taken out and pending_ cleared before the handlers run, so busy() is already
  // false for them.
  PendingCheck check = std::move(*pending_);
  pending_.reset();
  handlers_.idle();
  const PassOpening opening = decide_after_hash(check.record, check.video, sha256, error);
  if (opening.step == PassOpening::Step::ReadOnly) {
    open_read_only(check.record, check.file, opening.reasons, opening.why);
    return;
  }
  handlers_.resume(std::move(check.record), check.file, check.video);
}

void PassOpener::open_read_only(const PassRecord& record, const std::filesystem::path& file,
                                const std::vector<std::string>& differences,
                                const std::string& why) {
  const std::string name = file.filename().string();
  // The operator is told why, and the record then opens for viewing with the reason in its status
  // text.
  show_message("The pass \"" + name + "\" is not complete (" + recorded_count(record) +
                   "), and it opens read only, for viewing and printing: " + joined(differences) +
                   ".",
               DialogIcon::Exclamation);
  handlers_.view(record, file,
                 "Pass file \"" + name + "\", read only: measurement incomplete (" +
                     recorded_count(record) + "); " + why);
}

}  // namespace pathvane

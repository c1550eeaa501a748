#pragma once
// File, Open Pass as far as the pass file goes: the operator chooses the file, it is read
// on a thread of its own, and what is done with it is decided (core/pass_opening.h): a
// complete pass is shown, an incomplete one is measured on when its video is there
// unchanged (its SHA-256 checked in the background first), else shown read only with the
// reasons. A file that cannot be read is refused, and nothing of the open pass changes.
//
// The opener only decides; what it decides is carried out through the handlers.
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/pass_record.h"

namespace pathvane {

class FileHasher;
class PassFileReader;
struct PassFileRead;

struct PassOpenerHandlers {
  // The opener waits on the disk (text for the start screen), and no longer.
  std::function<void(const QString& what)> busy;
  std::function<void()> idle;
  // Show the pass with its results; note says how it was opened.
  std::function<void(const PassRecord& record, const std::filesystem::path& file,
                     const std::string& note)>
      view;
  // Measure on, into file, on video.
  std::function<void(PassRecord record, const std::filesystem::path& file,
                     const std::filesystem::path& video)>
      resume;
};

class PassOpener {
 public:
  PassOpener(FileHasher& hasher, PassOpenerHandlers handlers);
  ~PassOpener();
  PassOpener(const PassOpener&) = delete;
  PassOpener& operator=(const PassOpener&) = delete;

  // Asks for the pass file (starting in folder) and starts reading it.
  void open(const std::string& folder);
  // True while a pass file is read, or its video checked.
  bool busy() const;
  // True while the video of a pass being opened is checked.
  bool checking_video() const { return pending_.has_value(); }
  // The hasher has finished file; true when it was the video of the pass being opened.
  bool hash_finished(const std::filesystem::path& file, const std::string& sha256,
                     const std::string& error);

 private:
  void file_read(const std::filesystem::path& file, PassFileRead read);
  void finish_check(const std::string& sha256, const std::string& error);
  void open_read_only(const PassRecord& record, const std::filesystem::path& file,
                      const std::vector<std::string>& differences, const std::string& why);

  FileHasher& hasher_;
  PassOpenerHandlers handlers_;
  std::unique_ptr<PassFileReader> reader_;
  // A pass being opened while its video is checked.
  struct PendingCheck {
    PassRecord record;
    std::filesystem::path file;
    std::filesystem::path video;
  };
  std::optional<PendingCheck> pending_;
};

}  // namespace pathvane

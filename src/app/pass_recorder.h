#pragma once
// Keeps the pass file of the measurement in progress: after every Record Deviation (as
// soon as the next frame is on the screen) the whole record is written through a
// temporary file and a rename, so a crash loses at most the sample being measured.
//
// When the file cannot be written where it belongs (a read-only folder, a full disk), the
// operator is told at the Record that failed, and the record goes to the first spare
// folder that takes it, which the message names. When no folder takes it, the operator is
// told that the measurement goes on in memory and is asked where to keep the file
// instead; without an answer every later Record tries again, without asking again until
// one has worked.
//
// While a measurement goes on, the recorder holds the pass file's lock, so that a second
// program does not measure into the same file. A complete pass that the measurement would
// write over is first kept beside it: it is put back when the measurement is abandoned,
// and removed once the new measurement completes in its place.
#include <filesystem>
#include <optional>
#include <vector>

#include "core/pass_record.h"
#include "platform/pass_file_lock.h"

namespace pathvane {

class PassRecorder {
 public:
  explicit PassRecorder(std::vector<std::filesystem::path> spare_folders);

  // The pass file of a measurement that starts, or goes on; with kept given, the file
  // holds a complete pass, which is copied there first.
  void begin(const std::filesystem::path& file, const std::filesystem::path& kept = {});
  // The measurement has ended: a complete one no longer needs the pass it replaced; an
  // abandoned one puts that pass back (true when it did). The lock is given up.
  bool finish(bool completed);
  // Where the complete pass is kept while the measurement goes on ("" when none).
  const std::filesystem::path& kept() const { return kept_; }
  // Where the pass file belongs.
  const std::filesystem::path& file() const { return file_; }
  // Where it is being written: its own place, or the place the operator was told of.
  const std::filesystem::path& target() const { return target_; }

  // Writes the record; returns where it was written, or nothing when nowhere.
  std::optional<std::filesystem::path> write(const PassRecord& record);

 private:
  std::vector<std::filesystem::path> spare_folders_;
  std::filesystem::path file_;
  std::filesystem::path target_;
  std::filesystem::path kept_;
  PassFileLock lock_;
  bool failing_ = false;  // the last write went nowhere, and the operator knows
};

}  // namespace pathvane

#pragma once
// The lock of a pass file: while a program measures into a pass file it holds the lock
// "<pass file>.lock" beside it, so a second program does not write the same file. The
// lock names the process that holds it; a lock left by a program that was killed is
// taken over, since its process is gone.
#include <QLockFile>
#include <filesystem>
#include <memory>
#include <string>

namespace pathvane {

class PassFileLock {
 public:
  PassFileLock() = default;
  ~PassFileLock();
  PassFileLock(const PassFileLock&) = delete;
  PassFileLock& operator=(const PassFileLock&) = delete;

  // Takes the lock of the pass file, giving up any other it holds. False when another
  // program holds it; a folder where no lock can be made (read only) counts as taken,
  // since nothing can be written there either.
  bool take(const std::filesystem::path& pass_file);
  // Gives the lock up.
  void release();
  // The pass file whose lock is held ("" when none).
  const std::filesystem::path& held() const { return file_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  std::filesystem::path file_;
};

// "<pass file>.lock".
std::filesystem::path lock_file_of(const std::filesystem::path& pass_file);

// Who holds the lock of the pass file, in words ("the program with process id 4211 on
// host \"deck\""); "" when nobody else holds it.
std::string pass_file_holder(const std::filesystem::path& pass_file);

}  // namespace pathvane

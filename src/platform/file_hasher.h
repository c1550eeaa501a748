#pragma once
// The SHA-256 of a file, worked out on a thread of its own so that a large video does not
// hold up the screens: the file is read in pieces of a megabyte, and the work is given up
// between two pieces when it is no longer wanted. The result arrives through the event
// loop, as the signal finished(), on the thread that owns the hasher.
//
// Results are remembered by file and its identity on disk (platform/file_identity.h), so
// a video hashed once is not read again while it stays the same, and a video replaced or
// written over, even with its size and time of last change kept, is read again.
#include <QObject>
#include <QString>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_identity.h"

namespace pathvane {

// The SHA-256 of the file as 64 lower-case hexadecimal digits; nothing, with error set,
// when it cannot be read, or when cancel becomes true while it is read.
std::optional<std::string> file_sha256(const std::filesystem::path& file, std::string* error,
                                       const std::atomic<bool>* cancel = nullptr);

class FileHasher : public QObject {
  Q_OBJECT
 public:
  FileHasher() = default;
  ~FileHasher() override;
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  // Starts working out the file's SHA-256, giving up any other file still being read.
  // A file whose hash is already known (same size and time of change) is answered
  // through the event loop without being read again.
  void start(const std::filesystem::path& file);
  // Gives up the file being read, if any; its result never arrives.
  void cancel();
  // The hash of the file, if it is known and the file has not changed since.
  std::optional<std::string> known(const std::filesystem::path& file) const;
  // The identity the file had when its known hash was worked out.
  std::optional<FileIdentity> known_identity(const std::filesystem::path& file) const;
  // The hash worked out for the file when it had that identity, whatever it is now.
  std::optional<std::string> known_as(const std::filesystem::path& file,
                                      const FileIdentity& identity) const;
  // The file being read now ("" when none).
  const std::filesystem::path& busy_with() const { return busy_with_; }

 signals:
  // sha256 is "" when the file could not be read; error then says why.
  void finished(const QString& file, const QString& sha256, const QString& error);

 private:
  struct Stamp {
    FileIdentity identity;
    std::string sha256;
  };
  static std::optional<Stamp> stamp_of(const std::filesystem::path& file);
  void deliver(unsigned generation, const std::filesystem::path& file, const std::string& sha256,
               const std::string& error, std::optional<Stamp> stamp);

  std::thread worker_;
  std::atomic<bool> cancel_{false};
  unsigned generation_ = 0;
  std::filesystem::path busy_with_;
  std::map<std::filesystem::path, Stamp> known_;
};

}  // namespace pathvane

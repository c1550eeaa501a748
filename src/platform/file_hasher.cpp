/*
 * Works out a file's SHA-256 by feeding it through Qt's hash one megabyte at a time, on a single
 * worker thread per hasher, and posts the result back through the event loop. start cancels any
 * earlier job. It then answers from the cache when the file's identity is unchanged, or else
 * spawns the worker. deliver runs on the owner's thread: it drops results whose generation is out
 * of date, joins the worker, caches the stamp and emits finished. The worker polls the atomic
 * cancel_ between pieces. generation_ is changed by cancel and only read by start and deliver,
 * never by the worker.
 */
#include "platform/file_hasher.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <fstream>
#include <system_error>
#include <vector>

namespace pathvane {
namespace {

constexpr std::size_t kPiece = 1 << 20;

// The cache key is the absolute, normalised path, so two spellings of one file share an entry.
// When that path cannot be worked out, the path as given is used.
std::filesystem::path key_of(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::weakly_canonical(file, ec);
  return ec ? file : absolute;
}

}  // namespace

std::optional<std::string> file_sha256(const std::filesystem::path& file, std::string* error,
                                       const std::atomic<bool>* cancel) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  // When status itself fails, exists() is false, and the open below reports the problem instead.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A pipe would wait for a writer; a device would be read without end.
    if (error) *error = "the file \"" + file.string() + "\" is not a regular file";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "the file \"" + file.string() + "\" cannot be opened";
    return std::nullopt;
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> piece(kPiece);
  // The loop ends once a read comes up short, at end of file or on error. The last partial piece
  // is still hashed because gcount is checked first.
  while (in) {
    // Checked before every piece, so giving up waits for at most one megabyte of reading.
    if (cancel && cancel->load()) {
      if (error) *error = "given up";
      return std::nullopt;
    }
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const std::streamsize got = in.gcount();
    if (got > 0) hash.addData(QByteArrayView(piece.data(), static_cast<qsizetype>(got)));
  }
  // bad() tells a read error apart from a normal end of file, which sets only eof and fail.
  if (in.bad()) {
    if (error) *error = "the file \"" + file.string() + "\" cannot be read to its end";
    return std::nullopt;
  }
  return hash.result().toHex().toStdString();
}

FileHasher::~FileHasher() {
  // Joins any running worker, so no thread is left reading the file after the hasher is gone.
  cancel();
}

void FileHasher::cancel() {
  // The generation is bumped first, so a result the old worker already queued is ignored in
  // deliver. The worker is joined while cancel_ is set, so it stops at its next piece. cancel_ is
  // then cleared for the next job.
  ++generation_;
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
  busy_with_.clear();
}

// sha256 is left empty here. The worker fills it in once the hash is known.
std::optional<FileHasher::Stamp> FileHasher::stamp_of(const std::filesystem::path& file) {
  const std::optional<FileIdentity> identity = identity_of(file);
  if (!identity) return std::nullopt;
  Stamp stamp;
  stamp.identity = *identity;
  return stamp;
}

std::optional<std::string> FileHasher::known(const std::filesystem::path& file) const {
  const auto it = known_.find(key_of(file));
  if (it == known_.end()) return std::nullopt;
  const std::optional<Stamp> now = stamp_of(file);
  // A cached hash counts only when the file's identity now equals the recorded one. A missing
  // file, or any change of device, number, size or either time, gives nothing.
  if (!now || now->identity != it->second.identity) return std::nullopt;
  return it->second.sha256;
}

std::optional<std::string> FileHasher::known_as(const std::filesystem::path& file,
                                                const FileIdentity& identity) const {
  const auto it = known_.find(key_of(file));
  // Compares with the caller's identity rather than the file's present one, so the disk is not
  // consulted.
  if (it == known_.end() || it->second.identity != identity) return std::nullopt;
  return it->second.sha256;
}

std::optional<FileIdentity> FileHasher::known_identity(const std::filesystem::path& file) const {
  const auto it = known_.find(key_of(file));
  if (it == known_.end()) return std::nullopt;
  return it->second.identity;
}

void FileHasher::start(const std::filesystem::path& file) {
  cancel();
  // Captured after cancel() has bumped it, so this job's result matches generation_ until the next
  // start or cancel.
  const unsigned generation = generation_;
  if (const std::optional<std::string> sha = known(file)) {
    const std::string hex = *sha;
    // Even a cached answer is queued rather than emitted now, so finished always arrives after
    // start has returned.
    QMetaObject::invokeMethod(
        this, [this, generation, file, hex] { deliver(generation, file, hex, "", std::nullopt); },
        Qt::QueuedConnection);
    return;
  }
  busy_with_ = file;
  worker_ = std::thread([this, generation, file] {
    // The stamp is taken before reading, so a file changed meanwhile is read again later.
    std::optional<Stamp> stamp = stamp_of(file);
    std::string error;
    const std::optional<std::string> sha = file_sha256(file, &error, &cancel_);
    // A cancelled worker posts nothing, since cancel() is waiting to join it.
    if (cancel_) return;
    if (stamp && sha) stamp->sha256 = *sha;
    const std::string hex = sha.value_or("");
    QMetaObject::invokeMethod(
        this,
        [this, generation, file, hex, error, stamp] {
          // On failure the stamp is dropped, so the failure is not cached. On success the error
          // text is cleared.
          deliver(generation, file, hex, hex.empty() ? error : "", hex.empty() ? std::nullopt : stamp);
        },
        Qt::QueuedConnection);
  });
}

void FileHasher::deliver(unsigned generation, const std::filesystem::path& file,
                         const std::string& sha256, const std::string& error,
                         std::optional<Stamp> stamp) {
  if (generation != generation_) return;  // given up meanwhile
  // The worker's last step was posting this call, so the join returns once that thread has left
  // its lambda.
  if (worker_.joinable()) worker_.join();  // it has finished: its last act was to post this
  busy_with_.clear();
  // Caches the identity taken before reading, together with the hash. A file changed during the
  // read therefore fails the next identity check.
  if (stamp) known_[key_of(file)] = *stamp;
  emit finished(QString::fromStdString(file.string()), QString::fromStdString(sha256),
                QString::fromStdString(error));
}

}  // namespace pathvane

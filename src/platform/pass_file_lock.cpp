/*
 * Guards a pass file against a second writer through Qt's QLockFile at "<pass file>.lock".
 * PassFileLock holds at most one such lock and gives up the previous one when it takes another.
 * pass_file_holder probes the lock without keeping it and puts the holder's process into words.
 */
#include "platform/pass_file_lock.h"

#include <QString>

namespace pathvane {
namespace {

QString lock_name(const std::filesystem::path& pass_file) {
  return QString::fromStdString(lock_file_of(pass_file).string());
}

}  // namespace

std::filesystem::path lock_file_of(const std::filesystem::path& pass_file) {
  std::filesystem::path lock = pass_file;
  lock += ".lock";
  return lock;
}

PassFileLock::~PassFileLock() {
  release();
}

bool PassFileLock::take(const std::filesystem::path& pass_file) {
  // Taking the lock already held succeeds without touching it.
  if (lock_ && file_ == pass_file) return true;
  release();
  auto lock = std::make_unique<QLockFile>(lock_name(pass_file));
  lock->setStaleLockTime(0);  // stale only when its process is gone
  if (!lock->tryLock(0)) {
    // LockFailedError means another live process holds it. Any other failure leaves lock_ empty
    // and held() "", so the next take of the same file tries again.
    if (lock->error() == QLockFile::LockFailedError) return false;
    return true;  // no lock can be made here: nothing to guard
  }
  lock_ = std::move(lock);
  file_ = pass_file;
  return true;
}

void PassFileLock::release() {
  if (lock_) lock_->unlock();
  lock_.reset();
  file_.clear();
}

// If the probe gets the lock, nobody else holds it, and the lock is given straight back. A lock
// left by a process that is gone is taken over here like in take.
std::string pass_file_holder(const std::filesystem::path& pass_file) {
  QLockFile lock(lock_name(pass_file));
  lock.setStaleLockTime(0);
  if (lock.tryLock(0)) {
    lock.unlock();
    return "";
  }
  if (lock.error() != QLockFile::LockFailedError) return "";
  qint64 pid = 0;
  QString host, application;
  if (!lock.getLockInfo(&pid, &host, &application)) return "another program";
  std::string who = "the program with process id " + std::to_string(pid);
  if (!host.isEmpty()) who += " on host \"" + host.toStdString() + "\"";
  return who;
}

}  // namespace pathvane

/*
 * Runs read_pass_file on a worker thread and posts the result back as a queued call on the
 * reader's own thread. That call joins the worker, clears busy_ and then calls done, so start
 * refuses a second read until the first result has been delivered.
 */
#include "platform/pass_file_reader.h"

#include <QMetaObject>
#include <memory>

namespace pathvane {

PassFileReader::~PassFileReader() {
  // Joins a worker still running so that its thread never outlives the reader it captured.
  if (worker_.joinable()) worker_.join();
}

bool PassFileReader::start(const std::filesystem::path& file,
                           std::function<void(PassFileRead)> done) {
  if (busy_) return false;
  // A finished worker must be joined before worker_ is assigned again, since assigning over a
  // joinable std::thread ends the program.
  if (worker_.joinable()) worker_.join();
  busy_ = true;
  worker_ = std::thread([this, file, done = std::move(done)] {
    auto read = std::make_shared<PassFileRead>(read_pass_file(file));
    QMetaObject::invokeMethod(
        this,
        [this, read, done] {
          if (worker_.joinable()) worker_.join();  // its last act was to post this
          busy_ = false;
          done(std::move(*read));
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace pathvane

#pragma once
// Reads a pass file on a thread of its own, so that the screens never wait on the disk or
// on the reading of a large file. The result arrives through the event loop, on the
// thread that owns the reader.
#include <QObject>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/pass_file.h"

namespace pathvane {

class PassFileReader : public QObject {
 public:
  PassFileReader() = default;
  ~PassFileReader() override;
  PassFileReader(const PassFileReader&) = delete;
  PassFileReader& operator=(const PassFileReader&) = delete;

  // Starts reading the file; done is called with what was read, through the event loop.
  // Nothing else is read meanwhile: a call while busy is ignored and returns false.
  bool start(const std::filesystem::path& file, std::function<void(PassFileRead)> done);
  bool busy() const { return busy_; }

 private:
  std::thread worker_;
  bool busy_ = false;
};

}  // namespace pathvane

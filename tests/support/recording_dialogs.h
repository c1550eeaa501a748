#pragma once
// Test dialogs: every question the program asks is recorded, and answered from a queue
// of prepared answers (OK / the default when the queue is empty).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/operator_dialogs.h"

namespace pathvane::testing {

struct RecordedQuestion {
  enum class Kind { Message, Input, File } kind;
  MessageRequest message;
  InputRequest input;
  FileRequest file;
};

class RecordingDialogs final : public OperatorDialogs {
 public:
  DialogAnswer message(const MessageRequest& request) override;
  std::optional<std::string> input(const InputRequest& request) override;
  std::optional<std::string> choose_file(const FileRequest& request) override;

  std::vector<RecordedQuestion> questions;
  // Default: Ok (Yes for Yes/No, Abort for Abort/Retry/Ignore and Retry/Abort, so that a
  // question asked again and again cannot keep a test going).
  std::deque<DialogAnswer> message_answers;
  std::deque<std::optional<std::string>> input_answers;   // default: cancelled
  std::deque<std::optional<std::string>> file_answers;    // default: cancelled

  // Texts of the message boxes shown so far.
  std::vector<std::string> message_texts() const;
};

// Installs a RecordingDialogs for the lifetime of the object and removes it afterwards.
class ScopedRecordingDialogs {
 public:
  ScopedRecordingDialogs();
  ~ScopedRecordingDialogs();
  RecordingDialogs& operator*() { return *dialogs_; }
  RecordingDialogs* operator->() { return dialogs_; }

 private:
  RecordingDialogs* dialogs_;  // owned by the installed dialogs
};

}  // namespace pathvane::testing

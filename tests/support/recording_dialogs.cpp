/*
 * Each of the three question kinds is appended to questions before it is answered, and the answer
 * is taken from the front of that kind's queue. ScopedRecordingDialogs passes ownership to
 * install_dialogs and keeps only a raw pointer, which tests use until its destructor installs
 * nullptr.
 */
#include "support/recording_dialogs.h"

#include <memory>

namespace pathvane::testing {

DialogAnswer RecordingDialogs::message(const MessageRequest& request) {
  RecordedQuestion q{RecordedQuestion::Kind::Message, request, {}, {}};
  questions.push_back(q);
  // Prepared answers are used first in, first out, one per message, whatever buttons the message
  // shows.
  if (!message_answers.empty()) {
    const DialogAnswer answer = message_answers.front();
    message_answers.pop_front();
    return answer;
  }
  // With the queue empty, Yes/No gets Yes, both retry kinds get Abort, and every other button set
  // gets Ok.
  switch (request.buttons) {
    case DialogButtons::YesNo:
      return DialogAnswer::Yes;
    case DialogButtons::AbortRetryIgnore:
    case DialogButtons::RetryAbort:
      return DialogAnswer::Abort;
    default:
      return DialogAnswer::Ok;
  }
}

std::optional<std::string> RecordingDialogs::input(const InputRequest& request) {
  questions.push_back({RecordedQuestion::Kind::Input, {}, request, {}});
  // An empty queue means cancelled; a queued std::nullopt also cancels, so a test can cancel one
  // question and answer the next.
  if (input_answers.empty()) return std::nullopt;
  auto answer = input_answers.front();
  input_answers.pop_front();
  return answer;
}

std::optional<std::string> RecordingDialogs::choose_file(const FileRequest& request) {
  questions.push_back({RecordedQuestion::Kind::File, {}, {}, request});
  if (file_answers.empty()) return std::nullopt;
  auto answer = file_answers.front();
  file_answers.pop_front();
  return answer;
}

std::vector<std::string> RecordingDialogs::message_texts() const {
  std::vector<std::string> texts;
  for (const auto& q : questions) {
    if (q.kind == RecordedQuestion::Kind::Message) texts.push_back(q.message.text);
  }
  return texts;
}

ScopedRecordingDialogs::ScopedRecordingDialogs() {
  auto owned = std::make_unique<RecordingDialogs>();
  dialogs_ = owned.get();
  install_dialogs(std::move(owned));
}

ScopedRecordingDialogs::~ScopedRecordingDialogs() { install_dialogs(nullptr); }

}  // namespace pathvane::testing

#pragma once
// Every message box, yes/no question, input box and file dialog of the program is asked
// through this interface. The default implementation shows Qt dialogs; a test installs
// its own, which records each question and answers it.
#include <memory>
#include <optional>
#include <string>

namespace pathvane {

// The title of message boxes that name no title of their own.
inline constexpr const char* kApplicationTitle = "Video Slalom Pathvane";

enum class DialogIcon { None, Information, Exclamation, Question, Critical };
enum class DialogButtons { Ok, YesNo, OkCancel, AbortRetryIgnore, RetryAbort };
enum class DialogAnswer { Ok, Yes, No, Cancel, Abort, Retry, Ignore };

struct MessageRequest {
  std::string text;
  std::string title = kApplicationTitle;
  DialogIcon icon = DialogIcon::None;
  DialogButtons buttons = DialogButtons::Ok;
};

struct InputRequest {
  std::string prompt;
  std::string title = kApplicationTitle;
  std::string default_text;
};

enum class FileDialogMode { Open, Save };

struct FileRequest {
  FileDialogMode mode = FileDialogMode::Open;
  std::string title;
  // Filter list in the form "Name (*.ext)|*.ext|Other (*.x;*.y)|*.x;*.y|".
  std::string filter;
  int filter_index = 1;  // 1-based entry of the filter list shown first
  std::string folder;    // folder the dialog opens in; empty: the working folder
  std::string file_name; // name proposed in the dialog
};

// The filter entry of every kind of video file the program opens.
inline constexpr const char* kVideoFilesFilter =
    "Video files (*.avi;*.mp4;*.mov;*.mkv;*.m4v;*.mts;*.m2ts;*.mpg;*.mpeg;*.wmv;*.dv)|"
    "*.avi;*.mp4;*.mov;*.mkv;*.m4v;*.mts;*.m2ts;*.mpg;*.mpeg;*.wmv;*.dv|";

class OperatorDialogs {
 public:
  virtual ~OperatorDialogs() = default;
  virtual DialogAnswer message(const MessageRequest& request) = 0;
  // The typed text, or nothing when the operator cancelled.
  virtual std::optional<std::string> input(const InputRequest& request) = 0;
  // The chosen full file name, or nothing when the operator cancelled.
  virtual std::optional<std::string> choose_file(const FileRequest& request) = 0;
};

// The dialogs in use: the Qt dialogs unless a test has installed its own.
OperatorDialogs& dialogs();

// Installs dialogs (a test's recorder); nullptr restores the Qt dialogs.
void install_dialogs(std::unique_ptr<OperatorDialogs> replacement);

// Shorthands for the common cases.
DialogAnswer show_message(const std::string& text, DialogIcon icon = DialogIcon::None,
                          const std::string& title = kApplicationTitle);
DialogAnswer ask_yes_no(const std::string& text, const std::string& title,
                        DialogIcon icon = DialogIcon::None);
// Abort, Retry or Ignore; closing the box answers Abort.
DialogAnswer ask_abort_retry_ignore(const std::string& text, DialogIcon icon = DialogIcon::None,
                                    const std::string& title = kApplicationTitle);
// Retry or Abort; closing the box answers Abort.
DialogAnswer ask_retry_abort(const std::string& text, DialogIcon icon = DialogIcon::None,
                             const std::string& title = kApplicationTitle);

}  // namespace pathvane

/*
 * Implements the dialog interface with Qt widgets and keeps one process-wide instance, made on
 * first use, which a test can replace. Each request becomes a QMessageBox, QInputDialog or
 * QFileDialog, parented to the active window and run modally, and its answer is mapped back to the
 * interface's own types. The shorthand functions build a MessageRequest and narrow the answer to
 * the buttons they offered.
 */
#include "platform/operator_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include "platform/file_filters.h"

namespace pathvane {
namespace {

// May be null when no window of the program is active, in which case the dialog has no parent.
QWidget* dialog_parent() { return QApplication::activeWindow(); }

class QtDialogs final : public OperatorDialogs {
 public:
  DialogAnswer message(const MessageRequest& request) override {
    QMessageBox box(dialog_parent());
    box.setWindowTitle(QString::fromStdString(request.title));
    box.setText(QString::fromStdString(request.text));
    switch (request.icon) {
      case DialogIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case DialogIcon::Information: box.setIcon(QMessageBox::Information); break;
      case DialogIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case DialogIcon::Question: box.setIcon(QMessageBox::Question); break;
      case DialogIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    // Both abort-and-retry layouts make Retry the default and Abort the escape button. Enter
    // therefore retries, while Escape or closing the box gives Abort.
    switch (request.buttons) {
      case DialogButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
      case DialogButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      case DialogButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
      case DialogButtons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Abort);
        break;
      case DialogButtons::RetryAbort:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Abort);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Abort);
        break;
    }
    // exec gives the standard button that ended the box. Any value not listed, Ok included, maps
    // to Ok.
    switch (box.exec()) {
      case QMessageBox::Yes: return DialogAnswer::Yes;
      case QMessageBox::No: return DialogAnswer::No;
      case QMessageBox::Cancel: return DialogAnswer::Cancel;
      case QMessageBox::Abort: return DialogAnswer::Abort;
      case QMessageBox::Retry: return DialogAnswer::Retry;
      case QMessageBox::Ignore: return DialogAnswer::Ignore;
      default: return DialogAnswer::Ok;
    }
  }

  std::optional<std::string> input(const InputRequest& request) override {
    bool accepted = false;
    // accepted is false when the operator cancels, which is reported as nothing rather than as
    // empty text.
    const QString text = QInputDialog::getText(
        dialog_parent(), QString::fromStdString(request.title),
        QString::fromStdString(request.prompt), QLineEdit::Normal,
        QString::fromStdString(request.default_text), &accepted);
    if (!accepted) return std::nullopt;
    return text.toStdString();
  }

  std::optional<std::string> choose_file(const FileRequest& request) override {
    QFileDialog dialog(dialog_parent(), QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    const QStringList filters = qt_name_filters(request.filter);
    dialog.setNameFilters(filters);
    // filter_index is 1-based, so index 2 selects filters[1]. An index outside 1 to the number of
    // entries leaves the dialog's own choice.
    if (request.filter_index >= 1 && request.filter_index <= filters.size()) {
      dialog.selectNameFilter(filters[request.filter_index - 1]);
    }
    if (request.mode == FileDialogMode::Save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // AnyFile lets a save dialog accept a name that does not exist yet. The open branch instead
      // requires an existing file.
      dialog.setFileMode(QFileDialog::AnyFile);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.file_name.empty()) dialog.selectFile(QString::fromStdString(request.file_name));
    // A rejected dialog, or an accepted one that selected nothing, counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    // Only the first selected file is returned; ExistingFile and AnyFile modes let the operator
    // pick one.
    return dialog.selectedFiles().first().toStdString();
  }
};

// A function-local static, so the holder exists on first call whatever order other files' statics
// are set up in.
std::unique_ptr<OperatorDialogs>& installed() {
  static std::unique_ptr<OperatorDialogs> current;
  return current;
}

}  // namespace

OperatorDialogs& dialogs() {
  // Makes the Qt dialogs lazily. After install_dialogs(nullptr), the next call makes them again,
  // which is how nullptr restores them.
  if (!installed()) installed() = std::make_unique<QtDialogs>();
  return *installed();
}

void install_dialogs(std::unique_ptr<OperatorDialogs> replacement) {
  // The previous implementation is destroyed here, so a test must not keep a reference to it.
  installed() = std::move(replacement);
}

DialogAnswer show_message(const std::string& text, DialogIcon icon, const std::string& title) {
  // Built with aggregate order text, title, icon, buttons, which differs from this function's
  // parameter order.
  return dialogs().message({text, title, icon, DialogButtons::Ok});
}

DialogAnswer ask_yes_no(const std::string& text, const std::string& title, DialogIcon icon) {
  return dialogs().message({text, title, icon, DialogButtons::YesNo});
}

DialogAnswer ask_abort_retry_ignore(const std::string& text, DialogIcon icon,
                                    const std::string& title) {
  const DialogAnswer answer =
      dialogs().message({text, title, icon, DialogButtons::AbortRetryIgnore});
  // Any other answer is folded into Abort, including Ok from an installed implementation or Abort
  // from closing the box.
  if (answer == DialogAnswer::Retry || answer == DialogAnswer::Ignore) return answer;
  return DialogAnswer::Abort;
}

DialogAnswer ask_retry_abort(const std::string& text, DialogIcon icon, const std::string& title) {
  const DialogAnswer answer = dialogs().message({text, title, icon, DialogButtons::RetryAbort});
  // Anything but Retry counts as Abort, matching the escape button set for this layout.
  return answer == DialogAnswer::Retry ? DialogAnswer::Retry : DialogAnswer::Abort;
}

}  // namespace pathvane

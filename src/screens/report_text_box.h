#pragma once
// The multi-line box that shows the report. Its text property holds the report exactly
// as built, CR LF line ends included; the box shows it line by line, read-only, and the
// operator can select and copy it.
#include <QPlainTextEdit>

namespace pathvane {

class ReportTextBox : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
 public:
  explicit ReportTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  QString text() const { return text_; }
  void setText(const QString& text) {
    text_ = text;
    setPlainText(text);
  }

 private:
  QString text_;
};

}  // namespace pathvane

#pragma once
// The manual screen "Manual": the operating manual as read-only text beside the other
// screens. "Return" hides it; it keeps its place in the text until shown again.
#include <QWidget>

namespace pathvane {


class ManualScreen : public QWidget {
  Q_OBJECT
 public:
  ManualScreen();
  void return_from_manual();  // Return

  static const char* manual_text();
};

}  // namespace pathvane

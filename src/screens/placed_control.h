#pragma once
// A control made with its caption (or text), named for the tests and the manual, and put
// at its place in its parent, in the parent's pixels. The parent owns it.
#include <QRect>
#include <QString>
#include <QWidget>

namespace pathvane {

template <typename Control>
Control* placed(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* control = new Control(text, parent);
  control->setObjectName(name);
  control->setGeometry(place);
  return control;
}

}  // namespace pathvane

#pragma once
// Lets the operator drag a label, and the controls that go with it, about the screen with
// the mouse: pressed, moved, released. The label is moved in whole pixels by how far the
// pointer has gone from where it was pressed. Made as the label's child, it lives as long
// as the label does.
#include <QObject>
#include <vector>

class QWidget;

namespace pathvane {

class LabelDrag : public QObject {
 public:
  // followers move with the label.
  LabelDrag(QWidget* label, std::vector<QWidget*> followers = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* label_;
  std::vector<QWidget*> followers_;
  double start_x_ = 0, start_y_ = 0;  // where the pointer was pressed, twips
  bool dragging_ = false;
};

}  // namespace pathvane

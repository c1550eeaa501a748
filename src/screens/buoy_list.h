#pragma once
// The surveyed buoys found on the set-up frame, one row each ("guide 7: 0.12 px, 1.3 cm",
// "skier 2: out of the picture"), with a check box per found buoy for the operator to keep
// it or leave it out, and the lens line above them. The named controls are `lstBuoys` and
// `lblLens`.
#include <QFrame>
#include <string>
#include <vector>

#include "screens/camera_check.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace pathvane {

class BuoyList : public QFrame {
  Q_OBJECT
 public:
  explicit BuoyList(QWidget* parent);

  // The rows afresh, in the order given, and the lens line.
  void show_buoys(const std::vector<CheckedBuoy>& buoys, const std::string& lens_text);
  void clear_buoys(const std::string& lens_text);

 signals:
  // The operator ticked or unticked the row of buoy index (in the order shown).
  void kept_changed(int index, bool kept);

 private:
  QLabel* lblLens_ = nullptr;
  QListWidget* lstBuoys_ = nullptr;
  bool filling_ = false;
};

}  // namespace pathvane

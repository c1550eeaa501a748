#pragma once
// The boxes of the four gate buoys on the setup screen: each buoy's option, its screen
// position (twips) and survey position (metres), and the jump point. The survey and jump
// boxes write the calibration as they change; a screen position typed by the operator
// moves the buoy's mark. The boxes also say whether they make a set-up: every box a
// number, or which one is not.
#include <QObject>
#include <array>
#include <optional>
#include <string>

#include "core/calibration.h"
#include "core/setup_log.h"

class QLineEdit;
class QRadioButton;
class QWidget;

namespace pathvane {

class GatePointBoxes : public QObject {
  Q_OBJECT
 public:
  // Makes the option frame, the boxes and their labels on canvas (placed by the setup
  // screen's layout table), starting with "auto" and "input".
  GatePointBoxes(QWidget* canvas, Calibration& calibration);

  // The buoy whose option is chosen, or nothing.
  std::optional<GateBuoy> chosen() const;
  // Shows a mark's position in its buoy's screen boxes.
  void show_mark(GateBuoy buoy, double x, double y);
  // Shows the calibration's marks, survey values and jump point in every box.
  void show(const Calibration& shown);

  // No box still holds its starting text ("auto" or "input").
  bool all_set() const;
  // Every screen box holds a position, not "auto".
  bool all_marked() const;
  // Why the boxes cannot make a set-up (a box that is not a number), ending with outcome;
  // nothing when they can. starting_texts_allowed lets "auto" and "input" pass.
  std::optional<std::string> refusal(const std::string& outcome,
                                     bool starting_texts_allowed = false) const;
  // The marks take the positions the screen boxes show.
  void take_typed_positions();
  // The box texts, as the set-up log and the accuracy report write them (without the two
  // description lines).
  SetupBoxTexts texts() const;

 signals:
  // Any box changed: the set-up is no longer complete.
  void edited();
  // The operator typed a screen position: the buoy's mark is to move there.
  void mark_typed(pathvane::GateBuoy buoy, double x, double y);

 private:
  struct Row {
    QRadioButton* option = nullptr;
    QLineEdit* screen_x = nullptr;
    QLineEdit* screen_y = nullptr;
    QLineEdit* survey_x = nullptr;
    QLineEdit* survey_y = nullptr;
    GateBuoy id = GateBuoy::UpperLeft;
  };
  const Row& row(GateBuoy buoy) const;
  void typed(const Row& row);

  Calibration& calibration_;
  std::array<Row, 4> rows_{};  // upper left, upper right, lower left, lower right
  QLineEdit* jump_x_ = nullptr;
  QLineEdit* jump_y_ = nullptr;
};

}  // namespace pathvane

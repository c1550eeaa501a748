#pragma once
// The accuracy check of the setup screen: its button, its two option frames and the
// "Clear Accuracy Values" button, and the 7 x 7 lattice of rating labels laid over the
// picture between the gate buoys. The check rates each lattice point through the
// calibration, appends its report to "acc<mmdd>.txt" and shows the ratings: in standard
// mode the ratings of the one lattice line the operator picks, in advanced mode every
// point's rating, distance or step as chosen.
#include <QObject>
#include <array>
#include <optional>

#include "core/accuracy.h"
#include "core/calibration.h"
#include "core/setup_log.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace pathvane {

struct Folders;

class AccuracyPanel : public QObject {
  Q_OBJECT
 public:
  // Makes the rating labels on canvas, under every control made after them.
  AccuracyPanel(QWidget* canvas, const Calibration& calibration, const Folders& folders);
  // Makes the panel's buttons and frames on canvas (placed by the setup screen's layout
  // table), over the controls made before them.
  void make_controls(QWidget* canvas);

  // The Accuracy button and the display frame, the configuration frame when Advanced is
  // chosen; and hiding them all, ratings too.
  void show_controls();
  void hide_controls();
  // Hides the rating labels.
  void clear_indicators();

  // Runs the check over the quadrilateral of the gate marks the boxes show.
  void run_check(const SetupBoxTexts& boxes);
  // "Clear Accuracy Values".
  void clear_values();

 signals:
  // The Accuracy button was pressed.
  void check_requested();
  // The lattice lines to draw while the operator picks a line (standard mode), or none.
  void lattice_changed(const std::optional<pathvane::AccuracyLattice>& lattice);
  // A check has ended.
  void check_done();

 private:
  const Calibration& calibration_;
  const Folders& folders_;
  QPushButton* check_ = nullptr;  // btnAccuracyCheck
  QPushButton* clear_ = nullptr;  // btnClearAccuracy
  QGroupBox* display_ = nullptr;  // fmAccuracyDisplay
  QRadioButton* standard_ = nullptr;
  QRadioButton* advanced_ = nullptr;
  QGroupBox* config_ = nullptr;  // fmAccuracyConfig
  QRadioButton* distance_ = nullptr;
  QRadioButton* detail_ = nullptr;
  QRadioButton* level_ = nullptr;
  std::array<QLabel*, 51> indicators_{};   // AccuracyIndicator_0..50
  std::array<QLabel*, 11> line_labels_{};  // LineLabel_0..10
};

}  // namespace pathvane

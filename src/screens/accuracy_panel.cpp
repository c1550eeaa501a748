/*
 * Builds and runs the setup screen's accuracy check. The constructor makes the hidden rating and
 * line-number labels first, and make_controls, called later, makes the buttons and option frames
 * over them. run_check rates each lattice point through the calibration, appends a report, places
 * the ratings, and in standard mode asks the operator for one line before showing its ratings.
 * clear_values and hide_controls take the ratings away again.
 */
#include "screens/accuracy_panel.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/number_text.h"
#include "core/run_state.h"
#include "core/text_file.h"
#include "core/twips.h"
#include "platform/operator_dialogs.h"
#include "screens/setup_layout.h"

namespace pathvane {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kFrameGrey(240, 240, 240);

// A label at a lattice point or line end: far-off values have no place on the screen.
bool placeable(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e7 && std::fabs(y) < 1e7;
}

// Positions are in twips; each coordinate is rounded to its nearest pixel before the move.
void move_to_twips(QWidget* w, double x, double y) {
  w->move(twips::nearest_pixel(x), twips::nearest_pixel(y));
}

}  // namespace

AccuracyPanel::AccuracyPanel(QWidget* canvas, const Calibration& calibration,
                             const Folders& folders)
    : QObject(canvas), calibration_(calibration), folders_(folders) {
  // The rating labels lie under every other control, as labels drawn on the window
  // would: they are made first.
  for (std::size_t i = 0; i < indicators_.size(); ++i) {
    // Each label starts empty and hidden until a check gives it a rating.
    const std::string name = "AccuracyIndicator_" + std::to_string(i);
    indicators_[i] = make_named<QLabel>(canvas, name.c_str(), "");
    set_colours(indicators_[i], Qt::black, kWhite);
    indicators_[i]->hide();
  }
  for (std::size_t i = 0; i < line_labels_.size(); ++i) {
    const std::string name = "LineLabel_" + std::to_string(i);
    // Each line label shows its 1-based number (i + 1) and is sized to that text once, since the
    // text never changes.
    line_labels_[i] = make_named<QLabel>(canvas, name.c_str(), std::to_string(i + 1).c_str());
    set_colours(line_labels_[i], Qt::black, kWhite);
    line_labels_[i]->adjustSize();
    line_labels_[i]->hide();
  }
}

// The buttons and frames come after the screen's other controls, so that they lie over
// them as before; the screen makes them through this call at the end of its own.
void AccuracyPanel::make_controls(QWidget* canvas) {
  check_ = make_named<QPushButton>(canvas, "btnAccuracyCheck", "Accuracy");
  display_ = make_named<QGroupBox>(canvas, "fmAccuracyDisplay", "Accuracy ");
  set_colours(display_, Qt::black, kFrameGrey);
  // Each set of options shares its own group box, so Qt keeps the options within a frame
  // exclusive. Standard and Hom.Lvl start checked, so the configuration frame has no reason to
  // show.
  standard_ = make_named<QRadioButton>(display_, "optStandardAccuracy", "Standard");
  advanced_ = make_named<QRadioButton>(display_, "optAdvancedAccuracy", "Advanced");
  standard_->setChecked(true);
  config_ = make_named<QGroupBox>(canvas, "fmAccuracyConfig", "Display");
  set_colours(config_, Qt::black, kFrameGrey);
  distance_ = make_named<QRadioButton>(config_, "optDisplayDistance", "Distance");
  detail_ = make_named<QRadioButton>(config_, "optDetailMeasurement", "Detail ");
  level_ = make_named<QRadioButton>(config_, "optHomolgationLevel", "Hom.Lvl");
  level_->setChecked(true);
  clear_ = make_named<QPushButton>(canvas, "btnClearAccuracy", "Clear Accuracy Values");
  clear_->hide();

  connect(check_, &QPushButton::clicked, this, &AccuracyPanel::check_requested);
  connect(clear_, &QPushButton::clicked, this, &AccuracyPanel::clear_values);
  // Only the option that becomes checked acts, so each switch between Advanced and Standard
  // changes the frame's visibility once.
  connect(advanced_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) config_->show();
  });
  connect(standard_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) config_->hide();
  });
}

void AccuracyPanel::show_controls() {
  check_->show();
  display_->show();
  config_->setVisible(advanced_->isChecked());
}

void AccuracyPanel::hide_controls() {
  check_->hide();
  display_->hide();
  config_->hide();
  // The ratings go too, so no rating is left over the picture while the panel is away.
  clear_indicators();
}

void AccuracyPanel::clear_indicators() {
  for (QLabel* label : indicators_) label->hide();
}

void AccuracyPanel::clear_values() {
  clear_->hide();
  for (std::size_t i = 0; i <= 49; ++i) indicators_[i]->hide();
}

void AccuracyPanel::run_check(const SetupBoxTexts& boxes) {
  const bool standard = standard_->isChecked();
  // Checking Hom.Lvl unchecks the other options in its frame, so standard mode always ends up with
  // the Rating display.
  if (standard) level_->setChecked(true);
  AccuracyDisplay display = AccuracyDisplay::Detail;
  if (level_->isChecked()) display = AccuracyDisplay::Rating;
  if (distance_->isChecked()) display = AccuracyDisplay::Distance;

  // The one time stamp both heads the report and names the file it is appended to.
  const LocalTime time = now();
  std::vector<std::string> report = accuracy_report_header(
      time, calibration_.grid, calibration_.front_ratio, calibration_.back_ratio, boxes);

  const auto corner = [](const std::string& x, const std::string& y) {
    return ScreenCorner{number_value(x), number_value(y)};
  };
  const AccuracyLattice lattice =
      accuracy_lattice(corner(boxes.upper_left_x, boxes.upper_left_y),
                       corner(boxes.lower_left_x, boxes.lower_left_y),
                       corner(boxes.upper_right_x, boxes.upper_right_y),
                       corner(boxes.lower_right_x, boxes.lower_right_y));
  for (int i = 0; i <= kLatticeSteps; ++i) {
    for (int j = 0; j <= kLatticeSteps; ++j) {
      // Labels go row by row, seven to a row: point (i, j) uses label 7*i + j, so point (2, 3)
      // uses label 17.
      QLabel* label = indicators_[static_cast<std::size_t>(7 * i + j)];
      label->hide();
      const double x = lattice.x[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      const double y = lattice.y[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      const std::optional<LatticeMeasure> m = measure_lattice_point(
          calibration_.coefficients, x, y, calibration_.jump_x, calibration_.jump_y);
      // Every point gets a report line, measured or not.
      report.push_back(accuracy_report_line(x, y, m));
      // A point without image gets no label; it stays hidden.
      if (!m || !placeable(x, y)) {
        // The empty text marks the point as unrated, and the standard-mode display below skips
        // such labels.
        label->setText("");
        continue;
      }
      label->setText(QString::fromStdString(accuracy_label(display, m->d0, m->delta)));
      label->adjustSize();
      // The label sits 75 twips below its point. In standard mode it stays hidden here until its
      // line is picked.
      move_to_twips(label, x, y + 75);
      if (!standard) label->show();
    }
  }
  const FileResult written =
      append_lines(folders_.working_file(accuracy_file_name(time)), report);
  // A failed write is only reported; the check still goes on to show its ratings.
  if (!written.ok) {
    show_message("The accuracy report could not be written: " + written.error,
                 DialogIcon::Exclamation);
  }

  if (standard) {
    // The seven lines across the course, numbered at their near end, while the operator
    // picks the one the skier will land on.
    emit lattice_changed(lattice);
    for (int j = 0; j <= kLatticeSteps; ++j) {
      const auto col = static_cast<std::size_t>(j);
      // Numbers are placed from the last lattice row (index 6), 30 twips right of and 90 twips
      // above each column's point.
      const double lx = lattice.x[6][col] + 30, ly = lattice.y[6][col] - 90;
      if (!placeable(lx, ly)) continue;
      move_to_twips(line_labels_[col], lx, ly);
      line_labels_[col]->show();
    }
    // Asked until a line from 1 to 7 is given; Cancel shows no line's ratings.
    int line = 0;
    bool cancelled = false;
    // The question repeats until the answer's number equals 1 to 7 exactly, so an answer such as
    // 2.5 is asked again. Only Cancel ends the loop without a line.
    while (!cancelled && (line < 1 || line > 7)) {
      InputRequest ask;
      ask.prompt = "Pick the line number that best represents where the skier will land";
      ask.title = "Input the skier path line";
      const std::optional<std::string> answer = dialogs().input(ask);
      cancelled = !answer;
      const double chosen = number_value(answer.value_or(""));
      for (int l = 1; l <= 7; ++l) {
        if (chosen == l) line = l;
      }
    }
    emit lattice_changed(std::nullopt);
    for (std::size_t j = 0; j <= 6; ++j) line_labels_[j]->hide();
    for (int m = 0; m <= 6 && !cancelled; ++m) {
      QLabel* label = indicators_[static_cast<std::size_t>(7 * m + line - 1)];
      if (!label->text().isEmpty()) label->show();
    }
  }
  // The Clear button is shown and raised over its sibling controls in either mode.
  clear_->show();
  clear_->raise();
  emit check_done();
}

}  // namespace pathvane

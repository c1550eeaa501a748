#pragma once
// The results screen "Results": the pass report beside the path graph. Constructing it
// loads it: the report is built from the run state and the start screen's choices, and
// the graph is drawn once, 500 ms later. Return unloads it, so every opening shows a
// fresh report.
#include <QWidget>
#include <vector>

#include "core/path_graph.h"
#include "core/uncertainty.h"

class QLabel;
class QPushButton;
class QTimer;

namespace pathvane {

struct RunState;
class LineControl;
class ReportTextBox;

class ResultsScreen : public QWidget {
  Q_OBJECT
 public:
  // Builds the report from the pass details and the samples of state.
  explicit ResultsScreen(const RunState& state);

  // Handlers.
  void draw_buoy_numbers_and_path();  // once, shortly after the report is built
  void return_to_video();             // Return
  void request_pdf_export();
  void request_csv_export();

  // A line above the report about where the pass comes from (a pass file, opened read
  // only or not); empty hides it. A warning shows in red.
  void set_note(const QString& note, bool warning = false);
  // Beside the export buttons: where the last export was written.
  void show_exported(const QString& what, const QString& file);

  // The twip-to-pixel rule of the screen: whole pixels, rounded down.
  static int pixels(double twips);

 signals:
  // Return: the screen has hidden itself and is to be unloaded.
  void return_requested();
  // Export PDF and Export CSV: the program asks where and writes the file.
  void export_pdf_requested();
  void export_csv_requested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_report();

  const RunState& state_;
  QLabel* lblTitle_;
  ReportTextBox* txtResults_;
  QPushButton* cmdReturn_;
  QPushButton* cmdExportPdf_;
  QPushButton* cmdExportCsv_;
  QLabel* lblPassNote_;
  QLabel* lblExported_;
  QTimer* tmrDraw_;
  QLabel* lblScale_;
  std::vector<LineControl*> lines_;
  std::vector<QLabel*> buoy_labels_;  // Label3..Label8
  std::vector<TwipPoint> path_;       // pen start, then every sample; empty until drawn
  PassUncertainty uncertainty_;       // of the figures of the report
  std::vector<ErrorBar> error_bars_;  // each buoy's mean and its uncertainty; drawn with the path
  bool leaving_ = false;
};

}  // namespace pathvane

/*
 * Builds the results window. The constructor places every control at its designed twip position,
 * converted with pixels(). It then builds the report from the run state and starts a 500 ms
 * single-shot timer. The timer's handler sets the buoy numbers, works out the path and error bars,
 * and asks for a repaint. paintEvent draws the stored lines, bars and path with a whole-pixel
 * PathGraphPainter. Return, or closing the window, hides the screen and emits return_requested
 * once, guarded by leaving_.
 */
#include "screens/results_screen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "core/clock.h"
#include "core/line_keys.h"
#include "core/pass_record.h"
#include "core/run_state.h"
#include "screens/line_control.h"
#include "screens/path_graph_painter.h"
#include "screens/report_text_box.h"
#include "core/twips.h"

namespace pathvane {
namespace {

// Designed client area and control places, in twips.
constexpr int kWidth = 10200;
constexpr int kHeight = 6780;
constexpr int kMargin = 120;
constexpr int kTextTop = 480;
constexpr int kTextWidth = 6000;
constexpr int kTextHeight = 5520;
constexpr int kButtonTop = 6180;
constexpr int kButtonWidth = 1500;
constexpr int kButtonHeight = 450;

// Each of the four values is rounded down on its own, so a right or bottom edge can land one pixel
// short of the edge the twips would give.
QRect twip_rect(int x, int y, int width, int height) {
  return {ResultsScreen::pixels(x), ResultsScreen::pixels(y), ResultsScreen::pixels(width),
          ResultsScreen::pixels(height)};
}

const QColor kErrorBarColour(0, 0, 192);

}  // namespace

// The same rounding serves the controls and the graph mapping in paintEvent, so drawn lines meet
// the controls placed beside them.
int ResultsScreen::pixels(double twips) {
  return twips::pixel_floor(twips);
}

ResultsScreen::ResultsScreen(const RunState& state) : state_(state) {
  setObjectName("Results");
  setWindowTitle("Slalom Pass Deviation");
  resize(pixels(kWidth), pixels(kHeight));
  // The minimum size equals the designed size, so no control placed at a fixed pixel position is
  // ever cut off.
  setMinimumSize(pixels(kWidth), pixels(kHeight));
  setAutoFillBackground(true);

  lblTitle_ = new QLabel("Pass Results", this);
  lblTitle_->setObjectName("Label1");
  QFont title_font = lblTitle_->font();
  title_font.setBold(true);
  title_font.setPointSize(title_font.pointSize() + 2);
  lblTitle_->setFont(title_font);
  lblTitle_->setGeometry(twip_rect(kMargin, 60, kTextWidth, 360));

  txtResults_ = new ReportTextBox(this);
  txtResults_->setObjectName("txtResults");
  QFont report_font = txtResults_->font();
  report_font.setPixelSize(11);  // the longest warning line fits without scrolling sideways
  txtResults_->setFont(report_font);
  txtResults_->setGeometry(twip_rect(kMargin, kTextTop, kTextWidth, kTextHeight));

  cmdReturn_ = new QPushButton("Return", this);
  cmdReturn_->setObjectName("Command1");
  cmdReturn_->setGeometry(twip_rect(kMargin, kButtonTop, kButtonWidth, kButtonHeight));
  cmdExportPdf_ = new QPushButton("Export PDF", this);
  cmdExportPdf_->setObjectName("cmdExportPdf");
  // Each export button sits one button width and one margin right of the one before it.
  cmdExportPdf_->setGeometry(
      twip_rect(kMargin + kButtonWidth + kMargin, kButtonTop, kButtonWidth, kButtonHeight));
  cmdExportCsv_ = new QPushButton("Export CSV", this);
  cmdExportCsv_->setObjectName("cmdExportCsv");
  cmdExportCsv_->setGeometry(
      twip_rect(kMargin + 2 * (kButtonWidth + kMargin), kButtonTop, kButtonWidth, kButtonHeight));

  // Where an opened pass comes from, over the report's top; hidden for a pass measured now.
  lblPassNote_ = new QLabel(this);
  lblPassNote_->setObjectName("lblPassNote");
  lblPassNote_->setWordWrap(true);
  QFont note_font = lblPassNote_->font();
  note_font.setPixelSize(10);
  lblPassNote_->setFont(note_font);
  // The note starts 1800 twips right of the margin and spans to the right margin, filling the band
  // above the report's top.
  lblPassNote_->setGeometry(twip_rect(kMargin + 1800, 0, kWidth - kMargin * 2 - 1800, kTextTop));
  lblPassNote_->hide();

  // Where the last export went, right of the export buttons.
  lblExported_ = new QLabel(this);
  lblExported_->setObjectName("lblExported");
  lblExported_->setWordWrap(true);
  lblExported_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblExported_->setFont(note_font);
  // Starts right of the three buttons and their margins, and runs to the right margin.
  const int exported_left = kMargin + 3 * (kButtonWidth + kMargin);
  lblExported_->setGeometry(
      twip_rect(exported_left, kButtonTop, kWidth - exported_left - kMargin, kButtonHeight));
  lblExported_->hide();

  tmrDraw_ = new QTimer(this);
  tmrDraw_->setObjectName("Timer1");
  tmrDraw_->setInterval(500);
  // Single shot, so the graph is drawn once for each start made by build_report.
  tmrDraw_->setSingleShot(true);

  // Each graph line gets its own control; paintEvent reads the coordinates back from these
  // controls.
  for (const GraphLine& line : kGraphLines) {
    lines_.push_back(
        new LineControl(line.name, line.x1, line.y1, line.x2, line.y2, line.dotted, this));
  }

  lblScale_ = new QLabel(kScaleText, this);
  lblScale_->setObjectName("Label2");
  QFont scale_font = lblScale_->font();
  scale_font.setPixelSize(10);
  lblScale_->setFont(scale_font);
  lblScale_->move(pixels(kScaleX), pixels(kScaleY));
  lblScale_->adjustSize();

  buoy_labels_.resize(kBuoyLabels.size());
  for (const GraphLabel& place : kBuoyLabels) {
    auto* label = new QLabel(this);
    label->setObjectName(place.name);
    label->setGeometry(twip_rect(place.x, place.y, 360, 300));
    // Label3 .. Label8 in name order.
    const int index = QString(place.name).mid(5).toInt() - 3;
    buoy_labels_[static_cast<std::size_t>(index)] = label;
  }

  connect(cmdReturn_, &QPushButton::clicked, this, &ResultsScreen::return_to_video);
  connect(cmdExportPdf_, &QPushButton::clicked, this, &ResultsScreen::request_pdf_export);
  connect(cmdExportCsv_, &QPushButton::clicked, this, &ResultsScreen::request_csv_export);
  connect(tmrDraw_, &QTimer::timeout, this, &ResultsScreen::draw_buoy_numbers_and_path);

  // This runs last because it writes txtResults_ and starts tmrDraw_, so both must already exist.
  build_report();
}

void ResultsScreen::build_report() {
  // The line is placed in the steps of the arrow keys, the gate marks in whole pixels.
  uncertainty_ = pass_uncertainty(state_, LineKeys::kStepTwips);
  // The date of measurement is the day the measurement ended.
  const PassResults results = pass_results(state_, measurement_date(state_, now()));
  txtResults_->setText(QString::fromStdString(results.report));
  // The graph appears 500 ms after the report text.
  tmrDraw_->start();
}

void ResultsScreen::request_pdf_export() {
  emit export_pdf_requested();
}

void ResultsScreen::request_csv_export() {
  emit export_csv_requested();
}

void ResultsScreen::show_exported(const QString& what, const QString& file) {
  lblExported_->setText(what + " written to " + file);
  lblExported_->setToolTip(file);
  lblExported_->show();
}

void ResultsScreen::set_note(const QString& note, bool warning) {
  // A warning shows in dark red; any other note shows in dark grey.
  lblPassNote_->setStyleSheet(warning ? "color: #a00000;" : "color: #404040;");
  lblPassNote_->setText(note);
  lblPassNote_->setToolTip(note);
  // An empty note hides the label.
  lblPassNote_->setVisible(!note.isEmpty());
}

void ResultsScreen::draw_buoy_numbers_and_path() {
  // Stopping here means a direct call before the timeout keeps the timer from running the drawing
  // a second time.
  tmrDraw_->stop();
  const bool towards = state_.details.towards_camera;
  const std::array<std::string, 6> texts = buoy_label_texts(towards);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    buoy_labels_[i]->setText(QString::fromStdString(texts[i]));
  }
  path_ = path_points(state_.buoys, towards);
  // When all_frames is set, error_bars_ is left as it was, so no error bars are built.
  if (!state_.details.all_frames) error_bars_ = error_bars(state_.buoys, uncertainty_);
  // The repaint is what makes paintEvent draw the new path and bars.
  update();
}

void ResultsScreen::return_to_video() {
  // Set before anything else, so a later closeEvent sees the screen already leaving and does not
  // emit return_requested again.
  leaving_ = true;
  hide();
  // The program unloads the screen, destroying it once this handler has returned.
  emit return_requested();
}

void ResultsScreen::closeEvent(QCloseEvent* event) {
  // Closing the window is Return: the run goes on at the video screen.
  event->accept();
  // The close is always accepted; unless the screen is already leaving, it runs Return, which
  // hides the screen and emits the signal.
  if (!leaving_) return_to_video();
}

void ResultsScreen::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // Aliased drawing on whole-pixel points keeps each line and each sample to exact pixels.
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor foreground = palette().color(QPalette::WindowText);

  // The box, the buoy lines and the 10 cm lines; each buoy's mean with its uncertainty,
  // under the path; the path, kept for as long as the screen is loaded so a repaint
  // draws it again.
  PathGraphStyle style;
  style.whole_pixels = true;
  style.line = QPen(foreground, 0, Qt::SolidLine);
  style.dotted_line = QPen(foreground, 0, Qt::DotLine);
  style.error_bar = QPen(kErrorBarColour, 0);
  style.mean_size = 2;
  style.path = QPen(foreground, 0);
  // Samples are white points drawn on top of the path line.
  style.sample_pen = QPen(QColor(255, 255, 255), 0);
  PathGraphPainter graph(painter, style, [](double x, double y) {
    // Both coordinates are rounded down separately, in the same way the controls are placed.
    return QPointF(pixels(x), pixels(y));
  });
  // The line positions come from the line controls rather than straight from kGraphLines.
  for (const LineControl* line : lines_) {
    const TwipPoint from{static_cast<double>(line->x1()), static_cast<double>(line->y1())};
    const TwipPoint to{static_cast<double>(line->x2()), static_cast<double>(line->y2())};
    graph.draw_line(from, to, line->dotted());
  }
  // The bars go down first, so the path is drawn over them.
  graph.draw_error_bars(error_bars_);
  graph.draw_path(path_);
}

}  // namespace pathvane

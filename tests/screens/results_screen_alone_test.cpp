// The results screen built on its own, from a run state, without the program around it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/run_state.h"
#include "screens/results_screen.h"

namespace pathvane::testing {
namespace {

QImage drawn_graph(ResultsScreen& screen) {
  auto* timer = screen.findChild<QTimer*>("Timer1");
  EXPECT_NE(timer, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }, 3000));
  QApplication::processEvents();
  return screen.grab().toImage();
}

// The graph of the screen's own state: the buoy numbers for the direction, the path from
// the pen start through every sample, the sample points white on it.
TEST(ResultsScreenAlone, DrawsTheGraphOfItsState) {
  struct Case {
    bool towards;
    const char* top_left_label;  // Label8
    int stroke_row, stroke_x;    // the first stroke, from the pen start, crosses the row there
  };
  // From the top (520, 20) or the bottom (520, 409) of the reference line to (480, 122).
  for (const Case& c : {Case{true, "1", 50, 508}, Case{false, "6", 300, 505}}) {
    SCOPED_TRACE(c.towards ? "toward the camera" : "away from the camera");
    RunState state;
    state.details.towards_camera = c.towards;
    state.buoys.add(2, 0.2, 68);    // (7200, 1830): pixel (480, 122)
    state.buoys.add(3, -0.1, 109);  // (8100, 2752.5): pixel (540, 183)
    ResultsScreen screen(state);
    screen.show();
    const QImage graph = drawn_graph(screen);
    EXPECT_EQ(screen.findChild<QLabel*>("Label8")->text(), c.top_left_label);
    EXPECT_EQ(graph.pixel(480, 122), qRgb(255, 255, 255));
    EXPECT_EQ(graph.pixel(540, 183), qRgb(255, 255, 255));
    int stroke = 0;
    for (int x = c.stroke_x - 2; x <= c.stroke_x + 2; ++x) {
      stroke += graph.pixel(x, c.stroke_row) == qRgb(0, 0, 0);
    }
    EXPECT_GT(stroke, 0);
    // The step between the two samples crosses row 152 near x 510.
    int path_pixels = 0;
    for (int x = 505; x <= 515; ++x) path_pixels += graph.pixel(x, 152) == qRgb(0, 0, 0);
    EXPECT_GT(path_pixels, 0);
    EXPECT_FALSE(screen.findChild<QPlainTextEdit*>("txtResults")->toPlainText().isEmpty());
  }
}

// Its buttons only ask: Return hides the screen and asks to be unloaded, the exports ask
// the program to write.
TEST(ResultsScreenAlone, ButtonsAskWhatTheOperatorWants) {
  RunState state;
  ResultsScreen screen(state);
  screen.show();
  QSignalSpy pdf(&screen, &ResultsScreen::export_pdf_requested);
  QSignalSpy csv(&screen, &ResultsScreen::export_csv_requested);
  QSignalSpy back(&screen, &ResultsScreen::return_requested);
  screen.findChild<QPushButton*>("cmdExportPdf")->click();
  screen.findChild<QPushButton*>("cmdExportCsv")->click();
  screen.findChild<QPushButton*>("cmdExportCsv")->click();
  EXPECT_EQ(pdf.count(), 1);
  EXPECT_EQ(csv.count(), 2);
  EXPECT_EQ(back.count(), 0);
  EXPECT_TRUE(screen.isVisible());
  screen.findChild<QPushButton*>("Command1")->click();
  EXPECT_EQ(back.count(), 1);
  EXPECT_FALSE(screen.isVisible());
}

}  // namespace
}  // namespace pathvane::testing

#include "screens/results_screen.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

// Pixels of the graph's fixed lines (twips / 15).
constexpr int kBoxLeft = 480, kTenLeft = 500, kReference = 520, kTenRight = 540, kBoxRight = 560;
constexpr int kTop = 20, kBottom = 409;

class ResultsScreenTest : public ProgramTest {
 protected:
  void fill_start_screen(bool towards, const char* line_option) {
    control<QLineEdit>("Form1", "txtSkierName")->setText("Anna Lind");
    control<QLineEdit>("Form1", "txtTournament")->setText("Spring Record Cup");
    control<QLineEdit>("Form1", "txtLocation")->setText("Lake Orrin");
    control<QLineEdit>("Form1", "txtDate")->setText("March 7, 2026");
    control<QLineEdit>("Form1", "txtBoat")->setText("Tow 200");
    control<QLineEdit>("Form1", "txtDriver")->setText("Per Holm");
    control<QLineEdit>("Form1", "txtCapturedFiles")->setText("/passes/lind_pass3.avi");
    control<QRadioButton>("Form1", line_option)->setChecked(true);
    control<QRadioButton>("Form1", towards ? "optTowards" : "optAway")->setChecked(true);
  }

  // Opens the results screen the way Display Results does after a measurement.
  QWidget* open_results() {
    ResultsScreen& opened = program_->results_screen();
    opened.show();
    QWidget* results = screen("Results");
    EXPECT_EQ(results, &opened);
    return results;
  }

  QString report() const {
    return control<QPlainTextEdit>("Results", "txtResults")->property("text").toString();
  }

  // Waits for the graph timer and returns the screen as an image.
  QImage drawn_graph(QWidget* results) {
    auto* timer = results->findChild<QTimer*>("Timer1");
    EXPECT_NE(timer, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }, 3000));
    QApplication::processEvents();
    return results->grab().toImage();
  }

  static bool on_fixed_line(int x, int y) {
    const bool column =
        x == kBoxLeft || x == kTenLeft || x == kReference || x == kTenRight || x == kBoxRight;
    const bool row = y == kTop || y == kBottom || y == 60 || y == 122 || y == 184 || y == 245 ||
                     y == 307 || y == 368;
    return column || row;
  }

  // Pixels inside the graph area, away from the fixed lines, that differ from the
  // window's background.
  static int marks_inside_box(const QImage& image, QRgb background) {
    int marks = 0;
    for (int y = kTop + 1; y < kBottom; ++y) {
      for (int x = kBoxLeft - 30; x <= kBoxRight + 30; ++x) {
        if (!on_fixed_line(x, y) && image.pixel(x, y) != background) ++marks;
      }
    }
    return marks;
  }
};

TEST_F(ResultsScreenTest, ControlsAndTheBoxLines) {
  start();
  QWidget* results = open_results();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->isVisible());
  EXPECT_EQ(results->windowTitle(), "Slalom Pass Deviation");
  EXPECT_EQ(control<QLabel>("Results", "Label1")->text(), "Pass Results");
  EXPECT_EQ(control<QPushButton>("Results", "Command1")->text(), "Return");
  auto* text = control<QPlainTextEdit>("Results", "txtResults");
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  auto* timer = results->findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_EQ(timer->interval(), 500);

  const struct {
    const char* name;
    int x1, y1, x2, y2;
    bool dotted;
  } lines[] = {
      {"Line1", 7200, 300, 7200, 6135, false},   {"Line2", 7800, 300, 7800, 6135, false},
      {"Line3", 8400, 300, 8400, 6135, false},   {"Line12", 7500, 300, 7500, 6135, true},
      {"Line13", 8100, 300, 8100, 6135, true},   {"Line4", 7200, 300, 8400, 300, false},
      {"Line5", 7200, 6135, 8400, 6135, false},  {"Line6", 8400, 900, 6600, 900, false},
      {"Line7", 7200, 1830, 9000, 1830, false},  {"Line8", 8400, 2760, 6600, 2760, false},
      {"Line9", 7200, 3675, 9000, 3675, false},  {"Line10", 8400, 4605, 6600, 4605, false},
      {"Line11", 7200, 5520, 9000, 5520, false},
  };
  for (const auto& l : lines) {
    QObject* line = results->findChild<QObject*>(l.name);
    ASSERT_NE(line, nullptr) << l.name;
    EXPECT_EQ(line->property("x1").toInt(), l.x1) << l.name;
    EXPECT_EQ(line->property("y1").toInt(), l.y1) << l.name;
    EXPECT_EQ(line->property("x2").toInt(), l.x2) << l.name;
    EXPECT_EQ(line->property("y2").toInt(), l.y2) << l.name;
    EXPECT_EQ(line->property("dotted").toBool(), l.dotted) << l.name;
  }

  auto* scale = control<QLabel>("Results", "Label2");
  EXPECT_EQ(scale->text(), "20   10    0   10   20");
  EXPECT_EQ(scale->pos(), QPoint(7080 / 15, 6240 / 15));
  const struct {
    const char* name;
    int x, y;
  } labels[] = {{"Label8", 6240, 720},  {"Label6", 6240, 2640}, {"Label4", 6240, 4440},
                {"Label7", 9120, 1680}, {"Label5", 9120, 3480}, {"Label3", 9120, 5400}};
  for (const auto& l : labels) {
    EXPECT_EQ(control<QLabel>("Results", l.name)->pos(), QPoint(l.x / 15, l.y / 15)) << l.name;
  }
}

TEST_F(ResultsScreenTest, WholeReportAfterAMeasurement) {
  Program& program = start();
  fill_start_screen(false, "Option9");
  // Going away from the camera: positions count down from the far end of the course.
  // Buoy 1 is out of tolerance towards its buoy and takes the sum over its limit.
  RunState& state = program.state();
  const struct {
    int buoy;
    double deviation, position;
  } samples[] = {
      {1, -0.19, 236}, {1, -0.23, 234}, {1, -0.22, 232}, {2, -0.02, 195}, {2, -0.03, 193},
      {3, -0.06, 154}, {3, -0.07, 152}, {4, 0.012, 113}, {4, 0.01, 111},  {5, 0.03, 72},
      {5, 0.0305, 70}, {6, 0.15, 31},   {6, 0.14, 29},
  };
  for (const auto& s : samples) ASSERT_TRUE(state.buoys.add(s.buoy, s.deviation, s.position));
  // Every sample read at the centre of an affine set-up (one twip is 1 mm across the
  // course): half a step 7.5 mm, the gate marks 5.2 mm, rounding 5.5 mm; buoy 1's three
  // samples add a standard error of 12.0 mm. So 0.02 m at every buoy but buoy 1, 0.04 m
  // there, where 0.213 is then too close to the 20 cm limit.
  state.calibration.points = {CalibrationPoint{},
                              {3500, 1000, 2.5, 0},
                              {3500, 3590, 2.5, -259},
                              {1000, 1000, 0, 0},
                              {1000, 3590, 0, -259}};
  const SolveResult solved = solve_calibration(state.calibration.points);
  ASSERT_TRUE(solved.solved);
  state.calibration.coefficients = solved.coefficients;
  state.calibration.complete = true;
  for (const auto& s : samples) {
    Sample sample;
    sample.buoy = s.buoy;
    sample.line_x = 2250;
    sample.guide_y = 2295;
    sample.deviation = s.deviation;
    state.samples.push_back(sample);
  }
  state.pass_measured = 1;

  ASSERT_NE(open_results(), nullptr);
  const QString expected =
      "Slalom Pass Results\r\n"
      "Skier Name: Anna Lind\r\n"
      "Tournament: Spring Record Cup\r\n"
      "Location: Lake Orrin\r\n"
      "Date: March 7, 2026\r\n"
      "Driver: Per Holm\r\n"
      "Date of Measurement: 03-07-2026\r\n"
      "Line Length:  9.75m\r\n"
      "Boat is going away from camera\r\n"
      "File used: \r\n"
      "/passes/lind_pass3.avi\r\n"
      "\r\n"
      "Record Check Measurement\r\n"
      "+ is towards buoy, - is away\r\n"
      "\r\n"
      "Buoy 1 Deviation: 0.213\r\n"
      "Buoy 1 Cumulative Deviation: 0.213\r\n"
      "WARNING! BUOY DEVIATION EXCEEDS MAXIMUM OF 20 cm\r\n"
      "WARNING! CUMULATIVE DEVIATION EXCEEDS MAXIMUM OF 20 cm\r\n"
      "\r\n"
      "Buoy 2 Deviation: -0.025\r\n"
      "Buoy 2 Cumulative Deviation: 0.188\r\n"
      "\r\n"
      "Buoy 3 Deviation: 0.065\r\n"
      "Buoy 3 Cumulative Deviation: 0.253\r\n"
      "\r\n"
      "Buoy 4 Deviation: 0.011\r\n"
      "Buoy 4 Cumulative Deviation: 0.264\r\n"
      "\r\n"
      "Buoy 5 Deviation: -0.03\r\n"
      "Buoy 5 Cumulative Deviation: 0.234\r\n"
      "\r\n"
      "Buoy 6 Deviation: 0.145\r\n"
      "Buoy 6 Cumulative Deviation: 0.379\r\n"
      "\r\n"
      "Buoy 1 Uncertainty: +/- 0.04 m\r\n"
      "Buoy 2 Uncertainty: +/- 0.02 m\r\n"
      "Buoy 3 Uncertainty: +/- 0.02 m\r\n"
      "Buoy 4 Uncertainty: +/- 0.02 m\r\n"
      "Buoy 5 Uncertainty: +/- 0.02 m\r\n"
      "Buoy 6 Uncertainty: +/- 0.02 m\r\n"
      "VERDICT: TOO CLOSE TO CALL AT THIS CAMERA'S RESOLUTION - see buoys 1\r\n";
  EXPECT_EQ(report(), expected);
  // The box shows the same lines.
  QString shown = expected;
  shown.replace("\r\n", "\n");
  EXPECT_EQ(control<QPlainTextEdit>("Results", "txtResults")->toPlainText(), shown);

  // The graph draws each buoy's mean with its error bar: buoy 4's mean 0.011 m at 112 m
  // (x 7767, y 2820 twips) with 0.02 m either side has its left end tick at x 7707 twips,
  // pixel 513, clear of the path.
  const QImage graph = drawn_graph(screen("Results"));
  int bar_pixels = 0;
  for (int y = 2820 / 15 - 3; y <= 2820 / 15 + 3; ++y) {
    if (graph.pixelColor(7707 / 15, y) == QColor(0, 0, 192)) ++bar_pixels;
  }
  EXPECT_GE(bar_pixels, 5);
}

TEST_F(ResultsScreenTest, GraphPlotsSamplesAtTheirTwipPositions) {
  Program& program = start();
  fill_start_screen(true, "Option6");
  RunState& state = program.state();
  state.buoys.add(1, 0.0, 20);     // (7800, 750)
  state.buoys.add(2, 0.2, 68);     // (7200, 1830): left edge at the second buoy line
  state.buoys.add(3, -0.1, 109);   // (8100, 2752.5): right dotted line
  state.buoys.add(6, -0.15, 259);  // (8250, 6127.5): just above the bottom line
  state.pass_measured = 1;
  QWidget* results = open_results();
  ASSERT_NE(results, nullptr);
  const QRgb background = results->palette().color(QPalette::Window).rgb();
  const QRgb white = qRgb(255, 255, 255);
  const QRgb black = qRgb(0, 0, 0);

  // Before the timer only the box is drawn.
  const QImage before = results->grab().toImage();
  EXPECT_EQ(before.pixel(kBoxLeft, 122), black);
  EXPECT_EQ(marks_inside_box(before, background), 0);
  EXPECT_EQ(control<QLabel>("Results", "Label8")->text(), "");

  const QImage graph = drawn_graph(results);
  EXPECT_EQ(graph.pixel(520, 50), white);
  EXPECT_EQ(graph.pixel(480, 122), white);
  EXPECT_EQ(graph.pixel(540, 183), white);
  EXPECT_EQ(graph.pixel(550, 408), white);
  EXPECT_EQ(graph.pixel(550, 409), black);  // the bottom line below it
  // The path between the second and third samples crosses row 152 near x 510.
  int path_pixels = 0;
  for (int x = 505; x <= 515; ++x) path_pixels += graph.pixel(x, 152) == black;
  EXPECT_GT(path_pixels, 0);
  // The first stroke leaves the pen start at the top of the reference line.
  EXPECT_EQ(graph.pixel(520, 21), black);
  EXPECT_GT(marks_inside_box(graph, background), 0);
  // Buoy 1 is at the top left when the boat comes toward the camera.
  EXPECT_EQ(control<QLabel>("Results", "Label8")->text(), "1");
  EXPECT_EQ(control<QLabel>("Results", "Label3")->text(), "6");

  // The path survives a repaint.
  results->hide();
  results->show();
  results->repaint();
  const QImage again = results->grab().toImage();
  EXPECT_EQ(again.pixel(480, 122), white);
  const QRect graph_area(420, 0, 240, 440);
  EXPECT_EQ(again.copy(graph_area), graph.copy(graph_area));
}

TEST_F(ResultsScreenTest, DottedAndSolidLinesAsPixels) {
  start();
  QWidget* results = open_results();
  ASSERT_NE(results, nullptr);
  const QImage image = drawn_graph(results);
  const QRgb black = qRgb(0, 0, 0);
  int solid = 0, dotted = 0;
  for (int y = kTop + 1; y < kBottom; ++y) {
    solid += image.pixel(kBoxLeft, y) == black;
    dotted += image.pixel(kTenLeft, y) == black;
  }
  EXPECT_EQ(solid, kBottom - kTop - 1);
  EXPECT_GT(dotted, 0);
  EXPECT_LT(dotted, (kBottom - kTop - 1) * 3 / 4);
  // The buoy lines reach out to their side: Line6 to x 440, Line7 to x 600.
  EXPECT_EQ(image.pixel(445, 60), black);
  EXPECT_NE(image.pixel(595, 60), black);
  EXPECT_EQ(image.pixel(595, 122), black);
  EXPECT_NE(image.pixel(445, 122), black);
}

TEST_F(ResultsScreenTest, NoSamplesLeavesOnlyTheBoxAndLabels) {
  start();
  fill_start_screen(false, "Option6");
  QWidget* results = open_results();
  ASSERT_NE(results, nullptr);
  const QRgb background = results->palette().color(QPalette::Window).rgb();
  const QImage image = drawn_graph(results);
  EXPECT_EQ(marks_inside_box(image, background), 0);
  // Going away: buoy 1 at the bottom right.
  EXPECT_EQ(control<QLabel>("Results", "Label3")->text(), "1");
  EXPECT_EQ(control<QLabel>("Results", "Label8")->text(), "6");
}

TEST_F(ResultsScreenTest, GoingAwayThePathStartsAtTheBottom) {
  Program& program = start();
  fill_start_screen(false, "Option6");
  program.state().buoys.add(1, 0.0, 200);  // straight up the reference line to y 4800
  QWidget* results = open_results();
  ASSERT_NE(results, nullptr);
  const QImage image = drawn_graph(results);
  EXPECT_EQ(image.pixel(kReference, 320), qRgb(255, 255, 255));
  // The stroke runs on the reference line itself; beside it nothing is drawn.
  const QRgb background = results->palette().color(QPalette::Window).rgb();
  EXPECT_EQ(marks_inside_box(image, background), 0);
}

TEST_F(ResultsScreenTest, ReturnUnloadsAndTheNextOpeningBuildsAFreshReport) {
  Program& program = start();
  fill_start_screen(true, "Option6");
  program.state().buoys.add(1, 0.05, 27);
  program.state().pass_measured = 1;
  QPointer<QWidget> first = open_results();
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(report().contains("Buoy 1 Deviation: 0.05\r\n"));

  QTest::mouseClick(control<QPushButton>("Results", "Command1"), Qt::LeftButton);
  EXPECT_FALSE(program.has_results_screen());
  EXPECT_FALSE(first.isNull() ? false : first->isVisible());
  QWidget* video = screen("fSelect");
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->isVisible());
  QApplication::processEvents();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(screen("Results"), nullptr);

  // The run changes; the next opening shows it.
  program.state().buoys.add(1, 0.15, 28);
  control<QLineEdit>("Form1", "txtSkierName")->setText("Berit Lind");
  control<QRadioButton>("Form1", "optAway")->setChecked(true);
  QWidget* second = open_results();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(report().contains("Skier Name: Berit Lind\r\n"));
  EXPECT_TRUE(report().contains("Buoy 1 Deviation: -0.1\r\n"));
  EXPECT_TRUE(second->findChild<QTimer*>("Timer1")->isActive());
}

TEST_F(ResultsScreenTest, ReturnTwiceWithoutAnEventLoopInBetween) {
  Program& program = start();
  QPointer<QWidget> first = open_results();
  QTest::mouseClick(control<QPushButton>("Results", "Command1"), Qt::LeftButton);
  QPointer<QWidget> second = open_results();
  ASSERT_FALSE(second.isNull());
  EXPECT_NE(first.data(), second.data());
  QTest::mouseClick(control<QPushButton>("Results", "Command1"), Qt::LeftButton);
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(program.has_results_screen());
  QApplication::processEvents();
  EXPECT_TRUE(second.isNull());
}

TEST_F(ResultsScreenTest, ClosingTheWindowReturnsToTheVideoScreen) {
  Program& program = start();
  QPointer<QWidget> results = open_results();
  ASSERT_FALSE(results.isNull());
  results->close();
  EXPECT_FALSE(program.has_results_screen());
  ASSERT_NE(screen("fSelect"), nullptr);
  EXPECT_TRUE(screen("fSelect")->isVisible());
  QApplication::processEvents();
  EXPECT_TRUE(results.isNull());
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

// Export PDF and Export CSV say, beside their buttons, where they wrote the file; a
// cancelled or failed export says nothing of the kind.
TEST_F(ResultsScreenTest, ExportsSayWhereTheyWrote) {
  start();
  fill_start_screen(true, "Option6");
  QWidget* results = open_results();
  auto* written = results->findChild<QLabel*>("lblExported");
  ASSERT_NE(written, nullptr);
  EXPECT_FALSE(written->isVisible());
  control<QPushButton>("Results", "cmdExportCsv")->click();  // cancelled
  EXPECT_FALSE(written->isVisible());

  const std::string csv = (folder_ / "lind.csv").string();
  dialogs_->file_answers.push_back(csv);
  control<QPushButton>("Results", "cmdExportCsv")->click();
  EXPECT_TRUE(written->isVisible());
  EXPECT_EQ(written->text().toStdString(), "CSV written to " + csv);

  const std::string pdf = (folder_ / "lind.pdf").string();
  dialogs_->file_answers.push_back(pdf);
  control<QPushButton>("Results", "cmdExportPdf")->click();
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(written->text().toStdString(), "PDF written to " + pdf);

  // A folder that is not there: the export fails with its message, and the line does not
  // claim a file that was not written.
  const std::string nowhere = (folder_ / "missing" / "lind.csv").string();
  dialogs_->file_answers.push_back(nowhere);
  control<QPushButton>("Results", "cmdExportCsv")->click();
  EXPECT_EQ(written->text().toStdString(), "PDF written to " + pdf);
  ASSERT_FALSE(dialogs_->message_texts().empty());
}

}  // namespace
}  // namespace pathvane::testing

// A whole pass as an official runs it, from the start screen to the verdict, on rendered
// passes whose true boat path is known: the video is stepped to the frames the truth
// names, the set-up is loaded or marked, a scripted operator moves the measurement line
// with the arrow keys onto the boat in every planned frame, and the report is checked
// against the truth, as is every file the pass writes.
//
// With PATHVANE_SCREENSHOTS set to a folder, the sample pass also photographs the whole
// screen at each of the five screens into that folder (scripts/screenshots runs it so
// under Xvfb).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "screens/drawing_canvas.h"
#include "screens/magnifier.h"
#include "core/course_geometry.h"
#include "core/line_keys.h"
#include "core/projective.h"
#include "core/setup_file.h"
#include "core/uncertainty.h"
#include "core/verdict.h"
#include "media/video_decoder.h"
#include "app/measuring_cycle.h"
#include "screens/measure_line.h"
#include "screens/measure_screen.h"
#include "platform/player_widget.h"
#include "render_pass/output.h"
#include "render_pass/pass.h"
#include "screens/report_text_box.h"
#include "support/arrow_key_operator.h"
#include "support/pass_truth.h"
#include "support/program_fixture.h"
#include "screens/video_screen.h"

namespace pathvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kHalfPixelTwips = 7.5;
constexpr const char* kCompletionMessage = "Measurement Complete - See Results on Results Screen";

// How the official sets up the picture: by loading a setup data file, or by marking the
// four gate buoys where they truly are and typing the standard survey values.
struct Road {
  fs::path video;
  const char* line_option;  // the start screen's line-length option
  const char* line_caption;
  bool towards = true;
  std::optional<fs::path> setup_file;      // load this file ...
  std::array<CalibrationPoint, 5> gate{};  // ... or mark these (points 1..4, true twips)
  std::optional<fs::path> save_setup_as;   // and save the set-up under this name
  // The operator's hand: whole-pixel arrow steps, or then Shift-arrow eighths of a pixel.
  bool fine_steps = false;
  // Marks the gate buoys by clicking in the magnifier at their true fractional points.
  bool mark_in_loupe = false;
  // The messages the setup screen gives on the way (a camera far behind the near gate
  // sees the course from low: the back-ratio check warns).
  std::vector<std::string> setup_messages;
  // The camera's lens bends the picture: the set-up waits for the check of its buoys to
  // take the lens into the calibration.
  bool lens = false;
};

constexpr const char* kTowerBackRatio = "Warning - back ratio is 1% where 16% minimum is required";

// The gate buoys in the order an official marks them (upper left, upper right, lower
// left, lower right: points 3, 1, 4, 2), with the option and the survey boxes of each.
struct GateMarking {
  const char* option;
  int point;
  const char* survey_x;
  const char* survey_y;
};
constexpr GateMarking kGateMarkings[4] = {{"upper_left_button", 3, "ul_survey_x", "ul_survey_y"},
                                          {"upper_right_button", 1, "ur_survey_x", "ur_survey_y"},
                                          {"lower_left_button", 4, "ll_survey_x", "ll_survey_y"},
                                          {"lower_right_button", 2, "lr_survey_x", "lr_survey_y"}};

// Twips per capture pixel, and the eighth of a pixel the fine steps move.
constexpr double kPixelTwips = 15.0;
constexpr double kEighthPixelTwips = kPixelTwips / 8;

// Text split at CR LF; false in ok when some line ends otherwise.
struct Lines {
  std::vector<std::string> lines;
  bool crlf = true;
};
Lines crlf_lines(const std::string& bytes) {
  Lines out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string::npos || lf == at || bytes[lf - 1] != '\r') {
      out.crlf = false;
      if (lf == std::string::npos) {
        out.lines.push_back(bytes.substr(at));
        break;
      }
    }
    const std::size_t end = (lf > at && bytes[lf - 1] == '\r') ? lf - 1 : lf;
    out.lines.push_back(bytes.substr(at, end - at));
    at = lf + 1;
  }
  return out;
}

// Values laid out in 14-column print zones, each value with its sign blank and a
// trailing blank, as the capture log writes them (whole numbers only here).
std::string zones(std::initializer_list<int> values) {
  std::string line;
  for (int v : values) {
    if (!line.empty()) line.append((14 - line.size() % 14) % 14, ' ');
    line += (v < 0 ? "-" : " ") + std::to_string(std::abs(v)) + " ";
  }
  return line;
}

// A coordinate box's text: sign blank or "-", shortest digits, no 0 before the point.
std::string box_text(double v) {
  std::ostringstream s;
  s.precision(15);
  s << std::fabs(v);
  std::string digits = s.str();
  if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);
  return (v < 0 ? "-" : " ") + digits;
}

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A number field of a setup file: sign blank or "-", the shortest form, a trailing blank
// (whole numbers and the survey values used here need no more).
std::string field(double v) {
  std::ostringstream s;
  s.precision(15);
  s << std::fabs(v);
  return (v < 0 ? "-" : " ") + s.str() + " ";
}

class WholePassTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* icon : {"face02.ico", "msgbox03.ico"}) {
      fs::copy_file(fs::path(PATHVANE_BINARY_DIR) / icon, folder_ / icon);
    }
    if (const char* dir = std::getenv("PATHVANE_SCREENSHOTS")) shots_ = dir;
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    ProgramTest::TearDown();
  }

  template <typename T = QWidget>
  T* c(const char* screen_name, const char* name) const {
    return control<T>(screen_name, name);
  }
  void click(const char* screen_name, const char* name) {
    QAbstractButton* button = c<QAbstractButton>(screen_name, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void trigger(const char* screen_name, const char* action) {
    QAction* a = screen(screen_name)->findChild<QAction*>(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
  void type(const char* screen_name, const char* name, const std::string& text) {
    c<QLineEdit>(screen_name, name)->setText(QString::fromStdString(text));
  }
  std::vector<std::string> messages_since(std::size_t first) {
    std::vector<std::string> texts = dialogs_->message_texts();
    return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(first, texts.size())),
            texts.end()};
  }

  // For the README's pictures a file is named as it lies beside the program, not by the
  // folders of the machine the pictures were taken on.
  std::string shown_name(const fs::path& file) const {
    if (shots_.empty()) return file.string();
    std::error_code ec;
    const fs::path relative = fs::relative(file, fs::current_path(), ec);
    if (ec || relative.empty() || *relative.begin() == "..") return file.string();
    return relative.string();
  }

  // Photographs the whole screen when screenshots are asked for.
  void snap(const char* name) {
    if (shots_.empty()) return;
    QTest::qWait(600);
    QScreen* desktop = QGuiApplication::primaryScreen();
    ASSERT_NE(desktop, nullptr);
    QDir().mkpath(QString::fromStdString(shots_.string()));
    const QString file = QString::fromStdString((shots_ / (shot_prefix_ + name)).string()) + ".png";
    EXPECT_TRUE(desktop->grabWindow(0).save(file)) << file.toStdString();
  }

  // Brings the player onto the frame the way an official does: types a frame a little
  // before it, Stop, then steps forward one frame at a time.
  void go_to_frame(int frame) {
    QLineEdit* selected = c<QLineEdit>("fSelect", "Text1");
    const int before = std::max(1, frame - 3);
    selected->setText(QString::number(before));
    click("fSelect", "cmdControl_1");  // Stop: rest on the Selected Frame
    for (int f = before; f < frame; ++f) click("fSelect", "btnForward");
    ASSERT_EQ(selected->text(), QString::number(frame));
    ASSERT_EQ(program_->video_screen().player().position(), frame);
  }

  // The lateral distance (metres) that half a pixel of the captured picture spans on the
  // boat's reference line at course y: the most a line moving by whole pixels can miss.
  double half_pixel_metres(double course_y) const { return span_metres(course_y, kHalfPixelTwips); }
  // The lateral distance (metres) that `twips` either side of the reference line span at
  // course y, the larger side.
  double span_metres(double course_y, double twips) const {
    Coefficients co;
    for (int i = 1; i <= 8; ++i) co[i] = program_->state().calibration.coefficients[i];
    const auto at = course_to_screen(co, 1.25, course_y);
    EXPECT_TRUE(at.has_value());
    if (!at) return 0;
    const auto right = screen_to_course(co, at->x + twips, at->y);
    const auto left = screen_to_course(co, at->x - twips, at->y);
    EXPECT_TRUE(right && left);
    if (!right || !left) return 0;
    return std::max(std::fabs(right->x - 1.25), std::fabs(left->x - 1.25));
  }

  // The road of one pass, start screen to report. Returns the report's text.
  std::string run_the_pass(const Road& road) {
    to_the_setup_screen(road);
    if (::testing::Test::HasFatalFailure()) return {};
    return from_the_setup_screen(road);
  }

  // Start screen, video screen (setup, start and end frames), Proceed to Setup.
  void to_the_setup_screen(const Road& road) {
    truth_ = read_pass_truth(road.video);
    const int start_frame = truth_.buoys[0].start_frame;
    const int end_frame = truth_.buoys[0].end_frame;
    // The setup frame: the boat beyond the far gate, clear of all four gate buoys.
    int setup_frame = 1;
    for (const FrameTruth& f : truth_.frames) {
      if (f.frame >= 1 && f.course_y > truth_.frame(setup_frame).course_y) setup_frame = f.frame;
    }

    // 1. Start screen.
    start();
    type("Form1", "txtSkierName", "Ada Lindqvist");
    type("Form1", "txtTournament", "Autumn Open");
    type("Form1", "txtLocation", "Lake Vane");
    type("Form1", "txtDate", "03-07-2026");
    type("Form1", "txtBoat", "Tow 1");
    type("Form1", "txtDriver", "B. Karsten");
    c<QRadioButton>("Form1", road.line_option)->setChecked(true);
    c<QRadioButton>("Form1", road.towards ? "optTowards" : "optAway")->setChecked(true);
    c<QRadioButton>("Form1", "optRecordPath")->setChecked(true);
    type("Form1", "txtCapturedFiles", shown_name(road.video));
    snap("1-start");
    click("Form1", "Command1");  // Next Screen
    EXPECT_TRUE(dialogs_->questions.empty()) << dialogs_->message_texts().at(0);
    EXPECT_TRUE(screen("fSelect")->isVisible());

    // 2. Video screen: the setup, start and end frames.
    go_to_frame(setup_frame);
    click("fSelect", "btnSelectSetup");
    go_to_frame(start_frame);
    click("fSelect", "btnSelectStart");
    go_to_frame(end_frame);
    click("fSelect", "btnSelectLast");
    EXPECT_TRUE(dialogs_->questions.empty()) << dialogs_->message_texts().at(0);
    EXPECT_EQ(c<QLineEdit>("fSelect", "txtSetupFrame")->text(), QString::number(setup_frame));
    EXPECT_EQ(c<QLineEdit>("fSelect", "txtStartFrame")->text(), QString::number(start_frame));
    EXPECT_EQ(c<QLineEdit>("fSelect", "txtLastFrame")->text(), QString::number(end_frame));
    EXPECT_EQ(program_->state().pass_frame_count, end_frame - start_frame + 1);
    snap("2-video");

    // 3. Proceed to Setup: the setup frame goes to the setup screen.
    click("fSelect", "btnGoToSetup");
    EXPECT_TRUE(dialogs_->questions.empty()) << dialogs_->message_texts().at(0);
    ASSERT_TRUE(screen("Grid_Setup")->isVisible());
    QApplication::processEvents();
  }

  // Setup screen to the report.
  std::string from_the_setup_screen(const Road& road) {
    // 4. Setup screen: load the file or mark the buoys; Complete; Exit.
    const std::size_t asked = dialogs_->questions.size();
    auto* precision = c<QLabel>("Grid_Setup", "lblCameraPrecision");
    EXPECT_NE(precision, nullptr);
    if (road.setup_file) {
      dialogs_->file_answers.push_back(shown_name(*road.setup_file));
      trigger("Grid_Setup", "gridLoad");
      // Loading completes the set-up: the camera's precision is told at once.
      if (precision) precision_on_load_ = precision->text().toStdString();
    } else if (road.mark_in_loupe) {
      mark_gate_buoys_in_loupe(road.gate);
    } else {
      mark_gate_buoys(road.gate);
    }
    click("Grid_Setup", "Load");  // Complete
    EXPECT_TRUE(program_->state().calibration.complete);
    if (road.lens) {
      EXPECT_TRUE(QTest::qWaitFor(
          [this] { return program_->state().calibration.lens_corrected(); }, 600000))
          << "the lens was not taken into the calibration";
    }
    if (precision) {
      EXPECT_TRUE(precision->isVisible());
      precision_ = precision->text().toStdString();
    }
    if (road.save_setup_as) {
      dialogs_->file_answers.push_back(road.save_setup_as->string());
      dialogs_->input_answers.push_back(std::string("Away pass, second camera"));
      trigger("Grid_Setup", "gridSave");
    }
    EXPECT_EQ(messages_since(0), road.setup_messages);
    EXPECT_EQ(dialogs_->questions.size(), asked + (road.setup_file ? 1u : 0u) +
                                              (road.save_setup_as ? 2u : 0u) +
                                              road.setup_messages.size());
    click("Grid_Setup", "btnShowAllBuoys");  // Show Course: the official's look at the set-up
    snap("3-setup");
    if (!shots_.empty()) {
      // The magnifier over the upper left gate buoy.
      c<QCheckBox>("Grid_Setup", "chkMagnifier")->setChecked(true);
      const CalibrationPoint& mark = program_->state().calibration.point(GateBuoy::UpperLeft);
      QWidget* canvas = c<QWidget>("Grid_Setup", "picture_area");
      const QPointF at(mark.screen_x / 15, mark.screen_y / 15);
      QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(canvas, &move);
      snap("3-setup-magnifier");
      c<QCheckBox>("Grid_Setup", "chkMagnifier")->setChecked(false);
    }
    trigger("Grid_Setup", "gridExit");
    EXPECT_FALSE(screen("Grid_Setup")->isVisible());
    EXPECT_TRUE(screen("fSelect")->isVisible());

    // 5. Proceed to Measure, the operator working each frame.
    MeasureScreen& measure = program_->measure_screen();
    ArrowKeyOperator hand(measure);
    hand_ = &hand;
    fine_steps_ = road.fine_steps;
    const auto connection = QObject::connect(&measure, &MeasureScreen::sample_ready, &measure, [&] {
      QTimer::singleShot(0, &measure, [this] { operate(); });
    });
    const std::size_t before_measuring = dialogs_->message_texts().size();
    click("fSelect", "btnGoToMeasure");
    wait_for_measurement();
    QObject::disconnect(connection);
    hand_ = nullptr;
    EXPECT_EQ(messages_since(before_measuring), std::vector<std::string>{kCompletionMessage});
    EXPECT_TRUE(program_->state().pass_measured);

    // 6. Display Results.
    click("fSelect", "Command1");
    EXPECT_TRUE(screen("Results")->isVisible());
    QTest::qWait(700);  // the graph is drawn half a second after the screen opens
    snap("5-results");
    auto* report = c<ReportTextBox>("Results", "txtResults");
    return report ? report->text().toStdString() : std::string();
  }

  // Marks each gate buoy by hand on the pixel nearest its true centre, snapping off.
  void mark_gate_buoys(const std::array<CalibrationPoint, 5>& gate) {
    auto* canvas = c<DrawingCanvas>("Grid_Setup", "picture_area");
    ASSERT_NE(canvas, nullptr);
    c<QCheckBox>("Grid_Setup", "chkSnap")->setChecked(false);
    for (const GateMarking& b : kGateMarkings) {
      const CalibrationPoint& p = gate[static_cast<std::size_t>(b.point)];
      // The pixel whose twips lie nearest the buoy's true centre.
      const QPoint pixel(static_cast<int>(std::lround(p.screen_x / 15)),
                         static_cast<int>(std::lround(p.screen_y / 15)));
      c<QRadioButton>("Grid_Setup", b.option)->setChecked(true);
      QTest::mouseClick(canvas, Qt::LeftButton, {}, pixel);
      marked_[static_cast<std::size_t>(b.point)] = {pixel.x() * 15.0, pixel.y() * 15.0, p.survey_x,
                                                    p.survey_y};
      type("Grid_Setup", b.survey_x, trim(field(p.survey_x)));
      type("Grid_Setup", b.survey_y, trim(field(p.survey_y)));
    }
  }

  // One planned frame: the line onto the pylon's foot, then Record Deviation.
  void operate() {
    const int frame = c<QLineEdit>("Measure", "txtFrame")->text().toInt();
    const FrameTruth& truth = truth_.frame(frame);
    measured_frames_.push_back(frame);
    if (auto* shift = c<QLabel>("Measure", "lblCameraShift")) {
      shift_texts_[frame] = shift->text().toStdString();
    }
    const double x = fine_steps_ ? hand_->move_line_finely_to(truth.twips_x)
                                 : hand_->move_line_to(truth.twips_x);
    EXPECT_LE(std::fabs(x - truth.twips_x),
              (fine_steps_ ? kEighthPixelTwips : kPixelTwips) / 2 + 1e-9)
        << "frame " << frame;
    line_error_twips_.push_back(x - truth.twips_x);
    if (!shots_.empty() && !measure_shot_taken_ && frame >= truth_.buoys[2].first_frame) {
      measure_shot_taken_ = true;
      snap("4-measure");
      c<QCheckBox>("Measure", "chkMagnifier")->setChecked(true);
      snap("4-measure-magnifier");
      c<QCheckBox>("Measure", "chkMagnifier")->setChecked(false);
    }
    click("Measure", "Command1");  // Record Deviation
  }

  // What the report says, read line by line: the heading lines, each buoy's block (its
  // deviation, cumulative deviation and warnings, in the order of the truth's buoys), then
  // one uncertainty line per buoy and the verdict.
  struct BuoyFigures {
    double deviation = 0, cumulative = 0;
    std::vector<std::string> warnings;
    double uncertainty = -1;  // metres, as printed
  };
  struct ReportFigures {
    std::array<BuoyFigures, 6> buoys;  // buoy b at index b - 1
    std::string verdict;
  };
  ReportFigures read_report(const std::string& report, const Road& road) {
    ReportFigures figures;
    const Lines lines = crlf_lines(report);
    EXPECT_TRUE(lines.crlf);
    EXPECT_GT(lines.lines.size(), 14u);
    if (lines.lines.size() <= 14u) return figures;
    EXPECT_EQ(lines.lines[0], "Slalom Pass Results");
    EXPECT_EQ(lines.lines[1], "Skier Name: Ada Lindqvist");
    EXPECT_EQ(lines.lines[7], std::string("Line Length: ") + road.line_caption + "m");
    EXPECT_EQ(lines.lines[8],
              road.towards ? "Boat is coming toward the camera" : "Boat is going away from camera");
    std::size_t at = 0;
    while (at < lines.lines.size() && lines.lines[at].rfind("Buoy 1 Deviation: ", 0) != 0) ++at;
    EXPECT_LT(at, lines.lines.size()) << report;
    for (int b = 1; b <= 6; ++b) {
      BuoyFigures& f = figures.buoys[static_cast<std::size_t>(b - 1)];
      const std::string name = "Buoy " + std::to_string(b);
      if (at + 2 >= lines.lines.size()) {
        ADD_FAILURE() << "the report ends before " << name << "\n" << report;
        return figures;
      }
      const std::string dev_line = lines.lines[at++];
      const std::string cum_line = lines.lines[at++];
      EXPECT_EQ(dev_line.rfind(name + " Deviation: ", 0), 0u) << dev_line;
      EXPECT_EQ(cum_line.rfind(name + " Cumulative Deviation: ", 0), 0u) << cum_line;
      f.deviation = std::stod(dev_line.substr(name.size() + 12));
      f.cumulative = std::stod(cum_line.substr(name.size() + 23));
      while (at < lines.lines.size() && !lines.lines[at].empty())
        f.warnings.push_back(lines.lines[at++]);
      ++at;  // the blank line after each buoy
    }
    // The precision of the figures and the verdict, after the buoy blocks.
    const std::regex uncertainty_form(R"(Buoy ([1-6]) Uncertainty: \+/- ([0-9]+\.[0-9][0-9]) m)");
    for (int b = 1; b <= 6; ++b) {
      std::smatch m;
      const std::string line = at < lines.lines.size() ? lines.lines[at++] : std::string();
      EXPECT_TRUE(std::regex_match(line, m, uncertainty_form)) << line;
      if (m.empty()) continue;
      EXPECT_EQ(std::stoi(m[1]), b) << line;
      figures.buoys[static_cast<std::size_t>(b - 1)].uncertainty = std::stod(m[2]);
    }
    EXPECT_EQ(at + 1, lines.lines.size()) << report;
    if (at < lines.lines.size()) figures.verdict = lines.lines[at];
    return figures;
  }

  // Per-buoy deviations and verdict lines of the report, checked against the truth: each
  // figure within half a capture pixel's span and 1 cm of it, and within the uncertainty
  // the report gives it.
  ReportFigures check_report(const std::string& report, const Road& road) {
    const ReportFigures figures = read_report(report, road);
    // Whole-pixel steps can miss by half a pixel, eighths by an eighth (the line lands
    // within a sixteenth; the set-up adds its own share).
    const double step_twips = road.fine_steps ? kEighthPixelTwips : kHalfPixelTwips;
    const char* step_name = road.fine_steps ? "an eighth of a pixel" : "half a pixel";
    double allowed_cumulative = 0;
    for (const BuoyTruth& b : truth_.buoys) {
      const std::string name = "Buoy " + std::to_string(b.buoy);
      const BuoyFigures& f = figures.buoys[static_cast<std::size_t>(b.buoy - 1)];
      const double limit = span_metres(b.buoy_y, step_twips) + 0.01;
      allowed_cumulative += limit;
      std::printf(
          "%s: measured %+.3f m, true %+.3f m, difference %.4f m, allowed %.4f m "
          "(%s %.4f m + 0.01 m), uncertainty %.2f m\n",
          name.c_str(), f.deviation, b.deviation_m, std::fabs(f.deviation - b.deviation_m), limit,
          step_name, limit - 0.01, f.uncertainty);
      EXPECT_LE(std::fabs(f.deviation - b.deviation_m), limit) << name;
      EXPECT_LE(std::fabs(f.deviation - b.deviation_m), f.uncertainty + 1e-9) << name;
      EXPECT_LE(std::fabs(f.cumulative - b.cumulative_m), allowed_cumulative + 1e-9) << name;
      std::vector<std::string> expected;
      if (b.buoy_warning) expected.push_back("WARNING! BUOY DEVIATION EXCEEDS MAXIMUM OF 20 cm");
      static const int limits_cm[6] = {20, 28, 35, 40, 45, 49};
      if (b.cumulative_warning) {
        expected.push_back("WARNING! CUMULATIVE DEVIATION EXCEEDS MAXIMUM OF " +
                           std::to_string(limits_cm[b.buoy - 1]) + " cm");
      }
      EXPECT_EQ(f.warnings, expected) << name;
    }
    std::printf("%s\n", figures.verdict.c_str());
    return figures;
  }

  // The verdict the truth itself gives: out of tolerance where it breaks a limit.
  std::string true_verdict() const {
    for (const BuoyTruth& b : truth_.buoys) {
      if (b.buoy_warning || b.cumulative_warning) return "VERDICT: PATH OUT OF TOLERANCE";
    }
    return "VERDICT: PATH WITHIN TOLERANCE";
  }

  // Every frame the plan gives for each buoy was shown, in order, and nothing else.
  void check_frames_measured() {
    std::vector<int> planned;
    for (const BuoyTruth& b : truth_.buoys) {
      for (int f = b.first_frame; f <= b.last_frame; ++f) planned.push_back(f);
    }
    EXPECT_EQ(measured_frames_, planned);
  }

  void check_run_log() {
    EXPECT_EQ(file_bytes(working_file("RecordLog.txt")),
              " \r\n" + std::string(37, '*') +
                  "\r\n \r\nVideo Slalom Pathvane - Starting Session\r\n03-07-2026  09:05:00\r\n"
                  " \r\nSkier Name, Start Frame, Filename\r\n");
  }

  void check_steps_listing() {
    const Lines steps = crlf_lines(file_bytes(working_file("steps.txt")));
    EXPECT_TRUE(steps.crlf);
    ASSERT_EQ(steps.lines.size(), measured_frames_.size());
    const double start = truth_.buoys[0].start_frame;
    const double end = truth_.buoys[0].end_frame;
    for (std::size_t k = 0; k < steps.lines.size(); ++k) {
      const std::string& line = steps.lines[k];
      ASSERT_GE(line.size(), 30u) << line;
      EXPECT_EQ(
          line.substr(0, 14),
          (" " + std::to_string(k + 1) + " ").append(14 - 2 - std::to_string(k + 1).size(), ' '))
          << line;
      EXPECT_EQ(trim(line.substr(14, 14)), std::to_string(measured_frames_[k])) << line;
      // The distance the plan gives the frame: its share of the course.
      const std::string distance = line.substr(28);
      EXPECT_TRUE(distance.front() == ' ' && distance.back() == ' ') << line;
      const double expected = (measured_frames_[k] - start) / (end - start) * 259.0;
      EXPECT_NEAR(std::stod(distance), expected, 259.0 / (end - start)) << line;
    }
  }

  void check_capture_log(int captures) {
    const Lines log = crlf_lines(file_bytes(working_file("qxvidcapclipdebug.txt")));
    EXPECT_TRUE(log.crlf);
    ASSERT_EQ(log.lines.size(), 15u * static_cast<std::size_t>(captures));
    PlayerWidget& player = program_->video_screen().player();
    const QSize desktop = screen("fSelect")->screen()->geometry().size();
    const int w = static_cast<int>(player.Width());
    const int h = static_cast<int>(player.Height()) - 30;
    const int frame_width = player.current_image().width();
    const int frame_height = player.current_image().height();
    const std::vector<std::string> block{
        "ezAVI x,y,w,h",
        zones({120, 0, w, h + 30}),
        " ",
        "Screen Size w, h",
        zones({desktop.width(), desktop.height()}),
        " ",
        "Calculated Clip Patameters x,y,w,h",
        zones({120, 20, w, h}),
        " ",
        "Clip Size w,h",  // the decoded frame the crop is cut from
        zones({frame_width, frame_height}),
        " ",
        "Clip Size after stretch stretch-x,stretch-y,w,h",
        zones({800, 600, frame_width, frame_height}),
        " "};
    for (int n = 0; n < captures; ++n) {
      for (std::size_t i = 0; i < block.size(); ++i) {
        ASSERT_EQ(log.lines[15 * static_cast<std::size_t>(n) + i], block[i])
            << "capture " << n + 1 << ", line " << i + 1;
      }
    }
  }

  void check_deviation_listing() {
    const Lines listing = crlf_lines(file_bytes(working_file("deviation.txt")));
    EXPECT_TRUE(listing.crlf);
    ASSERT_EQ(listing.lines.size(), measured_frames_.size());
    const std::regex form(
        R"(Buoy ([1-6]) Sample ([0-9]+) Deviation (-?[0-9]*\.?[0-9]+) Boat pos: ([0-9]*\.?[0-9]+))");
    std::size_t k = 0;
    for (const BuoyTruth& b : truth_.buoys) {
      const double limit = half_pixel_metres(b.buoy_y) + 0.01;
      for (int f = b.first_frame, sample = 1; f <= b.last_frame; ++f, ++sample, ++k) {
        ASSERT_LT(k, listing.lines.size());
        std::smatch m;
        const std::string& line = listing.lines[k];
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        EXPECT_EQ(std::stoi(m[1]), b.buoy) << line;
        EXPECT_EQ(std::stoi(m[2]), sample) << line;
        // The sample is the boat's own offset in that frame, read to the centimetre.
        EXPECT_LE(std::fabs(std::stod(m[3]) - truth_.frame(f).offset_m), limit + 0.005) << line;
        // The boat's position along the course where it was read: its distance from
        // the far gate (course y 0), within the metre the plan's frame spacing allows.
        EXPECT_NEAR(std::stod(m[4]), -truth_.frame(f).course_y, 1.0) << line;
      }
    }
  }

  // One entry of the set-up log: its 19 lines as the boxes held them.
  static std::vector<std::string> setup_log_entry(
      const char* unit, const std::array<std::array<std::string, 4>, 5>& p, const std::string& d1,
      const std::string& d2, const std::string& jx, const std::string& jy) {
    auto corner = [&](const char* name, int k) {
      const auto& q = p[static_cast<std::size_t>(k)];
      return std::vector<std::string>{
          std::string(name) + " X,Y " + unit + ": " + q[0] + "  " + q[1],
          std::string(name) + " X,Y Survey: " + q[2] + "  " + q[3], " "};
    };
    std::vector<std::string> lines{"03-07-2026 09:05:00 New Set-up now in place", d1, d2,
                                   "Grid Number:  1 ", " "};
    for (auto [name, k] : {std::pair<const char*, int>{"Upper Left", 3},
                           {"Lower Left", 4},
                           {"Upper Right", 1},
                           {"Lower Right", 2}}) {
      for (std::string& l : corner(name, k)) lines.push_back(std::move(l));
    }
    lines.push_back("Jump X,Y Survey: " + jx + "  " + jy);
    lines.push_back(" ");
    return lines;
  }

  // The set-up log holds exactly the given entries, in order.
  void check_setup_log(const std::vector<std::vector<std::string>>& entries) {
    const Lines log = crlf_lines(file_bytes(working_file("results_file.txt")));
    EXPECT_TRUE(log.crlf);
    std::vector<std::string> expected;
    for (const auto& e : entries) expected.insert(expected.end(), e.begin(), e.end());
    EXPECT_EQ(log.lines, expected);
  }

  // Box texts of the four points as a setup file gives them (index 1..4).
  static std::array<std::array<std::string, 4>, 5> point_texts(
      const std::array<CalibrationPoint, 5>& p) {
    std::array<std::array<std::string, 4>, 5> t;
    for (std::size_t k = 1; k <= 4; ++k) {
      t[k] = {box_text(p[k].screen_x), box_text(p[k].screen_y), box_text(p[k].survey_x),
              box_text(p[k].survey_y)};
    }
    return t;
  }

  // Marks each gate buoy as an official placing it by eye in the magnifier: the pointer
  // over the buoy, then a click in the 8x loupe on the loupe pixel nearest its true centre.
  void mark_gate_buoys_in_loupe(const std::array<CalibrationPoint, 5>& gate) {
    auto* canvas = c<DrawingCanvas>("Grid_Setup", "picture_area");
    auto* loupe = c<Magnifier>("Grid_Setup", "Magnifier");
    ASSERT_TRUE(canvas && loupe);
    c<QCheckBox>("Grid_Setup", "chkMagnifier")->setChecked(true);
    c<QCheckBox>("Grid_Setup", "chkMagnify8")->setChecked(true);
    ASSERT_TRUE(loupe->isVisible());
    for (const GateMarking& b : kGateMarkings) {
      const CalibrationPoint& p = gate[static_cast<std::size_t>(b.point)];
      const QPointF over(p.screen_x / kPixelTwips, p.screen_y / kPixelTwips);
      QMouseEvent move(QEvent::MouseMove, over, canvas->mapToGlobal(over), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(canvas, &move);
      const QPointF in_loupe = loupe->to_loupe(p.screen_x, p.screen_y);
      const QPoint click(static_cast<int>(std::floor(in_loupe.x())),
                         static_cast<int>(std::floor(in_loupe.y())));
      ASSERT_TRUE(loupe->rect().contains(click)) << b.option;
      c<QRadioButton>("Grid_Setup", b.option)->setChecked(true);
      QTest::mouseClick(loupe, Qt::LeftButton, {}, click);
      const CalibrationPoint& placed =
          program_->state().calibration.points[static_cast<std::size_t>(b.point)];
      marked_[static_cast<std::size_t>(b.point)] = placed;
      // A loupe pixel is an eighth of a capture pixel: the mark lands within half of it.
      EXPECT_LE(std::fabs(placed.screen_x - p.screen_x), kEighthPixelTwips / 2 + 1e-9) << b.option;
      EXPECT_LE(std::fabs(placed.screen_y - p.screen_y), kEighthPixelTwips / 2 + 1e-9) << b.option;
      type("Grid_Setup", b.survey_x, trim(field(p.survey_x)));
      type("Grid_Setup", b.survey_y, trim(field(p.survey_y)));
    }
    c<QCheckBox>("Grid_Setup", "chkMagnifier")->setChecked(false);
  }

  fs::path shots_;
  std::string shot_prefix_;  // before each screenshot's name
  PassTruth truth_;
  bool fine_steps_ = false;
  ArrowKeyOperator* hand_ = nullptr;
  std::vector<int> measured_frames_;
  std::vector<double> line_error_twips_;
  bool measure_shot_taken_ = false;
  std::string precision_on_load_;  // the setup screen's precision after loading a file
  std::string precision_;          // and after Complete
  std::array<CalibrationPoint, 5> marked_{};
  std::map<int, std::string> shift_texts_;  // lblCameraShift on each frame measured

  // A pass filmed from a swaying tower, rendered, and run from the start screen to the
  // setup screen on line 11.25 coming toward the camera: road holds the gate buoys where
  // the camera shows them on the set-up frame, to be marked in the magnifier.
  void swaying_tower_to_the_setup_screen(const pathvane::render::PassOptions& options,
                                         Road& road);
};

// The sample pass beside the program: coming toward the camera on line 11.25, set up by
// loading its standard setup file.
TEST_F(WholePassTest, SamplePassTowardTheCameraLoadingTheStandardSetupFile) {
  const fs::path samples = fs::path(PATHVANE_BINARY_DIR) / "samples";
  Road road;
  road.video = samples / "SamplePass.avi";
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.setup_file = samples / "SlalomOK.ipt";
  const auto started = std::chrono::steady_clock::now();
  const std::string report = run_the_pass(road);
  std::printf("the road of one pass took %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();

  // A camera fine enough for a record: a definite verdict, the truth's own, with every
  // buoy's figure known to 2 cm.
  const std::string precision =
      "Camera precision: one capture pixel spans 1.0 cm across the course at buoy 1 and 0.5 cm "
      "at buoy 6";
  EXPECT_EQ(precision_on_load_, precision);
  EXPECT_EQ(precision_, precision);
  EXPECT_EQ(figures.verdict, "VERDICT: PATH OUT OF TOLERANCE");
  EXPECT_EQ(figures.verdict, true_verdict());
  for (const BuoyFigures& f : figures.buoys) EXPECT_DOUBLE_EQ(f.uncertainty, 0.02);
  // The parts behind each figure (the README quotes them).
  const PassUncertainty u = pass_uncertainty(program_->state(), LineKeys::kStepTwips);
  for (std::size_t i = 0; i < u.buoys.size(); ++i) {
    const BuoyUncertainty& b = u.buoys[i];
    std::printf("Buoy %zu uncertainty: line %.1f mm, gate marks %.1f mm, rounding %.1f mm, "
                "spread %.1f mm, total %.1f mm; cumulative %.1f mm\n",
                i + 1, b.placing * 1000, b.calibration * 1000, b.rounding * 1000,
                b.spread * 1000, b.total * 1000, u.cumulative[i].value_or(-1) * 1000);
  }

  // What the sample's truth promises: warnings at buoys 3 and 5 only.
  int buoy_warnings = 0;
  for (const BuoyTruth& b : truth_.buoys) buoy_warnings += b.buoy_warning;
  EXPECT_EQ(buoy_warnings, 2);
  EXPECT_EQ(report.find("CUMULATIVE DEVIATION EXCEEDS"), std::string::npos);

  check_run_log();
  check_steps_listing();
  check_capture_log(1 + static_cast<int>(measured_frames_.size()));
  check_deviation_listing();
  const SetupFileRead file = read_setup_file(*road.setup_file);
  ASSERT_TRUE(file.setup.has_value()) << file.error;
  const auto texts = point_texts(file.setup->points);
  const std::string jx = box_text(file.setup->jump_x), jy = box_text(file.setup->jump_y);
  check_setup_log(
      {setup_log_entry("Twips", texts, shown_name(*road.setup_file), file.setup->description, jx, jy),
       setup_log_entry("Pixels", texts, shown_name(*road.setup_file), file.setup->description, jx,
                       jy)});
  // A pass measured from the file's set-up writes no setup file of its own.
  EXPECT_FALSE(fs::exists(folder_ / "SlalomOK.ipt"));
}

// A second pass rendered here: going away from the camera on line 18.25, filmed from
// another place, every buoy inside its limit but the cumulative limit broken at buoy 2.
// The official marks the gate buoys by hand and saves the set-up.
TEST_F(WholePassTest, PassGoingAwayMarkedByHandBreaksOneCumulativeLimit) {
  namespace r = pathvane::render;
  r::PassOptions options;
  options.output = folder_ / "passes" / "away.avi";
  fs::create_directories(options.output.parent_path());
  options.direction = r::Direction::away;
  options.line = r::kLineLengths[0];  // "18.25"
  options.camera = {2.2, -480.0, 3.0};
  options.aim = {1.25, -135.0, 0.0};
  options.fov_degrees = 1.2;
  options.speed_kmh = 55.0;
  // Deviations towards each buoy; going away, buoy 1 lies on the side of negative x.
  const double towards_buoy[6] = {0.16, 0.16, -0.12, 0.0, 0.05, -0.05};
  const double lead = r::boat_lead(options.line.reach);
  options.path = {{-300, 0}, {0, 0}};
  for (int i = 0; i < 6; ++i) {
    const double end = r::kFirstBuoy + r::kBuoySpacing * i + lead;
    const double side = i % 2 == 0 ? -1.0 : 1.0;
    options.path.push_back(
        {std::round((end - r::kWindowLength - 1.0) * 10) / 10, side * towards_buoy[i]});
    options.path.push_back({std::round((end + 1.0) * 10) / 10, side * towards_buoy[i]});
  }
  options.path.push_back({r::kCourseLength, 0});
  options.path.push_back({r::kCourseLength + 300, 0});
  const r::RenderResult rendered = r::render_pass(options);
  ASSERT_TRUE(rendered.ok) << rendered.error;

  // The truth this pass was made for: no buoy warning, one cumulative warning.
  const PassTruth truth = read_pass_truth(options.output);
  int buoy_warnings = 0, cumulative_warnings = 0;
  for (const BuoyTruth& b : truth.buoys) {
    buoy_warnings += b.buoy_warning;
    cumulative_warnings += b.cumulative_warning;
  }
  ASSERT_EQ(buoy_warnings, 0);
  ASSERT_EQ(cumulative_warnings, 1);

  Road road;
  road.video = options.output;
  road.line_option = "Option1";
  road.line_caption = "18.25";
  road.towards = false;
  road.gate = r::standard_setup(options, "away.ipt").points;
  road.save_setup_as = folder_ / "away.ipt";
  // This camera's far gate spans 15% of the 1280-pixel screen: Complete on the hand-placed
  // marks says so.
  road.setup_messages = {"Warning - back ratio is 15% where 16% minimum is required"};
  const std::string report = run_the_pass(road);
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();
  EXPECT_NE(report.find("WARNING! CUMULATIVE DEVIATION EXCEEDS MAXIMUM OF 28 cm"),
            std::string::npos)
      << report;
  // 32 cm against 28 cm, known to within a few: out of tolerance, as the truth is.
  EXPECT_EQ(figures.verdict, true_verdict());

  check_run_log();
  check_steps_listing();
  check_capture_log(1 + static_cast<int>(measured_frames_.size()));
  check_deviation_listing();

  // The set-up log: one entry, from Complete, with the marked pixels' twips.
  std::array<std::array<std::string, 4>, 5> texts;
  for (std::size_t k = 1; k <= 4; ++k) {
    texts[k] = {box_text(marked_[k].screen_x), box_text(marked_[k].screen_y),
                trim(field(marked_[k].survey_x)), trim(field(marked_[k].survey_y))};
  }
  // It names where the set-up came from: the buoys marked by hand on the setup frame.
  const std::string origin = "marked by hand on frame " +
                             c<QLineEdit>("fSelect", "txtSetupFrame")->text().toStdString() +
                             ", 03-07-2026";
  check_setup_log({setup_log_entry("Pixels", texts, origin, "", "jump x", "jump y")});

  // The saved setup file, line by line.
  const Lines saved = crlf_lines(file_bytes(*road.save_setup_as));
  EXPECT_TRUE(saved.crlf);
  ASSERT_EQ(saved.lines.size(), 19u);
  EXPECT_EQ(saved.lines[0], "Initialization Points for file: " + road.save_setup_as->string());
  EXPECT_EQ(saved.lines[1], "Away pass, second camera");
  for (std::size_t k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = marked_[k];
    EXPECT_EQ(saved.lines[1 + k], field(p.screen_x) + "," + field(p.screen_y) + "," +
                                      field(p.survey_x) + "," + field(p.survey_y))
        << "point " << k;
  }
  const std::regex number_field_form(R"([ -]([0-9]+|[0-9]*\.[0-9]+)(E[-+][0-9]+)? )");
  for (int i = 1; i <= 8; ++i) {
    const std::string& line = saved.lines[static_cast<std::size_t>(5 + i)];
    EXPECT_TRUE(std::regex_match(line, number_field_form)) << "c" << i << ": \"" << line << "\"";
    const double written = std::stod(line);
    const double used = program_->state().calibration.coefficients[i];
    EXPECT_NEAR(written, used, std::fabs(used) * 1e-14) << "c" << i;
  }
  EXPECT_EQ(saved.lines[14], " 0 ");
  EXPECT_EQ(saved.lines[15], " 0 ");
  EXPECT_EQ(saved.lines[16], " 10 ");
  EXPECT_EQ(saved.lines[17], " 2 ");
  EXPECT_EQ(saved.lines[18], " 1 ");
}

// A pass filmed from a realistic tower far behind the near gate: the far gate spans only
// about 16 capture pixels, so one pixel is some 15 cm across the course at buoy 1. The
// boat keeps 5, 10 and 15 cm towards buoys 1 to 3 and the line after: cum(3) is 30 cm,
// truly 5 cm inside its 35 cm limit, far less than the figure's uncertainty there. The
// official marks the gate buoys by hand. The setup screen warns that the camera is too
// coarse; the report calls buoy 3 too close to call, and no limit the program calls
// settled is one the truth contradicts by more than the uncertainty.
TEST_F(WholePassTest, FarCameraLeavesACloseCumulativeLimitTooCloseToCall) {
  namespace r = pathvane::render;
  r::PassOptions options;
  options.output = folder_ / "passes" / "far.avi";
  fs::create_directories(options.output.parent_path());
  options.width = 320;  // the capture is 800 x 600 whatever the video's size
  options.height = 240;
  options.direction = r::Direction::toward;
  options.camera = {1.25, -330.0, 10.0};
  options.aim = {1.25, -160.0, 0.0};
  options.fov_degrees = 22.0;
  // Deviations towards each buoy; coming toward the camera buoy 1 lies on the side of
  // positive x.
  const double towards_buoy[6] = {0.05, 0.10, 0.15, 0.0, 0.0, 0.0};
  const double lead = r::boat_lead(options.line.reach);
  options.path = {{-300, 0}, {0, 0}};
  for (int i = 0; i < 6; ++i) {
    const double end = r::kFirstBuoy + r::kBuoySpacing * i + lead;
    const double side = i % 2 == 0 ? 1.0 : -1.0;
    options.path.push_back(
        {std::round((end - r::kWindowLength - 1.0) * 10) / 10, side * towards_buoy[i]});
    options.path.push_back({std::round((end + 1.0) * 10) / 10, side * towards_buoy[i]});
  }
  options.path.push_back({r::kCourseLength, 0});
  options.path.push_back({r::kCourseLength + 300, 0});
  const r::RenderResult rendered = r::render_pass(options);
  ASSERT_TRUE(rendered.ok) << rendered.error;

  Road road;
  road.video = options.output;
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.gate = r::standard_setup(options, "far.ipt").points;
  const double far_gate_pixels = (road.gate[1].screen_x - road.gate[3].screen_x) / 15;
  EXPECT_GT(far_gate_pixels, 14);
  EXPECT_LT(far_gate_pixels, 18);
  // So Complete on these marks gives the back-ratio warning.
  road.setup_messages = {"Warning - back ratio is 1% where 16% minimum is required"};
  const std::string report = run_the_pass(road);
  check_frames_measured();

  // The setup screen told the official at once.
  EXPECT_NE(precision_.find("\nthis camera cannot settle a 20 cm limit reliably: film with a "
                            "longer lens or a higher resolution"),
            std::string::npos)
      << precision_;
  const std::regex told(
      R"(Camera precision: one capture pixel spans ([0-9.]+) cm across the course at buoy 1 and ([0-9.]+) cm at buoy 6\n.*)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(precision_, m, told)) << precision_;
  EXPECT_GT(std::stod(m[1]), 10.0);  // half a pixel over 5 cm at buoy 1
  EXPECT_LT(std::stod(m[2]), std::stod(m[1]));

  // The truth this pass was made for: no limit broken, cum(3) 5 cm inside its limit.
  ASSERT_EQ(true_verdict(), "VERDICT: PATH WITHIN TOLERANCE");
  EXPECT_NEAR(truth_.buoys[2].cumulative_m, 0.30, 0.0015);

  // Each figure lies within its printed uncertainty of the truth.
  const ReportFigures figures = read_report(report, road);
  for (const BuoyTruth& b : truth_.buoys) {
    const BuoyFigures& f = figures.buoys[static_cast<std::size_t>(b.buoy - 1)];
    std::printf("Buoy %d: measured %+.3f m, true %+.3f m, uncertainty %.2f m; cumulative %+.3f m, "
                "true %+.3f m\n",
                b.buoy, f.deviation, b.deviation_m, f.uncertainty, f.cumulative, b.cumulative_m);
    EXPECT_LE(std::fabs(f.deviation - b.deviation_m), f.uncertainty + 1e-9) << "buoy " << b.buoy;
  }
  std::printf("%s\n", figures.verdict.c_str());

  // The program's call on each limit, with the uncertainty it used (the cumulative one is
  // not printed), against the truth.
  const RunState& state = program_->state();
  const PassVerdict verdict =
      judge_pass(evaluate_buoys(state.buoys, true), pass_uncertainty(state, LineKeys::kStepTwips));
  EXPECT_EQ(verdict_text(verdict), figures.verdict);
  const std::array<long long, 6> limits_mm{200, 280, 350, 400, 450, 490};
  for (const BuoyTruth& b : truth_.buoys) {
    const BuoyCalls& calls = verdict.buoys[static_cast<std::size_t>(b.buoy - 1)];
    ASSERT_TRUE(calls.uncertainty_mm && calls.cumulative_uncertainty_mm) << "buoy " << b.buoy;
    const struct {
      const char* what;
      LimitCall call;
      double truth, limit, uncertainty;
    } limits[2] = {{"buoy", calls.buoy, b.deviation_m, 0.2, *calls.uncertainty_mm / 1000.0},
                   {"cumulative", calls.cumulative, b.cumulative_m,
                    limits_mm[static_cast<std::size_t>(b.buoy - 1)] / 1000.0,
                    *calls.cumulative_uncertainty_mm / 1000.0}};
    for (const auto& l : limits) {
      std::printf("buoy %d %s limit: %s, truth %+.3f m against %.2f m +/- %.2f m\n", b.buoy,
                  l.what,
                  l.call == LimitCall::Within     ? "within"
                  : l.call == LimitCall::Exceeded ? "exceeded"
                                                  : "too close to call",
                  l.truth, l.limit, l.uncertainty);
      if (l.call == LimitCall::Within) {
        EXPECT_LE(l.truth, l.limit + l.uncertainty + 1e-9) << "buoy " << b.buoy << " " << l.what;
      }
      if (l.call == LimitCall::Exceeded) {
        EXPECT_GT(l.truth, l.limit - l.uncertainty - 1e-9) << "buoy " << b.buoy << " " << l.what;
      }
      // Where the truth lies closer to the limit than the uncertainty, the program must
      // not call the limit settled the wrong way.
      if (std::fabs(l.truth - l.limit) < l.uncertainty) {
        EXPECT_NE(l.call, l.truth > l.limit ? LimitCall::Within : LimitCall::Exceeded)
            << "buoy " << b.buoy << " " << l.what;
      }
    }
  }
  // cum(3): 5 cm inside the limit, well within its uncertainty: too close to call.
  const BuoyCalls& third = verdict.buoys[2];
  EXPECT_GT(*third.cumulative_uncertainty_mm / 1000.0, 0.35 - truth_.buoys[2].cumulative_m);
  EXPECT_EQ(third.cumulative, LimitCall::TooClose);
  EXPECT_EQ(figures.verdict.rfind(
                "VERDICT: TOO CLOSE TO CALL AT THIS CAMERA'S RESOLUTION - see buoys ", 0),
            0u)
      << figures.verdict;
  const std::regex names_buoy_3(R"(.* - see buoys ([1-6], )*3(, [1-6])*)");
  EXPECT_TRUE(std::regex_match(figures.verdict, names_buoy_3)) << figures.verdict;
}


// Today's footage, rendered once per build beside the test programs.
fs::path hd_pass(const char* name) {
  return fs::path(PATHVANE_BINARY_DIR) / "hd_passes" / name;
}

// Every control of the video screen lies on the desktop, and the player shows the whole
// video scaled down to the room it has.
void expect_video_screen_fits(QWidget& video_screen, const PlayerWidget& player,
                              const QSize& video) {
  const QRect desktop = video_screen.screen()->availableGeometry();
  for (QWidget* w : video_screen.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&video_screen) || w->parentWidget() != &video_screen) continue;
    const QRect on_desktop(w->mapToGlobal(QPoint(0, 0)), w->size());
    EXPECT_TRUE(desktop.contains(on_desktop))
        << w->objectName().toStdString() << " lies off the desktop";
  }
  const QSize shown = player.shown_frame_size();
  EXPECT_LT(shown.width(), video.width());
  EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(),
              static_cast<double>(video.width()) / video.height(), 0.01);
}

// A 1920 x 1080 60 fps H.264 pass from an end-course tower, on a 1280 x 1024 desktop,
// start screen to verdict with whole-pixel arrow steps: every buoy within half a capture
// pixel's span and 1 cm of the truth.
TEST_F(WholePassTest, FullHdPassAt60FramesASecondFromTheTowerToTheVerdict) {
  Road road;
  road.video = hd_pass("Tower1080.mp4");
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.setup_file = hd_pass("Tower1080.ipt");
  road.setup_messages = {kTowerBackRatio};
  shot_prefix_ = "hd1080-";
  to_the_setup_screen(road);
  ASSERT_FALSE(HasFatalFailure());
  const PlayerWidget& player = program_->video_screen().player();
  EXPECT_EQ(player.video_size(), QSize(1920, 1080));
  expect_video_screen_fits(*screen("fSelect"), player, QSize(1920, 1080));
  const std::string report = from_the_setup_screen(road);
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();
  EXPECT_EQ(figures.verdict, true_verdict());
  check_deviation_listing();
}

// The same pass with the line placed in eighths of a pixel (Shift with the arrows): every
// buoy within an eighth of a capture pixel's span and 1 cm of the truth.
TEST_F(WholePassTest, FullHdPassMeasuredWithFineSteps) {
  Road road;
  road.video = hd_pass("Tower1080.mp4");
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.setup_file = hd_pass("Tower1080.ipt");
  road.setup_messages = {kTowerBackRatio};
  road.fine_steps = true;
  const std::string report = run_the_pass(road);
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();
  EXPECT_EQ(figures.verdict, true_verdict());
}

// The sample pass beside the program, the line placed in eighths of a pixel.
TEST_F(WholePassTest, FineStepsOnTheSamplePass) {
  const fs::path samples = fs::path(PATHVANE_BINARY_DIR) / "samples";
  Road road;
  road.video = samples / "SamplePass.avi";
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.setup_file = samples / "SlalomOK.ipt";
  road.fine_steps = true;
  const std::string report = run_the_pass(road);
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();
  EXPECT_EQ(figures.verdict, true_verdict());
}

// The four gate buoys of the full-HD tower pass clicked in the 8x magnifier at their true
// fractional points: the solved set-up puts every boat-guide buoy within an eighth of a
// capture pixel of where the true camera sees it.
TEST_F(WholePassTest, GateBuoysPlacedInTheMagnifierMapTheGuideBuoysWithinAnEighthOfAPixel) {
  const SetupFileRead truth_setup = read_setup_file(hd_pass("Tower1080.ipt"));
  ASSERT_TRUE(truth_setup.setup.has_value()) << truth_setup.error;
  Road road;
  road.video = hd_pass("Tower1080.mp4");
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.gate = truth_setup.setup->points;
  road.mark_in_loupe = true;
  to_the_setup_screen(road);
  ASSERT_FALSE(HasFatalFailure());
  mark_gate_buoys_in_loupe(road.gate);
  ASSERT_FALSE(HasFatalFailure());
  click("Grid_Setup", "Load");  // Complete
  const Calibration& solved = program_->state().calibration;
  ASSERT_TRUE(solved.complete);
  Coefficients truth_co;
  for (int i = 1; i <= 8; ++i) truth_co[i] = truth_setup.setup->coefficients[i];
  double worst = 0;
  for (const double y : course::kBuoyRowY) {
    for (const double x : course::kGuideBuoyX) {
      const auto expected = course_to_screen(truth_co, x, y);
      const auto mapped = course_to_screen(solved.coefficients, x, y);
      ASSERT_TRUE(expected && mapped);
      const double off = std::hypot(mapped->x - expected->x, mapped->y - expected->y);
      worst = std::max(worst, off);
      std::printf("guide buoy (%.2f, %.1f): %.3f twips off (an eighth of a pixel: %.3f)\n", x, y,
                  off, kEighthPixelTwips);
      EXPECT_LE(off, kEighthPixelTwips) << "guide buoy at " << x << ", " << y;
    }
  }
  std::printf("worst: %.3f twips\n", worst);
}

// A 3840 x 2160 HEVC pass on the 1280 x 1024 desktop reaches the setup screen with the
// frame itself: the setup picture is the decoded setup frame, scaled to 800 x 600.
TEST_F(WholePassTest, UltraHdHevcPassReachesTheSetupScreenWithTheFrameItself) {
  Road road;
  road.video = hd_pass("Tower4K.mp4");
  road.line_option = "Option6";
  road.line_caption = "11.25";
  shot_prefix_ = "uhd-";
  to_the_setup_screen(road);
  ASSERT_FALSE(HasFatalFailure());
  const PlayerWidget& player = program_->video_screen().player();
  EXPECT_EQ(player.video_size(), QSize(3840, 2160));
  expect_video_screen_fits(*screen("fSelect"), player, QSize(3840, 2160));

  // The frame as the decoder gives it, away from the program.
  std::string error;
  auto decoder = VideoDecoder::open(road.video.string(), error, {});
  ASSERT_NE(decoder, nullptr) << error;
  RgbPicture decoded;
  const int setup_frame = c<QLineEdit>("fSelect", "txtSetupFrame")->text().toInt();
  ASSERT_TRUE(decoder->picture(setup_frame, decoded, error)) << error;
  const QImage frame = QImage(decoded.pixels.data(), decoded.width, decoded.height,
                              static_cast<qsizetype>(decoded.stride), QImage::Format_RGB888)
                           .scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto* canvas = c<DrawingCanvas>("Grid_Setup", "picture_area");
  ASSERT_NE(canvas, nullptr);
  const QImage shown = canvas->picture().convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(shown.size(), QSize(800, 600));
  // Mean difference per channel, and the boat's pylon where the truth puts it.
  double total = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const QRgb a = shown.pixel(x, y), b = frame.pixel(x, y);
      total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
    }
  }
  const double mean = total / (800.0 * 600.0 * 3.0);
  std::printf("setup picture against the decoded frame: mean difference %.2f levels\n", mean);
  EXPECT_LT(mean, 3.0);
  // Not any frame: the frame one second away differs far more.
  RgbPicture other;
  ASSERT_TRUE(decoder->picture(setup_frame > 10 ? setup_frame - 10 : setup_frame + 10, other, error));
  const QImage other_frame = QImage(other.pixels.data(), other.width, other.height,
                                    static_cast<qsizetype>(other.stride), QImage::Format_RGB888)
                                 .scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double other_total = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const QRgb a = shown.pixel(x, y), b = other_frame.pixel(x, y);
      other_total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                     std::abs(qBlue(a) - qBlue(b));
    }
  }
  EXPECT_GT(other_total, total);
  EXPECT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts().at(0);
}

// A 720 x 480 pass from an end-course tower that sways by up to sway_x, sway_y video
// pixels (and rolls by roll degrees) after the first frame, seen through a lens of
// division coefficient lens_k, rendered into the test's folder.
namespace r = pathvane::render;
r::PassOptions swaying_tower(const fs::path& output, double sway_x, double sway_y,
                             double roll = 0, double lens_k = 0) {
  r::PassOptions options;
  options.output = output;
  fs::create_directories(output.parent_path());
  options.camera = r::kTowerCamera;
  options.aim = r::kTowerAim;
  options.fov_degrees = r::kTowerFov;
  options.lead_out = 5;
  options.motion.sway_x = sway_x;
  options.motion.sway_y = sway_y;
  options.motion.sway_roll = roll;
  options.motion.lens_k = lens_k;
  return options;
}

// The gate buoys where the swaying camera shows them on a frame, twips of the capture:
// where a careful official marks them on that frame.
std::array<CalibrationPoint, 5> gate_seen_on(const r::PassOptions& options, int frame) {
  const r::Pass pass(options);
  const r::Camera camera = r::make_camera(options);
  const r::CameraMotion motion = r::make_motion(pass, camera);
  std::array<CalibrationPoint, 5> gate = r::standard_setup(options, "tower.ipt").points;
  for (std::size_t k = 1; k <= 4; ++k) {
    const auto seen = motion.seen(frame, camera.video_x_of_twips(gate[k].screen_x),
                                  camera.video_y_of_twips(gate[k].screen_y));
    EXPECT_TRUE(seen.has_value());
    if (!seen) continue;
    const r::Twips t = camera.to_twips(seen->x, seen->y);
    gate[k].screen_x = t.x;
    gate[k].screen_y = t.y;
  }
  return gate;
}

void WholePassTest::swaying_tower_to_the_setup_screen(const r::PassOptions& options,
                                                      Road& road) {
  const r::RenderResult rendered = r::render_pass(options);
  ASSERT_TRUE(rendered.ok) << rendered.error;
  road.video = options.output;
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.mark_in_loupe = true;
  road.setup_messages = {kTowerBackRatio};
  to_the_setup_screen(road);
  ASSERT_FALSE(HasFatalFailure());
  const int setup_frame = c<QLineEdit>("fSelect", "txtSetupFrame")->text().toInt();
  road.gate = gate_seen_on(options, setup_frame);
}

// "Camera shift: 1.4 px right, 0.7 px down" read back as the shift it says.
std::optional<std::pair<double, double>> shift_of_text(const std::string& text) {
  const std::regex form(R"(Camera shift: ([0-9]+\.[0-9]) px (right|left), ([0-9]+\.[0-9]) px (down|up))");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return std::nullopt;
  return std::pair{std::stod(m[1]) * (m[2] == "left" ? -1 : 1),
                   std::stod(m[3]) * (m[4] == "up" ? -1 : 1)};
}

// The tower sways by a pixel and a half across and most of a pixel down after the set-up
// frame; the official marks the gate buoys in the magnifier on the set-up frame and puts
// the line on the boat as each frame shows it. Read through the camera's measured move,
// every buoy is within half a capture pixel's span and 1 cm of the truth and the verdict
// is the truth's; the same lines read as if the camera had stood still miss.
TEST_F(WholePassTest, TowerSwayingAfterTheSetupFrameIsMeasuredAndCorrected) {
  const r::PassOptions options = swaying_tower(folder_ / "passes" / "sway.avi", 1.5, 0.8);
  Road road;
  road.fine_steps = true;
  swaying_tower_to_the_setup_screen(options, road);
  ASSERT_FALSE(HasFatalFailure());
  const int setup_frame = c<QLineEdit>("fSelect", "txtSetupFrame")->text().toInt();
  const std::string report = from_the_setup_screen(road);
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();
  EXPECT_EQ(figures.verdict, true_verdict());

  // The shift shown on each frame is the camera's move since the set-up frame, and the
  // sample keeps it.
  const r::Pass pass(options);
  const r::CameraMotion motion = r::make_motion(pass, r::make_camera(options));
  const CameraShift at_setup = motion.shift_at(setup_frame);
  const RunState& state = program_->state();
  ASSERT_EQ(state.samples.size(), measured_frames_.size());
  double largest = 0;
  for (const Sample& sample : state.samples) {
    const int f = static_cast<int>(sample.frame);
    const CameraShift truth = motion.shift_at(f);
    const double dx = truth.dx - at_setup.dx, dy = truth.dy - at_setup.dy;
    largest = std::max(largest, std::hypot(dx, dy));
    ASSERT_TRUE(sample.camera_shift.has_value()) << "frame " << f;
    EXPECT_NEAR(sample.camera_shift->dx, dx, 0.05) << "frame " << f;
    EXPECT_NEAR(sample.camera_shift->dy, dy, 0.05) << "frame " << f;
    const auto shown = shift_of_text(shift_texts_[f]);
    ASSERT_TRUE(shown.has_value()) << shift_texts_[f];
    EXPECT_NEAR(shown->first, dx, 0.05 + 0.05 + 1e-9) << shift_texts_[f];
    EXPECT_NEAR(shown->second, dy, 0.05 + 0.05 + 1e-9) << shift_texts_[f];
  }
  EXPECT_GT(largest, 1.0) << "the pass should sway by more than a pixel";

  // The same lines read as if the camera stood as at the set-up frame: some buoy misses.
  bool missed = false;
  for (const BuoyTruth& b : truth_.buoys) {
    double sum = 0;
    int n = 0;
    for (const Sample& sample : state.samples) {
      if (sample.buoy != b.buoy) continue;
      const double guide_y = sample.guide_y - sample.camera_shift->dy * 600.0 / 480.0 * 15.0;
      const auto plain = state.calibration.picture_to_course(sample.line_x, guide_y);
      ASSERT_TRUE(plain.has_value());
      sum += plain->x - 1.25;
      ++n;
    }
    ASSERT_GT(n, 0);
    const double towards = b.buoy_x > 1.25 ? 1.0 : -1.0;
    const double limit = span_metres(b.buoy_y, kEighthPixelTwips) + 0.01;
    std::printf("Buoy %d read without the camera's move: %+.3f m, true %+.3f m\n", b.buoy,
                towards * sum / n, b.deviation_m);
    missed = missed || std::fabs(towards * sum / n - b.deviation_m) > limit;
  }
  EXPECT_TRUE(missed) << "read without the correction, the pass should miss";
}

// The same lines read as if the camera stood still and drew a straight picture: the
// mapping of the marks as they were placed, the guide line where the plan put it before the
// camera moved. Some buoy misses the truth by more than the report's allowance or its
// stated uncertainty.
void expect_plain_reading_misses(const RunState& state, const PassTruth& truth,
                                 const std::function<double(double)>& allowed,
                                 const std::array<double, 6>& uncertainty) {
  bool missed = false;
  for (const BuoyTruth& b : truth.buoys) {
    double sum = 0;
    int n = 0;
    for (const Sample& sample : state.samples) {
      if (sample.buoy != b.buoy) continue;
      ASSERT_TRUE(sample.camera_shift.has_value()) << "frame " << sample.frame;
      const double guide_y = sample.guide_y - sample.camera_shift->dy * 600.0 / 480.0 * 15.0;
      const auto plain = screen_to_course(state.calibration.coefficients, sample.line_x, guide_y);
      ASSERT_TRUE(plain.has_value());
      sum += plain->x - 1.25;
      ++n;
    }
    ASSERT_GT(n, 0);
    const double towards = b.buoy_x > 1.25 ? 1.0 : -1.0;
    const double error = std::fabs(towards * sum / n - b.deviation_m);
    const double stated = uncertainty[static_cast<std::size_t>(b.buoy - 1)];
    std::printf("Buoy %d read without the corrections: %+.3f m, true %+.3f m, error %.3f m "
                "(allowed %.3f m, stated +/- %.2f m)\n",
                b.buoy, towards * sum / n, b.deviation_m, error, allowed(b.buoy_y), stated);
    missed = missed || error > allowed(b.buoy_y) || error > stated + 1e-9;
  }
  EXPECT_TRUE(missed) << "read without the corrections, the pass should miss";
}

// A 5 % barrel lens, and a tower that sways by a pixel and a half across, most of a pixel
// down and a few hundredths of a degree round after the set-up frame. The official marks
// the gate buoys in the magnifier where the set-up frame shows them and places the line on
// the boat as each frame shows it. Through the lens the set-up's buoys determine and the
// camera's move on every frame, each buoy is within an eighth of a capture pixel's span
// and 1 cm of the truth and within the uncertainty the report states, and the verdict is
// the truth's; read as if the camera were straight and still, the same lines miss.
TEST_F(WholePassTest, ThroughABarrelLensFromASwayingTowerEveryBuoyIsWithinItsUncertainty) {
  const r::PassOptions options =
      swaying_tower(folder_ / "passes" / "lens.avi", 1.5, 0.8, 0.03, -0.05);
  Road road;
  road.fine_steps = true;
  road.lens = true;
  swaying_tower_to_the_setup_screen(options, road);
  ASSERT_FALSE(HasFatalFailure());
  const std::string report = from_the_setup_screen(road);
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();
  EXPECT_EQ(figures.verdict, true_verdict());
  const RunState& state = program_->state();
  EXPECT_TRUE(state.calibration.lens_corrected());
  ASSERT_EQ(state.samples.size(), measured_frames_.size());
  std::array<double, 6> stated{};
  for (std::size_t b = 0; b < 6; ++b) stated[b] = figures.buoys[b].uncertainty;
  expect_plain_reading_misses(
      state, truth_, [this](double y) { return span_metres(y, kEighthPixelTwips) + 0.01; },
      stated);
}

// A tower that sways by a pixel across and half a pixel down, no lens, and a boat that
// keeps well inside every limit: 10 cm towards buoys 1, 3 and 5, 5 cm away from 2, 4 and 6.
// Measured through the camera's move, the figures' uncertainty stays small enough that the
// verdict is within tolerance, not too close to call; read as if the camera stood still,
// the same lines miss.
TEST_F(WholePassTest, ASwayOfAPixelAloneLeavesAPassWellWithinTheLimitsWithinTolerance) {
  r::PassOptions options = swaying_tower(folder_ / "passes" / "within.avi", 1.0, 0.45);
  // Coming toward the camera buoys 1, 3 and 5 lie on the side of positive x.
  options.path = r::default_path();
  const double offsets[6] = {0.10, 0.05, 0.10, 0.05, 0.10, 0.05};
  ASSERT_EQ(options.path.size(), 2u + 2 * 6 + 2);
  for (std::size_t b = 0; b < 6; ++b) {
    options.path[2 + 2 * b].offset = offsets[b];
    options.path[3 + 2 * b].offset = offsets[b];
  }
  Road road;
  road.fine_steps = true;
  swaying_tower_to_the_setup_screen(options, road);
  ASSERT_FALSE(HasFatalFailure());
  for (const BuoyTruth& b : truth_.buoys) {
    EXPECT_LE(std::fabs(b.deviation_m), 0.11) << "buoy " << b.buoy;
    EXPECT_FALSE(b.buoy_warning || b.cumulative_warning) << "buoy " << b.buoy;
  }
  const std::string report = from_the_setup_screen(road);
  const ReportFigures figures = check_report(report, road);
  check_frames_measured();
  EXPECT_EQ(figures.verdict, "VERDICT: PATH WITHIN TOLERANCE");
  std::array<double, 6> stated{};
  for (std::size_t b = 0; b < 6; ++b) stated[b] = figures.buoys[b].uncertainty;
  expect_plain_reading_misses(
      program_->state(), truth_,
      [this](double y) { return span_metres(y, kEighthPixelTwips) + 0.01; }, stated);
}

// A tower that sways by up to 10 pixels (at least 5 from the lead-in's end on): the first frame to measure moved more than the program
// can correct. The cycle stops on it and asks; Retry asks again on the same frame, Abort
// abandons the measurement.
TEST_F(WholePassTest, ASwayTooLargeStopsOnTheFrameWithRetrySkipOrAbandon) {
  const r::PassOptions options = swaying_tower(folder_ / "passes" / "large.avi", 10, 0);
  Road road;
  swaying_tower_to_the_setup_screen(options, road);
  ASSERT_FALSE(HasFatalFailure());
  mark_gate_buoys_in_loupe(road.gate);
  click("Grid_Setup", "Load");  // Complete
  ASSERT_TRUE(program_->state().calibration.complete);
  trigger("Grid_Setup", "gridExit");
  const std::size_t before = dialogs_->questions.size();
  dialogs_->message_answers = {DialogAnswer::Retry, DialogAnswer::Abort};
  bool shown = false;
  const auto connection = QObject::connect(&program_->measure_screen(), &MeasureScreen::sample_ready,
                                           [&] { shown = true; });
  click("fSelect", "btnGoToMeasure");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->cycle().running(); }, 600000));
  QObject::disconnect(connection);
  const std::vector<std::string> asked = messages_since(before);
  ASSERT_EQ(asked.size(), 2u);
  const std::string first_frame = std::to_string(truth_.buoys[0].first_frame);
  for (const std::string& text : asked) {
    EXPECT_NE(text.find("frame " + first_frame + " of the plan could not be measured"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("the camera moved more than the measurement allows"), std::string::npos)
        << text;
  }
  EXPECT_FALSE(shown) << "no frame is shown to measure through a camera moved that far";
  EXPECT_TRUE(program_->state().samples.empty());
  EXPECT_FALSE(program_->state().pass_measured);
}

// The operator records the first two frames of a tower pass by hand; from then on each
// frame comes with the line already on the pylon when the tracker finds it. No line is
// ever moved anywhere but onto the pylon, spray or not, and a line the operator moved
// before the suggestion came stays where the operator put it.
TEST_F(WholePassTest, TheLineIsSuggestedFromTheFramesRecordedAndTheOperatorKeepsTheSay) {
  r::PassOptions options = swaying_tower(folder_ / "passes" / "spray.avi", 0, 0);
  // A spray period that leaves the first three planned frames clear and covers some after.
  const auto plan = r::buoy_truth(r::Pass(options));
  std::vector<int> planned;
  for (const r::BuoyTruth& b : plan) {
    for (int f = b.first_frame; f <= b.last_frame; ++f) planned.push_back(f);
  }
  ASSERT_GT(planned.size(), 10u);
  for (int every : {7, 9, 11, 13, 17}) {
    auto sprayed = [every](int f) { return f % every == every / 2; };
    if (!sprayed(planned[0]) && !sprayed(planned[1]) && !sprayed(planned[2])) {
      options.spray = every;
      break;
    }
  }
  ASSERT_GT(options.spray, 0);
  const r::RenderResult rendered = r::render_pass(options);
  ASSERT_TRUE(rendered.ok) << rendered.error;
  auto sprayed = [&options](int f) { return f % options.spray == options.spray / 2; };

  Road road;
  road.video = options.output;
  road.line_option = "Option6";
  road.line_caption = "11.25";
  road.towards = true;
  road.mark_in_loupe = true;
  road.setup_messages = {kTowerBackRatio};
  road.gate = r::standard_setup(options, "tower.ipt").points;
  to_the_setup_screen(road);
  ASSERT_FALSE(HasFatalFailure());
  mark_gate_buoys_in_loupe(road.gate);
  click("Grid_Setup", "Load");  // Complete
  ASSERT_TRUE(program_->state().calibration.complete);
  trigger("Grid_Setup", "gridExit");

  MeasureScreen& measure = program_->measure_screen();
  auto* suggestion = c<QLabel>("Measure", "lblSuggestion");
  ASSERT_NE(suggestion, nullptr);
  EXPECT_TRUE(c<QCheckBox>("Measure", "chkSuggest")->isChecked());
  ArrowKeyOperator hand(measure, true);
  constexpr std::size_t kNudged = 5;  // the frame (counted from 0) the operator nudges at once
  std::vector<int> shown;
  std::vector<double> suggestion_errors;  // capture pixels, on the frames suggested
  int spray_frames_checked = 0, spray_frames_seen_through = 0;
  double nudged_to = 0;
  const auto ready = QObject::connect(&measure, &MeasureScreen::sample_ready, &measure, [&] {
    shown.push_back(c<QLineEdit>("Measure", "txtFrame")->text().toInt());
    const double at_show = measure.measure_line().x1();
    // A nudge before the event loop runs again: before any suggestion can come.
    if (shown.size() - 1 == kNudged) {
      measure.measure_line().shift_x(LineKeys::kStepTwips);
      nudged_to = measure.measure_line().x1();
    }
    QTimer::singleShot(0, &measure, [&, at_show] {
      const std::size_t index = shown.size() - 1;
      const int frame = shown.back();
      const FrameTruth& truth = truth_.frame(frame);
      // Every frame after the first is looked at; the operator waits for the answer.
      if (index >= 1) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return suggestion->text() != "Looking for the boat..."; }, 600000));
      }
      const std::string said = suggestion->text().toStdString();
      const double line = measure.measure_line().x1();
      if (index == kNudged) {
        EXPECT_EQ(line, nudged_to) << "frame " << frame << ": " << said;
        EXPECT_TRUE(said.rfind("No suggestion", 0) == 0 || said.rfind("Weak", 0) == 0 ||
                    said.find("not applied: the line was moved") != std::string::npos)
            << said;
      } else if (said.rfind("Suggested (confidence ", 0) == 0) {
        // A line moved by a suggestion stands on the pylon: within a quarter of a pixel on
        // every frame, an eighth on most (the median below).
        EXPECT_LE(std::fabs(line - truth.twips_x), 2 * kEighthPixelTwips) << "frame " << frame;
        suggestion_errors.push_back(std::fabs(line - truth.twips_x) / kPixelTwips);
        if (sprayed(frame)) ++spray_frames_seen_through;
      } else {
        // Weak, or not found: the line stays where it was.
        EXPECT_EQ(line, at_show) << "frame " << frame << ": " << said;
        if (index >= 2) {
          EXPECT_TRUE(said == "No suggestion: the boat was not found" ||
                      said.rfind("Weak suggestion (confidence ", 0) == 0)
              << said;
        }
      }
      if (index >= 2 && sprayed(frame)) ++spray_frames_checked;
      if (index == 2) {
        EXPECT_EQ(said.rfind("Suggested (confidence ", 0), 0u) << said;
        EXPECT_LE(std::fabs(line - truth.twips_x), kEighthPixelTwips)
            << "frame " << frame << ": the suggested line against the pylon";
      }
      hand.move_line_finely_to(truth.twips_x);
      click("Measure", "Command1");  // Record Deviation: the line confirmed
    });
  });
  // The camera stands still here: the frames are read as they stand.
  program_->cycle().set_sway_correction(false);
  click("fSelect", "btnGoToMeasure");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->cycle().running(); }, 1200000));
  QObject::disconnect(ready);
  for (const std::string& text : dialogs_->message_texts()) std::printf("asked: %s\n", text.c_str());
  std::printf("%d frames under spray, %d of them suggested through it\n", spray_frames_checked,
              spray_frames_seen_through);
  EXPECT_EQ(shown, planned);
  EXPECT_GT(spray_frames_checked, 0);
  std::sort(suggestion_errors.begin(), suggestion_errors.end());
  ASSERT_FALSE(suggestion_errors.empty());
  std::printf("%zu of %zu frames suggested; error median %.3f px, 95th percentile %.3f px\n",
              suggestion_errors.size(), planned.size(),
              suggestion_errors[suggestion_errors.size() / 2],
              suggestion_errors[std::min(suggestion_errors.size() - 1,
                                         suggestion_errors.size() * 95 / 100)]);
  EXPECT_LE(suggestion_errors[suggestion_errors.size() / 2], 0.125);
  EXPECT_GE(suggestion_errors.size(), planned.size() / 2);
  EXPECT_TRUE(program_->state().pass_measured);
}

}  // namespace
}  // namespace pathvane::testing

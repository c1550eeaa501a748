// The setup screen on the sample pass the build renders: a frame captured from the video
// screen, the four gate buoys picked where they stand in it, the standard setup file.
#include <cmath>

#include "core/accuracy.h"
#include "core/course_overlay.h"
#include "core/setup_file.h"
#include "screens/setup_fixture.h"
#include "platform/player_widget.h"
#include "core/text_file.h"
#include "screens/video_screen.h"

namespace pathvane::testing {
namespace {

const std::filesystem::path kSamples = std::filesystem::path(PATHVANE_BINARY_DIR) / "samples";

class SamplePassSetupTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* icon : {"face02.ico", "msgbox03.ico"}) {
      std::filesystem::copy_file(std::filesystem::path(PATHVANE_BINARY_DIR) / icon, folder_ / icon);
    }
    const SetupFileRead read = read_setup_file(kSamples / "SlalomOK.ipt");
    ASSERT_TRUE(read.setup) << read.error;
    standard_ = *read.setup;
  }

  // Opens the sample pass on the video screen, puts the player on a frame and hands the
  // frame, scaled to the 800 x 600 capture, to the setup screen. (The test screen is too
  // small to photograph the 720 x 480 player, so the frame the player shows is taken
  // from it directly and scaled as the capture scales it.)
  SetupScreen& capture_setup_frame(int frame) {
    start();
    control<QLineEdit>("Form1", "txtCapturedFiles")
        ->setText(QString::fromStdString((kSamples / "SamplePass.avi").string()));
    QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
    control<QLineEdit>("fSelect", "Text1")->setText(QString::number(frame));
    QTest::mouseClick(control<QPushButton>("fSelect", "cmdControl_1"), Qt::LeftButton);
    PlayerWidget& player = program_->video_screen().player();
    EXPECT_EQ(player.position(), frame);
    const QImage shown = player.current_image();
    EXPECT_EQ(shown.size(), QSize(720, 480));
    const QImage capture = shown.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    program_->video_screen().hide();
    program_->setup_screen().set_capture({capture, shown, {}, frame});
    program_->setup_screen().show();
    // The buoys are picked by hand on the pixels that hold them, as without snapping.
    control<QCheckBox>("Grid_Setup", "chkSnap")->setChecked(false);
    return program_->setup_screen();
  }

  Coefficients coefficients() const { return program_->state().calibration.coefficients; }

  SetupFile standard_;
};

TEST_F(SamplePassSetupTest, PickedGateBuoysMapBackWithinAMillimetre) {
  SetupScreen& setup = capture_setup_frame(20);
  ASSERT_TRUE(dialogs_->questions.empty()) << dialogs_->questions[0].message.text;
  ASSERT_TRUE(setup.isVisible());
  EXPECT_EQ(setup.canvas().picture().size(), QSize(800, 600));

  // Each buoy is picked on the capture pixel that holds its water-line centre.
  struct Pick {
    const char* option;
    int point;
    const char *survey_x, *survey_y;
  };
  const Pick picks[] = {{"upper_left_button", 3, "ul_survey_x", "ul_survey_y"},
                        {"upper_right_button", 1, "ur_survey_x", "ur_survey_y"},
                        {"lower_left_button", 4, "ll_survey_x", "ll_survey_y"},
                        {"lower_right_button", 2, "lr_survey_x", "lr_survey_y"}};
  std::array<QPoint, 5> pixel{};
  for (const Pick& p : picks) {
    const CalibrationPoint& truth = standard_.points[static_cast<std::size_t>(p.point)];
    pixel[static_cast<std::size_t>(p.point)] =
        QPoint(static_cast<int>(std::floor(truth.screen_x / 15 + 0.5)),
               static_cast<int>(std::floor(truth.screen_y / 15 + 0.5)));
    control<QRadioButton>("Grid_Setup", p.option)->setChecked(true);
    QTest::mouseClick(&setup.canvas(), Qt::LeftButton, {},
                      pixel[static_cast<std::size_t>(p.point)]);
    control<QLineEdit>("Grid_Setup", p.survey_x)->setText(QString::number(truth.survey_x, 'g', 15));
    control<QLineEdit>("Grid_Setup", p.survey_y)->setText(QString::number(truth.survey_y, 'g', 15));
  }
  QTest::mouseClick(control<QPushButton>("Grid_Setup", "Load"), Qt::LeftButton);
  ASSERT_TRUE(dialogs_->questions.empty()) << dialogs_->questions[0].message.text;
  EXPECT_EQ(program_->state().calibration.complete, true);
  EXPECT_EQ(control<QLabel>("Grid_Setup", "grid_state_icon")->property("picture_file"),
            "face02.ico");
  for (int k = 1; k <= 4; ++k) {
    const QPoint at = pixel[static_cast<std::size_t>(k)];
    const auto course = screen_to_course(coefficients(), at.x() * 15.0, at.y() * 15.0);
    ASSERT_TRUE(course);
    EXPECT_NEAR(course->x, standard_.points[static_cast<std::size_t>(k)].survey_x, 0.001) << k;
    EXPECT_NEAR(course->y, standard_.points[static_cast<std::size_t>(k)].survey_y, 0.001) << k;
  }
  // Picked to the nearest pixel, the near gate's buoys are within a few centimetres of
  // where the standard set-up puts them.
  for (int k : {2, 4}) {
    const CalibrationPoint& truth = standard_.points[static_cast<std::size_t>(k)];
    const auto course = screen_to_course(coefficients(), truth.screen_x, truth.screen_y);
    ASSERT_TRUE(course);
    EXPECT_NEAR(course->x, truth.survey_x, 0.05) << k;
  }
}

TEST_F(SamplePassSetupTest, StandardFileShowsTheCourseChecksAccuracyAndSavesAgain) {
  SetupScreen& setup = capture_setup_frame(20);
  const std::filesystem::path standard = folder_ / "SlalomOK.ipt";
  std::filesystem::copy_file(kSamples / "SlalomOK.ipt", standard);
  dialogs_->file_answers.push_back(standard.string());
  setup.load_setup_file();
  ASSERT_TRUE(dialogs_->message_texts().empty()) << dialogs_->message_texts()[0];
  EXPECT_EQ(program_->state().calibration.complete, true);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(coefficients()[i], standard_.coefficients[i]);

  // Every boat-guide buoy has an image inside the captured picture, and Show Course puts a
  // cross on each.
  setup.show_whole_course();
  const std::vector<CoursePosition> guides = boat_guide_positions(coefficients());
  ASSERT_EQ(guides.size(), 12u);
  for (const CoursePosition& g : guides) {
    EXPECT_GT(g.screen_x, 0);
    EXPECT_LT(g.screen_x, 800 * 15);
    EXPECT_GT(g.screen_y, 0);
    EXPECT_LT(g.screen_y, 600 * 15);
    const int px = static_cast<int>(std::lround(g.screen_x / 15));
    const int py = static_cast<int>(std::lround(g.screen_y / 15));
    EXPECT_EQ(setup.canvas().layer().pixel(px, py + 3), kWhite) << g.course_y;
  }

  // Accuracy, Advanced with distances, then Standard on line 4.
  control<QRadioButton>("Grid_Setup", "optAdvancedAccuracy")->setChecked(true);
  control<QRadioButton>("Grid_Setup", "optDisplayDistance")->setChecked(true);
  setup.check_accuracy();
  EXPECT_TRUE(control<QLabel>("Grid_Setup", "AccuracyIndicator_24")->isVisible());
  control<QRadioButton>("Grid_Setup", "optStandardAccuracy")->setChecked(true);
  dialogs_->input_answers.push_back(std::string("4"));
  setup.check_accuracy();
  for (int k = 0; k < 49; ++k) {
    EXPECT_EQ(control<QLabel>("Grid_Setup", ("AccuracyIndicator_" + std::to_string(k)).c_str())
                  ->isVisible(),
              k % 7 == 3)
        << k;
  }
  const std::vector<std::string> report = split_lines(file_bytes(working_file("acc0307.txt")));
  EXPECT_EQ(report.size(), 2u * (22 + 49));

  // Saved under a new name and loaded again: the same calibration.
  const std::filesystem::path copy = folder_ / "SlalomCopy.ipt";
  dialogs_->file_answers.push_back(copy.string());
  dialogs_->input_answers.push_back(std::string("sample pass, standard set-up"));
  setup.save_setup_file();
  for (int i = 1; i <= 8; ++i) program_->state().calibration.coefficients[i] = 0;
  dialogs_->file_answers.push_back(copy.string());
  setup.load_setup_file();
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(coefficients()[i], standard_.coefficients[i]) << i;
  EXPECT_EQ(control<QLineEdit>("Grid_Setup", "ipt_file_description_2")->text(),
            "sample pass, standard set-up");
  EXPECT_EQ(program_->state().calibration.complete, true);
}

}  // namespace
}  // namespace pathvane::testing

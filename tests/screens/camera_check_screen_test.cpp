// The setup screen checks its camera on a set-up frame rendered through a barrel lens from
// an end-course tower: once the four gate buoys are marked and the set-up completed, every
// surveyed buoy is found and listed with its residual, the lens is fitted from them and
// taken into the calibration, which then maps every buoy to its survey within a
// centimetre where the marks' mapping alone misses. A click near a buoy snaps the mark to
// the buoy's centre.
#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <cstdio>

#include "core/course_buoys.h"
#include "render_pass/pass.h"
#include "render_pass/scene.h"
#include "screens/setup_fixture.h"

namespace pathvane::testing {
namespace {

// The set-up frame of a tower pass filmed through a lens of distortion k, and where each
// course point stands on it in twips of the 800 x 600 capture.
class LensFrame {
 public:
  explicit LensFrame(double k, int width = 720, int height = 480)
      : pass_(options(k, width, height)),
        camera_(render::make_camera(options(k, width, height))),
        motion_(render::make_motion(pass_, camera_)),
        pinhole_(motion_.still() ? camera_ : motion_.margin_camera(camera_)),
        scene_(pass_, pinhole_) {}

  QImage frame() const {
    std::vector<std::uint8_t> rgb, painted;
    if (motion_.still()) {
      scene_.render(0, rgb);
    } else {
      scene_.render(0, painted);
      motion_.apply(0, painted, rgb);
    }
    QImage image(rgb.data(), camera_.width(), camera_.height(), camera_.width() * 3,
                 QImage::Format_RGB888);
    return image.convertToFormat(QImage::Format_RGB32);  // a copy that owns its pixels
  }

  PicturePoint2 seen_twips(double x, double y) const {
    const auto p = camera_.project({x, y, 0});
    const auto s = motion_.seen(0, p->x, p->y);
    const render::Twips t = camera_.to_twips(s->x, s->y);
    return {t.x, t.y};
  }

 private:
  static render::PassOptions options(double k, int width, int height) {
    render::PassOptions o;
    o.width = width;
    o.height = height;
    o.camera = render::kTowerCamera;
    o.aim = render::kTowerAim;
    o.fov_degrees = render::kTowerFov;
    o.lead_out = 5;
    o.motion = {k, 0, 0, 0};
    return o;
  }

  render::Pass pass_;
  render::Camera camera_;
  render::CameraMotion motion_;
  render::Camera pinhole_;
  render::Scene scene_;
};

class CameraCheckScreenTest : public ProgramTest {
 protected:
  void show_frame(const LensFrame& lens) {
    for (const char* icon : {"face02.ico", "msgbox03.ico"}) {
      std::filesystem::copy_file(std::filesystem::path(PATHVANE_BINARY_DIR) / icon, folder_ / icon);
    }
    const QImage frame = lens.frame();
    const QImage capture = frame.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    start();
    setup().set_capture({capture, frame, {}, 0});
    setup().show();
    QApplication::processEvents();
  }

  // Each gate buoy's mark typed where it stands on the frame, its survey beside it, then
  // Complete.
  void mark_gates_and_complete(const LensFrame& lens, double off_twips = 0) {
    struct Box {
      int point;
      const char *x, *y, *sx, *sy;
    };
    const Box boxes[] = {{1, "upper_right_x", "upper_right_y", "ur_survey_x", "ur_survey_y"},
                         {2, "lower_right_x", "lower_right_y", "lr_survey_x", "lr_survey_y"},
                         {3, "upper_left_x", "upper_left_y", "ul_survey_x", "ul_survey_y"},
                         {4, "lower_left_x", "lower_left_y", "ll_survey_x", "ll_survey_y"}};
    for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
      if (b.kind != course::BuoyKind::Gate) continue;
      const Box& box = boxes[b.number - 1];
      const PicturePoint2 t = lens.seen_twips(b.x, b.y);
      type(box.x, off_twips == 0 ? t.x : 15 * std::round(t.x / 15) + off_twips);
      type(box.y, off_twips == 0 ? t.y : 15 * std::round(t.y / 15) - off_twips);
      type(box.sx, b.x);
      type(box.sy, b.y);
    }
    QTest::mouseClick(control<QPushButton>("Grid_Setup", "Load"), Qt::LeftButton);
    wait_for_the_check();
  }

  // The buoys are searched off the interface thread; the lens line says when it is done.
  void wait_for_the_check() {
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return lens_text().rfind("Searching", 0) == std::string::npos; }, 120000))
        << lens_text();
  }

  void type(const char* name, double value) {
    control<QLineEdit>("Grid_Setup", name)->setText(QString::number(value, 'g', 15));
  }
  SetupScreen& setup() { return program_->setup_screen(); }
  Calibration& calibration() { return program_->state().calibration; }
  QListWidget* list() { return control<QListWidget>("Grid_Setup", "lstBuoys"); }
  std::string lens_text() {
    return control<QLabel>("Grid_Setup", "lblLens")->text().toStdString();
  }
  // k and its standard error from the lens line; nothing when it gives none.
  std::optional<std::pair<double, double>> lens_k() {
    double k = 0, error = 0;
    if (std::sscanf(lens_text().c_str(), "Lens: k = %lf +/- %lf", &k, &error) != 2) return {};
    return std::make_pair(k, error);
  }
  // The largest miss, metres, of every surveyed buoy seen on the frame and mapped to the
  // course through the calibration (with the lens) or through the marks' mapping alone.
  double worst_miss(const LensFrame& lens, bool through_lens) {
    double worst = 0;
    for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
      const PicturePoint2 t = lens.seen_twips(b.x, b.y);
      if (t.x < 0 || t.y < 0 || t.x > 12000 || t.y > 9000) continue;
      const auto mapped = through_lens ? calibration().picture_to_course(t.x, t.y)
                                       : screen_to_course(calibration().coefficients, t.x, t.y);
      EXPECT_TRUE(mapped);
      if (mapped) worst = std::max(worst, std::hypot(mapped->x - b.x, mapped->y - b.y));
    }
    return worst;
  }
  int rows_saying(const char* words) {
    int n = 0;
    for (int i = 0; i < list()->count(); ++i) n += list()->item(i)->text().contains(words);
    return n;
  }
  int found_rows() {
    int n = 0;
    for (int i = 0; i < list()->count(); ++i) n += list()->item(i)->text().contains(" px, ");
    return n;
  }
};

TEST_F(CameraCheckScreenTest, BuoysFoundGiveTheLensAndTheCalibrationMapsEveryBuoyWithIt) {
  const LensFrame lens(-0.05);
  show_frame(lens);
  mark_gates_and_complete(lens);
  ASSERT_TRUE(calibration().complete);
  ASSERT_EQ(list()->count(), course::kSurveyedBuoys);
  for (int i = 0; i < list()->count(); ++i) std::printf("%s\n", qPrintable(list()->item(i)->text()));
  std::printf("%s\n", lens_text().c_str());
  EXPECT_GE(found_rows(), 16);
  EXPECT_EQ(found_rows() + rows_saying("hidden") + rows_saying("out of the picture") +
                rows_saying("not found"),
            course::kSurveyedBuoys);
  const auto k = lens_k();
  ASSERT_TRUE(k) << lens_text();
  EXPECT_NEAR(k->first, -0.05, 3 * k->second) << lens_text();
  ASSERT_TRUE(calibration().lens_corrected());
  EXPECT_LT(worst_miss(lens, true), 0.01);
  EXPECT_GT(worst_miss(lens, false), 0.01) << "without the lens the marks' mapping should miss";
  // The residuals follow the lens: every found buoy within a fraction of a pixel.
  ASSERT_TRUE(calibration().buoy_rms_twips);
  EXPECT_LT(*calibration().buoy_rms_twips, 0.4 * 15);
}

TEST_F(CameraCheckScreenTest, LeavingTheSkierBuoysOutLeavesRowsThroughTheCentreAndNoLens) {
  const LensFrame lens(-0.05);
  show_frame(lens);
  mark_gates_and_complete(lens);
  ASSERT_EQ(list()->count(), course::kSurveyedBuoys);
  ASSERT_TRUE(lens_k()) << lens_text();
  int left_out = 0;
  for (int i = 0; i < list()->count(); ++i) {
    QListWidgetItem* item = list()->item(i);
    if (!item->text().startsWith("skier") || !(item->flags() & Qt::ItemIsUserCheckable)) continue;
    item->setCheckState(Qt::Unchecked);
    ++left_out;
  }
  ASSERT_GT(left_out, 0) << "no skier buoy was found to leave out";
  EXPECT_FALSE(lens_k()) << lens_text();
  EXPECT_NE(lens_text().find("cannot be determined"), std::string::npos) << lens_text();
  EXPECT_NE(lens_text().find("centre"), std::string::npos) << lens_text();
  EXPECT_FALSE(calibration().lens_corrected());
  EXPECT_GT(worst_miss(lens, true), 0.01);
}

TEST_F(CameraCheckScreenTest, AClickNearAGateBuoySnapsToItsCentreUnlessSnappingIsOff) {
  const LensFrame lens(0.0);
  show_frame(lens);
  // A first set-up from marks a few pixels off, as a rough first placing leaves them: the
  // calibration at hand tells how large a buoy is where the operator clicks.
  mark_gates_and_complete(lens, 2 * 15);
  ASSERT_TRUE(calibration().complete);
  struct Case {
    const char* option;
    GateBuoy gate;
    int point;
  };
  for (bool snap : {true, false}) {
    control<QCheckBox>("Grid_Setup", "chkSnap")->setChecked(snap);
    for (const Case& c : {Case{"upper_left_button", GateBuoy::UpperLeft, 3},
                          Case{"upper_right_button", GateBuoy::UpperRight, 1}}) {
      const course::SurveyedBuoy b = course::surveyed_buoys()[static_cast<std::size_t>(c.point - 1)];
      const PicturePoint2 truth = lens.seen_twips(b.x, b.y);
      const QPoint click(static_cast<int>(std::lround(truth.x / 15)) + 3,
                         static_cast<int>(std::lround(truth.y / 15)));
      control<QRadioButton>("Grid_Setup", c.option)->setChecked(true);
      QTest::mouseClick(&setup().canvas(), Qt::LeftButton, {}, click);
      const CalibrationPoint& mark = calibration().point(c.gate);
      if (snap) {
        EXPECT_NEAR(mark.screen_x, truth.x, 0.2 * 15) << c.option;
        EXPECT_NEAR(mark.screen_y, truth.y, 0.2 * 15) << c.option;
      } else {
        EXPECT_EQ(mark.screen_x, click.x() * 15.0) << c.option;
        EXPECT_EQ(mark.screen_y, click.y() * 15.0) << c.option;
      }
    }
  }
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

TEST_F(CameraCheckScreenTest, ASetupFileKeepsTheLensAndAnOldOneSaysItsLensWasNotChecked) {
  const LensFrame lens(-0.05);
  show_frame(lens);
  mark_gates_and_complete(lens);
  ASSERT_TRUE(calibration().lens_corrected()) << lens_text();
  const SetupLens checked = calibration().lens;
  const auto file = folder_ / "tower.ipt";
  dialogs_->file_answers.push_back(file.string());
  dialogs_->input_answers.push_back("tower, barrel lens");
  setup().save_setup_file();
  const SetupFileRead saved = read_setup_file(file);
  ASSERT_TRUE(saved.setup) << saved.error;
  // The lens as written, to the fifteen digits of a setup file's numbers.
  EXPECT_EQ(saved.setup->lens.state, SetupLens::State::Corrected);
  EXPECT_NEAR(saved.setup->lens.k, checked.k, 1e-14);
  EXPECT_NEAR(saved.setup->lens.k_error, checked.k_error, 1e-14);
  EXPECT_NEAR(saved.setup->lens.centre_x, checked.centre_x, 1e-9);
  EXPECT_NEAR(saved.setup->lens.unit_y, checked.unit_y, 1e-9);

  // The same set-up without its lens line, as a reader of 19 lines wrote it.
  SetupFile old = *saved.setup;
  old.lens = {};
  const auto old_file = folder_ / "old.ipt";
  ASSERT_TRUE(write_setup_file(old_file, old).ok);
  for (const auto& [path, lens_note] :
       {std::pair{old_file, "lens was not checked"}, std::pair{file, "The setup file's lens: k = "}}) {
    dialogs_->file_answers.push_back(path.string());
    setup().load_setup_file();
    wait_for_the_check();
    ASSERT_TRUE(calibration().complete);
    EXPECT_NE(lens_text().find(lens_note), std::string::npos) << lens_text();
    // The buoys on this frame determine the lens again either way.
    EXPECT_TRUE(calibration().lens_corrected()) << lens_text();
    EXPECT_LT(worst_miss(lens, true), 0.01);
  }
}

}  // namespace
}  // namespace pathvane::testing


#pragma once
// The setup screen, shown with a captured frame handed to it and the two state icons
// in the program folder, and helpers to drive it.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "core/projective.h"
#include "screens/drawing_canvas.h"
#include "screens/setup_screen.h"
#include "support/program_fixture.h"

namespace pathvane::testing {

inline const QRgb kWhite = qRgb(255, 255, 255);
inline const QRgb kMagenta = qRgb(255, 0, 255);
inline const QRgb kWater = qRgb(20, 70, 110);

class SetupScreenTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* icon : {"face02.ico", "msgbox03.ico"}) {
      std::filesystem::copy_file(std::filesystem::path(PATHVANE_BINARY_DIR) / icon, folder_ / icon);
    }
    QImage frame(720, 480, QImage::Format_RGB32);
    frame.fill(kWater);
    start();
    setup().set_capture({frame, frame, {}, 0});
    setup().show();
    QApplication::processEvents();
    ASSERT_TRUE(setup().loaded());
  }

  SetupScreen& setup() { return program_->setup_screen(); }
  RunState& state() { return program_->state(); }
  DrawingCanvas* canvas() { return control<DrawingCanvas>("Grid_Setup", "picture_area"); }
  QLineEdit* box(const char* name) { return control<QLineEdit>("Grid_Setup", name); }
  std::string text(const char* name) { return box(name)->text().toStdString(); }
  void type(const char* name, const char* value) { box(name)->setText(value); }
  void select(const char* option) { control<QRadioButton>("Grid_Setup", option)->setChecked(true); }
  void click_at_twips(int x, int y) {
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(x / 15, y / 15));
  }
  void press(const char* button) {
    QTest::mouseClick(control<QAbstractButton>("Grid_Setup", button), Qt::LeftButton);
  }
  QRgb layer_at_twips(int x, int y) { return canvas()->layer().pixel(x / 15, y / 15); }
  std::string icon() {
    return control<QLabel>("Grid_Setup", "grid_state_icon")
        ->property("picture_file")
        .toString()
        .toStdString();
  }
  bool icon_shown() { return !control<QLabel>("Grid_Setup", "grid_state_icon")->pixmap().isNull(); }
  bool visible(const char* name) { return control<QWidget>("Grid_Setup", name)->isVisible(); }

  // Picks the four gate buoys at twip positions (multiples of 15) in the order upper left,
  // upper right, lower left, lower right.
  void pick_all(const std::array<std::array<int, 2>, 4>& at) {
    const char* options[4] = {"upper_left_button", "upper_right_button", "lower_left_button",
                              "lower_right_button"};
    for (int i = 0; i < 4; ++i) {
      select(options[i]);
      click_at_twips(at[i][0], at[i][1]);
    }
  }
  void type_survey(const char* ul_x, const char* ul_y, const char* ur_x, const char* ur_y,
                   const char* ll_x, const char* ll_y, const char* lr_x, const char* lr_y) {
    type("ul_survey_x", ul_x);
    type("ul_survey_y", ul_y);
    type("ur_survey_x", ur_x);
    type("ur_survey_y", ur_y);
    type("ll_survey_x", ll_x);
    type("ll_survey_y", ll_y);
    type("lr_survey_x", lr_x);
    type("lr_survey_y", lr_y);
  }
  std::string log() { return file_bytes(working_file("results_file.txt")); }
  Calibration& calibration() { return state().calibration; }
  Coefficients coefficients() { return calibration().coefficients; }

  // A camera behind the lower gate; upper left, upper right, lower left, lower right.
  const std::array<std::array<int, 2>, 4> gate_{
      {{4560, 2400}, {6195, 2400}, {1500, 6600}, {9300, 6600}}};
  // Its far gate spans 109 pixels, 13% of the 800-pixel offscreen screen: Complete on
  // these marks warns.
  static constexpr const char* kGateBackRatio =
      "Warning - back ratio is 13% where 16% minimum is required";
};

}  // namespace pathvane::testing

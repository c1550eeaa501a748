#include "screens/setup_screen.h"


#include <QMouseEvent>
#include <cmath>

#include "core/course_overlay.h"
#include "screens/magnifier.h"
#include "screens/setup_fixture.h"
#include "screens/video_screen.h"

namespace pathvane::testing {
namespace {

TEST_F(SetupScreenTest, OpensWithItsStartingState) {
  QWidget* s = screen("Grid_Setup");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), "Grid Setup");
  EXPECT_TRUE(s->windowState() & Qt::WindowMaximized);
  for (const char* name : {"upper_left_x", "upper_left_y", "upper_right_x", "lower_right_y"})
    EXPECT_EQ(text(name), "auto");
  for (const char* name : {"ul_survey_x", "lr_survey_y"}) EXPECT_EQ(text(name), "input");
  EXPECT_EQ(text("jump_x"), "jump x");
  EXPECT_EQ(state().calibration.complete, false);
  EXPECT_EQ(state().calibration.grid, 1);
  EXPECT_EQ(setup().cross_radius(), 180.0);
  EXPECT_EQ(setup().cross_size(), 90);
  EXPECT_EQ(icon(), "msgbox03.ico");
  EXPECT_TRUE(icon_shown());
  EXPECT_FALSE(visible("btnAccuracyCheck"));
  EXPECT_FALSE(visible("gridLockedLabel"));
  EXPECT_EQ(control<QPushButton>("Grid_Setup", "grid_select")->text(), "Grid 1");
  EXPECT_EQ(control<QPushButton>("Grid_Setup", "Load")->text(), "Complete");
  // The captured frame is the picture, at its natural size at the top-left corner.
  EXPECT_EQ(canvas()->picture().size(), QSize(720, 480));
  EXPECT_EQ(canvas()->composed().pixel(10, 10), kWater);
  ASSERT_GT(canvas()->width(), 730) << canvas()->height();
  EXPECT_EQ(canvas()->composed().pixel(730, 10), kMagenta);
  EXPECT_EQ(canvas()->mapTo(s, QPoint(0, 0)).x(), 0);
}

TEST_F(SetupScreenTest, ControlsStandAtTheirPlaces) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int sw = area.width() * 15, sh = area.height() * 15;
  struct Place {
    const char* name;
    int left, top;  // twips
  };
  const Place places[] = {
      {"upper_left_x", 1080, 840},
      {"upper_left_y", 2040, 840},
      {"ll_survey_y", 2040, 1680},
      {"upper_right_x", sw - 2400, 840},
      {"lr_survey_y", sw - 1440, 1680},
      {"Label3", sw - 3360, 1440},
      {"Label6", 120, 1680},
      {"jump_y", 2400, 6000},
      {"grid_state_icon", 0, 2280},
      {"AdjustUp", sw - 1200, 3600},
      {"AdjustLeft", sw - 1440, 3840},
      {"AdjustRight", sw - 960, 3840},
      {"AdjustDown", sw - 1200, 4080},
      {"AdjustmentLabel", sw - 1440, 4680},
      {"CrossSizeLabel", sw - 1950, sh - 1400},
      {"Setup_Cross_size", sw - 2160, sh - 1160},
      {"chkboxGridLock", sw - 2400, 2160},
      {"Load", sw - 2000, 2640},
      {"ipt_file_description", 120, sh - 1400},
      {"ipt_file_description_2", 120, sh - 1000},
      {"gridLockedLabel", 3120, 4320},
  };
  for (const Place& p : places) {
    QWidget* w = control<QWidget>("Grid_Setup", p.name);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->x(), p.left / 15.0, 0.5) << p.name;
    EXPECT_NEAR(w->y(), p.top / 15.0, 0.5) << p.name;
  }
  QWidget* frame = control<QWidget>("Grid_Setup", "Frame1");
  EXPECT_NEAR(frame->x(), (sw - 9135) / 2 / 15.0, 0.5);
  EXPECT_NEAR(control<QWidget>("Grid_Setup", "upper_right_button")->x(), 6120 / 15.0, 0.5);
  EXPECT_EQ(control<QWidget>("Grid_Setup", "grid_state_icon")->width(), 32);
}

TEST_F(SetupScreenTest, ClickWithoutSelectedBuoyChangesNothing) {
  click_at_twips(4560, 3015);
  EXPECT_EQ(text("upper_left_x"), "auto");
  for (const CalibrationPoint& p : calibration().points) EXPECT_EQ(p.screen_x, 0.0);
  EXPECT_EQ(canvas()->layer().pixel(304, 201), qRgba(0, 0, 0, 0));
  EXPECT_EQ(canvas()->layer().pixel(0, 0), qRgba(0, 0, 0, 0));
}

// The drawing over the picture is made from the marks: a moved mark's cross goes with
// it, leaving the picture as it was where it stood (no scar in the background colour).
TEST_F(SetupScreenTest, PickingMovesTheMarkerAndItsCross) {
  select("upper_left_button");
  click_at_twips(4560, 3015);
  EXPECT_EQ(text("upper_left_x"), " 4560");
  EXPECT_EQ(text("upper_left_y"), " 3015");
  EXPECT_EQ(state().calibration.points[3].screen_x, 4560.0);
  EXPECT_EQ(state().calibration.points[3].screen_y, 3015.0);
  EXPECT_EQ(state().calibration.point(GateBuoy::UpperLeft).screen_x, 4560.0);
  EXPECT_EQ(text("upper_right_x"), "auto");
  // White cross of arm 90 twips (6 pixels) at the click; nothing at 9 pixels.
  EXPECT_EQ(layer_at_twips(4560 + 60, 3015), kWhite);
  EXPECT_EQ(layer_at_twips(4560, 3015 - 60), kWhite);
  EXPECT_EQ(canvas()->layer().pixel(304 + 9, 201), qRgba(0, 0, 0, 0));
  // Nothing is drawn where the mark stood before, at (0, 0).
  EXPECT_EQ(canvas()->layer().pixel(6, 0), qRgba(0, 0, 0, 0));
  EXPECT_EQ(canvas()->layer().pixel(0, 6), qRgba(0, 0, 0, 0));
  EXPECT_EQ(canvas()->composed().pixel(3, 3), kWater);
  EXPECT_EQ(state().calibration.complete, false);
  EXPECT_EQ(icon(), "msgbox03.ico");

  // A second pick takes the cross with it; the picture shows where it was.
  click_at_twips(6000, 3000);
  EXPECT_EQ(layer_at_twips(4560 + 60, 3015), qRgba(0, 0, 0, 0));
  EXPECT_EQ(canvas()->composed().pixel((4560 + 60) / 15, 3015 / 15), kWater);
  EXPECT_EQ(layer_at_twips(6000 + 60, 3000), kWhite);
}

// A mark at twips (15 j, 15 i) is drawn on pixel (j, i): its cross reaches as far either
// side, 6 pixels for arms of 90 twips.
TEST_F(SetupScreenTest, MarksAreDrawnCentredOnTheirPixels) {
  select("upper_left_button");
  click_at_twips(3000, 1500);  // pixel (200, 100)
  const QImage layer = canvas()->layer();
  for (int d = -6; d <= 6; ++d) {
    EXPECT_EQ(layer.pixel(200 + d, 100), kWhite) << d;
    EXPECT_EQ(layer.pixel(200, 100 + d), kWhite) << d;
  }
  for (int d : {-7, 7}) {
    EXPECT_EQ(qAlpha(layer.pixel(200 + d, 100)), 0) << d;
    EXPECT_EQ(qAlpha(layer.pixel(200, 100 + d)), 0) << d;
  }
  // One pixel thick.
  EXPECT_EQ(qAlpha(layer.pixel(205, 99)), 0);
  EXPECT_EQ(qAlpha(layer.pixel(205, 101)), 0);
  EXPECT_EQ(qAlpha(layer.pixel(199, 105)), 0);
  EXPECT_EQ(qAlpha(layer.pixel(201, 105)), 0);
}

// With the magnifier on, a click in the loupe places the chosen mark at the fractional
// point clicked, and Shift with the micro-adjust arrows moves it by an eighth of a pixel.
TEST_F(SetupScreenTest, TheMagnifierPlacesMarksBetweenPixels) {
  auto* loupe = control<Magnifier>("Grid_Setup", "Magnifier");
  ASSERT_NE(loupe, nullptr);
  EXPECT_FALSE(loupe->isVisible());  // off until asked for
  control<QCheckBox>("Grid_Setup", "chkMagnifier")->setChecked(true);
  EXPECT_TRUE(loupe->isVisible());
  control<QCheckBox>("Grid_Setup", "chkMagnify8")->setChecked(true);
  // The pointer over pixel (300, 160) of the picture: the loupe looks there.
  QMouseEvent move(QEvent::MouseMove, QPointF(300, 160), canvas()->mapToGlobal(QPointF(300, 160)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(canvas(), &move);
  EXPECT_DOUBLE_EQ(loupe->centre_x(), 4500);
  EXPECT_DOUBLE_EQ(loupe->centre_y(), 2400);
  select("upper_left_button");
  // Three loupe pixels right of the centre and two below: 3/8 and 2/8 of a pixel away.
  const QPoint centre(Magnifier::kSidePixels / 2, Magnifier::kSidePixels / 2);
  QTest::mouseClick(loupe, Qt::LeftButton, {}, centre + QPoint(3, 2));
  const CalibrationPoint& mark = calibration().point(GateBuoy::UpperLeft);
  EXPECT_DOUBLE_EQ(mark.screen_x, 4500 + 3.5 * 1.875);
  EXPECT_DOUBLE_EQ(mark.screen_y, 2400 + 2.5 * 1.875);
  EXPECT_EQ(text("upper_left_x"), " 4506.5625");
  // Shift with an arrow: an eighth of a pixel.
  QTest::mouseClick(control<QToolButton>("Grid_Setup", "AdjustRight"), Qt::LeftButton,
                    Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(mark.screen_x, 4500 + 4.5 * 1.875);
  QTest::mouseClick(control<QToolButton>("Grid_Setup", "AdjustUp"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(mark.screen_y, 2400 + 2.5 * 1.875 - 15);
  // M turns it off again, outside the boxes.
  canvas()->setFocus();
  QTest::keyClick(canvas(), Qt::Key_M);
  EXPECT_FALSE(loupe->isVisible());
}

// The loupe shows only the picture: with the pointer off the picture (or out of the
// canvas) it stands aside instead of leaving an empty black box, and it is back as soon as
// the pointer is over the picture again.
TEST_F(SetupScreenTest, TheLoupeStandsAsideOffThePicture) {
  auto* loupe = control<Magnifier>("Grid_Setup", "Magnifier");
  ASSERT_NE(loupe, nullptr);
  control<QCheckBox>("Grid_Setup", "chkMagnifier")->setChecked(true);
  const auto move_to = [this](QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, canvas()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas(), &move);
  };
  move_to({300, 160});
  EXPECT_TRUE(loupe->isVisible());
  move_to({760, 160});  // right of the 720-pixel picture
  EXPECT_FALSE(loupe->isVisible()) << "the loupe shows a black box off the picture";
  move_to({300, 200});
  EXPECT_TRUE(loupe->isVisible());
  EXPECT_DOUBLE_EQ(loupe->centre_x(), 4500);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(canvas(), &leave);
  EXPECT_FALSE(loupe->isVisible());
  EXPECT_TRUE(control<QCheckBox>("Grid_Setup", "chkMagnifier")->isChecked());
}

TEST_F(SetupScreenTest, DrawingSurvivesRepaintsAndClearingKeepsThePicture) {
  select("lower_right_button");
  click_at_twips(3000, 3000);
  canvas()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(canvas()->composed().pixel(204, 200), kWhite);
  EXPECT_EQ(canvas()->grab().toImage().pixel(204, 200), kWhite);
  setup().clear_picture();
  EXPECT_TRUE(canvas()->picture().isNull());
  EXPECT_EQ(canvas()->composed().pixel(204, 200), kWhite);
  EXPECT_EQ(canvas()->composed().pixel(100, 100), kMagenta);
  // Paste takes the picture the clipboard holds, such as the copy a capture leaves there.
  QImage water(720, 480, QImage::Format_RGB32);
  water.fill(kWater);
  QApplication::clipboard()->setImage(water);
  setup().paste_picture();
  setup().clear_drawing();
  EXPECT_EQ(canvas()->composed().pixel(204, 200), kWater);
}

TEST_F(SetupScreenTest, EveryBoxEditResetsTheSetUp) {
  const char* boxes[] = {"upper_left_x", "upper_left_y", "upper_right_x", "upper_right_y",
                         "lower_left_x", "lower_left_y", "lower_right_x", "lower_right_y",
                         "ul_survey_x",  "ul_survey_y",  "ur_survey_x",   "ur_survey_y",
                         "ll_survey_x",  "ll_survey_y",  "lr_survey_x",   "lr_survey_y",
                         "jump_x",       "jump_y"};
  for (const char* name : boxes) {
    state().calibration.complete = true;
    control<QLabel>("Grid_Setup", "grid_state_icon")->setProperty("picture_file", "face02.ico");
    control<QPushButton>("Grid_Setup", "btnAccuracyCheck")->show();
    control<QLabel>("Grid_Setup", "AccuracyIndicator_12")->show();
    QTest::keyClick(box(name), Qt::Key_5);
    EXPECT_EQ(state().calibration.complete, false) << name;
    EXPECT_EQ(icon(), "msgbox03.ico") << name;
    EXPECT_FALSE(visible("btnAccuracyCheck")) << name;
    EXPECT_FALSE(visible("AccuracyIndicator_12")) << name;
  }
}

TEST_F(SetupScreenTest, BoxFamiliesUpdateWhatTheyOwn) {
  type("upper_left_x", " 777");
  EXPECT_EQ(state().calibration.points[3].screen_x, 0.0);
  EXPECT_EQ(state().calibration.point(GateBuoy::UpperLeft).screen_x, 0.0);
  type("ul_survey_x", "12.5abc");
  EXPECT_EQ(state().calibration.points[3].survey_x, 12.5);
  type("ul_survey_x", "");
  EXPECT_EQ(state().calibration.points[3].survey_x, 0.0);
  type("lr_survey_y", " -259");
  EXPECT_EQ(state().calibration.points[2].survey_y, -259.0);
  type("ur_survey_x", "2.5");
  EXPECT_EQ(state().calibration.points[1].survey_x, 2.5);
  type("ll_survey_y", "  -.5e1");
  EXPECT_EQ(state().calibration.points[4].survey_y, -5.0);
  type("jump_x", "30.5");
  type("jump_y", "x");
  EXPECT_EQ(state().calibration.jump_x, 30.5);
  EXPECT_EQ(state().calibration.jump_x, 30.5);
  EXPECT_EQ(state().calibration.jump_y, 0.0);
  EXPECT_EQ(state().calibration.jump_y, 0.0);
}

TEST_F(SetupScreenTest, CompleteSolvesRecordsGridOneAndLogs) {
  pick_all(gate_);
  type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
  type("jump_x", "1.25");
  type("jump_y", "-20");
  box("ipt_file_description_2")->setText("north end");
  setup().show_gate_buoys();
  press("Load");
  EXPECT_EQ(dialogs_->message_texts(), std::vector<std::string>{kGateBackRatio});
  EXPECT_EQ(state().calibration.complete, true);
  EXPECT_TRUE(state().calibration.grid1_set);
  EXPECT_EQ(icon(), "face02.ico");
  EXPECT_TRUE(visible("btnAccuracyCheck"));
  // The drawing is cleared.
  EXPECT_EQ(layer_at_twips(4560, 2400), qRgba(0, 0, 0, 0));
  // Each pick maps to its survey values.
  const double survey[4][2] = {{0, 259}, {2.5, 259}, {0, 0}, {2.5, 0}};
  for (int i = 0; i < 4; ++i) {
    const auto course = screen_to_course(coefficients(), gate_[i][0], gate_[i][1]);
    ASSERT_TRUE(course);
    EXPECT_NEAR(course->x, survey[i][0], 1e-9);
    EXPECT_NEAR(course->y, survey[i][1], 1e-9);
  }
  const StoredGrid& g = calibration().grids[1];
  EXPECT_EQ(g.points[1].screen_x, 6195.0);  // point 1, upper right
  EXPECT_EQ(g.points[1].survey_y, 259.0);
  EXPECT_EQ(g.points[4].screen_x, 1500.0);  // point 4, lower left
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(g.coefficients[i], coefficients()[i]);
  EXPECT_EQ(g.jump_x, 1.25);
  EXPECT_EQ(g.jump_y, -20.0);
  EXPECT_EQ(g.description, "north end");
  EXPECT_EQ(log(),
            "03-07-2026 09:05:00 New Set-up now in place\r\n"
            "marked by hand on frame 0, 03-07-2026\r\n"
            "north end\r\n"
            "Grid Number:  1 \r\n"
            " \r\n"
            "Upper Left X,Y Pixels:  4560   2400\r\n"
            "Upper Left X,Y Survey: 0  259\r\n"
            " \r\n"
            "Lower Left X,Y Pixels:  1500   6600\r\n"
            "Lower Left X,Y Survey: 0  0\r\n"
            " \r\n"
            "Upper Right X,Y Pixels:  6195   2400\r\n"
            "Upper Right X,Y Survey: 2.5  259\r\n"
            " \r\n"
            "Lower Right X,Y Pixels:  9300   6600\r\n"
            "Lower Right X,Y Survey: 2.5  0\r\n"
            " \r\n"
            "Jump X,Y Survey: 1.25  -20\r\n"
            " \r\n");
}

// Once the set-up is complete the screen tells how much of the course one capture pixel
// spans at buoys 1 and 6. The gates are seen symmetrically, so 1 / (picture width of a row)
// runs linearly from the far gate (y 0) to the near one (y -259): far gate 1500 twips and
// near gate 7500 twips wide give 1636.5 twips at buoy 1 (27 m) and 5292.9 at buoy 6
// (232 m), so 2.5 m x 15 / width = 2.3 cm and 0.7 cm a pixel.
TEST_F(SetupScreenTest, CompleteTellsTheCamerasPrecisionUntilTheNextEdit) {
  auto* precision = control<QLabel>("Grid_Setup", "lblCameraPrecision");
  ASSERT_NE(precision, nullptr);
  EXPECT_FALSE(precision->isVisible());
  pick_all({{{4800, 2400}, {6300, 2400}, {1800, 6600}, {9300, 6600}}});
  type_survey("0", "0", "2.5", "0", "0", "-259", "2.5", "-259");
  EXPECT_FALSE(precision->isVisible());
  press("Load");
  ASSERT_EQ(state().calibration.complete, true);
  EXPECT_TRUE(precision->isVisible());
  EXPECT_EQ(precision->text().toStdString(),
            "Camera precision: one capture pixel spans 2.3 cm across the course at buoy 1 and "
            "0.7 cm at buoy 6");
  // An edit makes the set-up incomplete: nothing is told until it is complete again.
  type("jump_x", "1");
  EXPECT_FALSE(state().calibration.complete);
  EXPECT_FALSE(precision->isVisible());
  EXPECT_TRUE(precision->text().isEmpty());

  // A far camera: the far gate 16 pixels wide, the near gate 4800 twips; 14.1 cm and
  // 2.3 cm a pixel, and half a pixel at buoy 1 is more than 5 cm.
  pick_all({{{5400, 2400}, {5640, 2400}, {3120, 6600}, {7920, 6600}}});
  press("Load");
  EXPECT_TRUE(precision->isVisible());
  EXPECT_EQ(precision->text().toStdString(),
            "Camera precision: one capture pixel spans 14.1 cm across the course at buoy 1 and "
            "2.3 cm at buoy 6\n"
            "this camera cannot settle a 20 cm limit reliably: film with a longer lens or a "
            "higher resolution");
}

TEST_F(SetupScreenTest, CompleteRefusesBoxesStillHoldingTheirStartingText) {
  enum class Outcome { Unset, NotANumber, Solved };
  struct Case {
    const char* box;
    const char* value;
    Outcome outcome;
  };
  // Only the exact starting texts count as unset; any other text that is not a number is
  // refused as such (a coordinate box must hold a number).
  const Case cases[] = {
      {"lower_right_y", "auto", Outcome::Unset},
      {"lr_survey_y", "input", Outcome::Unset},
      {"upper_left_x", "Auto", Outcome::NotANumber},
      {"upper_left_x", " auto", Outcome::NotANumber},
      {"ul_survey_x", "input ", Outcome::NotANumber},
      {"ll_survey_y", "INPUT", Outcome::NotANumber},
      {"jump_x", "jump x", Outcome::Solved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box + std::string(" = '") + c.value + "'");
    pick_all(gate_);
    type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
    type(c.box, c.value);
    state().calibration.grid1_set = false;
    const std::size_t asked = dialogs_->questions.size();
    const std::size_t log_size = log().size();
    press("Load");
    if (c.outcome != Outcome::NotANumber) {
      EXPECT_GT(log().size(), log_size);  // the entry is appended either way
      EXPECT_NE(log().find("New Set-up now in place", log_size), std::string::npos);
    }
    if (c.outcome == Outcome::Unset) {
      ASSERT_EQ(dialogs_->questions.size(), asked + 1);
      const MessageRequest& m = dialogs_->questions.back().message;
      EXPECT_EQ(m.text, "Warning - Not all parameters have been set up on grid");
      EXPECT_EQ(m.title, "Error Message");
      EXPECT_EQ(m.icon, DialogIcon::Exclamation);
      EXPECT_EQ(state().calibration.complete, false);
      EXPECT_FALSE(state().calibration.grid1_set);
      EXPECT_EQ(icon(), "msgbox03.ico");
    } else if (c.outcome == Outcome::NotANumber) {
      ASSERT_EQ(dialogs_->questions.size(), asked + 1);
      const MessageRequest& m = dialogs_->questions.back().message;
      EXPECT_NE(m.text.find("(" + std::string(c.box) + ") holds \"" + c.value + "\""),
                std::string::npos)
          << m.text;
      EXPECT_EQ(state().calibration.complete, false);
      EXPECT_FALSE(state().calibration.grid1_set);
      EXPECT_EQ(log().size(), log_size);
    } else {
      // Solved: only the far gate's back-ratio warning.
      ASSERT_EQ(dialogs_->questions.size(), asked + 1);
      EXPECT_EQ(dialogs_->questions.back().message.text, kGateBackRatio);
      EXPECT_EQ(state().calibration.complete, true);
      EXPECT_TRUE(state().calibration.grid1_set);
    }
  }
}

// A survey value typed with a decimal comma, or any other text that is not wholly a
// number, is refused by Complete (and by Save) with a message naming the box and its
// text; nothing of the set-up, the log or the files changes.
TEST_F(SetupScreenTest, SurveyBoxesThatAreNotWhollyNumbersAreRefused) {
  pick_all(gate_);
  type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
  press("Load");
  ASSERT_EQ(state().calibration.complete, true);
  const Coefficients solved = coefficients();
  const StoredGrid grid = state().calibration.grids[1];
  const struct {
    const char* typed;
    const char* hint;
  } cases[] = {
      {"2,5", "Use a point, not a comma, as the decimal separator: 2.5."},
      {"abc", "Type the survey value in metres, for example 2.5."},
      {"2.5abc", "Type the survey value in metres, for example 2.5."},
      {"", "Type the survey value in metres, for example 2.5."},
      {"2.5 m", "Type the survey value in metres, for example 2.5."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    QLineEdit* lr_x = box("lr_survey_x");
    lr_x->selectAll();
    QTest::keyClick(lr_x, Qt::Key_Delete);
    QTest::keyClicks(lr_x, k.typed);
    dialogs_->questions.clear();
    const std::string log_before = log();
    press("Load");
    ASSERT_EQ(dialogs_->message_texts().size(), 1u);
    EXPECT_EQ(dialogs_->message_texts()[0],
              "The survey x box of the lower right buoy (lr_survey_x) holds \"" +
                  std::string(k.typed) + "\", which is not a number. " + k.hint +
                  " Nothing of the set-up has changed: it stays not complete, as the edit of "
                  "a box left it, until Complete succeeds.");
    EXPECT_EQ(dialogs_->questions[0].message.title, "Error Message");
    EXPECT_EQ(state().calibration.complete, false);  // the edit made it not complete
    EXPECT_EQ(icon(), "msgbox03.ico");
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(coefficients()[i], solved[i]) << "c" << i;
    EXPECT_TRUE(state().calibration.grids[1] == grid);
    EXPECT_EQ(log(), log_before);

    // Nor is it saved as some other number.
    dialogs_->questions.clear();
    dialogs_->file_answers.push_back((folder_ / "comma.ipt").string());
    setup().save_setup_file();
    ASSERT_EQ(dialogs_->message_texts().size(), 1u);
    EXPECT_NE(dialogs_->message_texts()[0].find("The setup data file was not saved."),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "comma.ipt"));
    dialogs_->file_answers.clear();
  }

  // Blanks around a number are fine.
  box("lr_survey_x")->setText(" 2.5 ");
  dialogs_->questions.clear();
  press("Load");
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_EQ(state().calibration.complete, true);
}

// A screen position typed into a box is used by everything: it moves that gate mark, and
// the solve, the log and the checks all use it; text that is not a number is refused.
TEST_F(SetupScreenTest, ATypedScreenPositionMovesTheMarkAndIsSolvedFrom) {
  pick_all(gate_);
  type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
  QLineEdit* ul_x = box("upper_left_x");
  ul_x->selectAll();
  QTest::keyClick(ul_x, Qt::Key_Delete);
  QTest::keyClicks(ul_x, "5000");
  EXPECT_EQ(state().calibration.point(GateBuoy::UpperLeft).screen_x, 5000.0);
  EXPECT_EQ(state().calibration.points[3].screen_x, 5000.0);
  EXPECT_EQ(state().calibration.point(GateBuoy::UpperLeft).screen_y, 2400.0);
  // The mark and its cross stand at the new place, and nothing at the old one.
  EXPECT_EQ(layer_at_twips(5000 + 60, 2400), kWhite);
  EXPECT_EQ(layer_at_twips(4560 + 60, 2400), qRgba(0, 0, 0, 0));

  press("Load");
  // Its far gate now spans 1195 twips, just under 80 pixels.
  ASSERT_EQ(dialogs_->message_texts(),
            std::vector<std::string>{"Warning - back ratio is 9% where 16% minimum is required"});
  ASSERT_EQ(state().calibration.complete, true);
  const auto upper_left = screen_to_course(coefficients(), 5000, 2400);
  ASSERT_TRUE(upper_left);
  EXPECT_NEAR(upper_left->x, 0, 1e-9);
  EXPECT_NEAR(upper_left->y, 259, 1e-9);
  EXPECT_NE(log().find("Upper Left X,Y Pixels: 5000   2400\r\n"), std::string::npos) << log();
  EXPECT_EQ(state().calibration.grids[1].points[3].screen_x, 5000.0);  // point 3, upper left, screen x

  // Text that is not a number moves nothing and is refused.
  dialogs_->questions.clear();
  const std::size_t log_size = log().size();
  const Coefficients before = coefficients();
  QLineEdit* lr_y = box("lower_right_y");
  lr_y->selectAll();
  QTest::keyClick(lr_y, Qt::Key_Delete);
  QTest::keyClicks(lr_y, "66OO");
  EXPECT_EQ(state().calibration.point(GateBuoy::LowerRight).screen_y, 66.0);  // "66" was a number on the way
  press("Load");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0],
            "The screen y box of the lower right buoy (lower_right_y) holds \"66OO\", which is "
            "not a number. Type the position in twips, or pick the buoy on the picture. Nothing "
            "of the set-up has changed: it stays not complete, as the edit of a box left it, "
            "until Complete succeeds.");
  EXPECT_FALSE(state().calibration.complete);
  EXPECT_EQ(log().size(), log_size);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(coefficients()[i], before[i]) << "c" << i;

  // A position written into a box by other means than typing is also what Complete uses.
  lr_y->setText("6615");
  dialogs_->questions.clear();
  press("Load");
  ASSERT_EQ(dialogs_->message_texts(),
            std::vector<std::string>{"Warning - back ratio is 9% where 16% minimum is required"});
  EXPECT_EQ(state().calibration.points[2].screen_y, 6615.0);
  EXPECT_EQ(state().calibration.point(GateBuoy::LowerRight).screen_y, 6615.0);
  const auto lower_right = screen_to_course(coefficients(), 9300, 6615);
  ASSERT_TRUE(lower_right);
  EXPECT_NEAR(lower_right->x, 2.5, 1e-9);
  EXPECT_NEAR(lower_right->y, 0, 1e-9);
  EXPECT_NE(log().find("Lower Right X,Y Pixels:  9300  6615\r\n"), std::string::npos);
}

TEST_F(SetupScreenTest, SingularSystemKeepsThePreviousCoefficients) {
  pick_all(gate_);
  type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
  press("Load");
  ASSERT_EQ(state().calibration.complete, true);
  ASSERT_EQ(dialogs_->message_texts(), std::vector<std::string>{kGateBackRatio});
  dialogs_->questions.clear();
  const Coefficients before = coefficients();
  // Upper right picked on top of upper left.
  select("upper_right_button");
  click_at_twips(gate_[0][0], gate_[0][1]);
  const std::size_t log_size = log().size();
  press("Load");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0], "No Unique Solution - Re-enter data");
  EXPECT_EQ(dialogs_->questions[0].message.title, "Error Message");
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(coefficients()[i], before[i]) << "c" << i;
  EXPECT_EQ(state().calibration.complete, false);
  EXPECT_EQ(icon(), "msgbox03.ico");
  EXPECT_FALSE(visible("btnAccuracyCheck"));
  EXPECT_GT(log().size(), log_size);
}

TEST_F(SetupScreenTest, ThreePicksOnALineSolveWithoutCrashOrDrawing) {
  pick_all({{{1500, 3000}, {3000, 3000}, {4500, 3000}, {6000, 6000}}});
  type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
  press("Load");
  // Nearly singular, not exactly: solved without a warning but the narrow far gate's
  // (100 pixels), as meaningless coefficients.
  EXPECT_EQ(dialogs_->message_texts(),
            std::vector<std::string>{"Warning - back ratio is 12% where 16% minimum is required"});
  EXPECT_TRUE(calibration().complete);
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(std::isfinite(coefficients()[i])) << "c" << i;
  setup().clear_drawing();
  setup().show_whole_course();  // maps through whatever came out; never draws at infinity
  // Every position with an image on the canvas got its cross; nothing else was drawn.
  const QImage layer = canvas()->layer();
  int on_canvas = 0;
  for (const CoursePosition& p : boat_guide_positions(coefficients())) {
    const QPoint at(static_cast<int>(std::lround(p.screen_x / 15)),
                    static_cast<int>(std::lround(p.screen_y / 15)));
    if (!layer.rect().contains(at)) continue;
    ++on_canvas;
    EXPECT_EQ(layer.pixel(at), kWhite) << p.course_x << " " << p.course_y;
  }
  int drawn = 0;
  for (int y = 0; y < layer.height(); ++y)
    for (int x = 0; x < layer.width(); ++x) drawn += qAlpha(layer.pixel(x, y)) != 0;
  EXPECT_EQ(drawn > 0, on_canvas > 0);
}

TEST_F(SetupScreenTest, LockIsRefusedUntilAllFourBuoysArePicked) {
  auto* lock = control<QCheckBox>("Grid_Setup", "chkboxGridLock");
  QTest::mouseClick(lock, Qt::LeftButton);
  EXPECT_FALSE(lock->isChecked());
  EXPECT_FALSE(visible("gridLockedLabel"));
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].message.text,
            "Cannot Lock Grid Until buoy positions have been entered for all four buoys");
  EXPECT_EQ(dialogs_->questions[0].message.icon, DialogIcon::None);
  EXPECT_EQ(dialogs_->questions[0].message.title, kApplicationTitle);

  // Only the x boxes count, and typed text counts as entered.
  type("upper_left_x", "1");
  type("upper_right_x", "x");
  type("lower_left_x", " auto");
  type("lower_right_x", "0");
  QTest::mouseClick(lock, Qt::LeftButton);
  EXPECT_TRUE(lock->isChecked());
  EXPECT_TRUE(visible("gridLockedLabel"));
  QTest::mouseClick(lock, Qt::LeftButton);
  EXPECT_FALSE(visible("gridLockedLabel"));
}

TEST_F(SetupScreenTest, LockedPickMovesAllFourMarkers) {
  pick_all(gate_);
  control<QCheckBox>("Grid_Setup", "chkboxGridLock")->setChecked(true);
  ASSERT_TRUE(visible("gridLockedLabel"));
  select("upper_left_button");
  click_at_twips(gate_[0][0] + 150, gate_[0][1]);
  EXPECT_EQ(text("upper_left_x"), " 4710");
  EXPECT_EQ(text("upper_right_x"), " 6345");
  EXPECT_EQ(text("lower_left_x"), " 1650");
  EXPECT_EQ(text("lower_right_x"), " 9450");
  EXPECT_EQ(text("lower_right_y"), " 6600");
  EXPECT_EQ(state().calibration.points[2].screen_x, 9450.0);
  EXPECT_EQ(state().calibration.point(GateBuoy::LowerRight).screen_x, 9450.0);
  EXPECT_EQ(state().calibration.points[4].screen_x, 1650.0);
}

TEST_F(SetupScreenTest, MicroAdjustMovesSelectedOrAllLocked) {
  pick_all(gate_);
  press("Load");
  // Unlocked, lower right selected: only the lower right marker moves.
  select("lower_right_button");
  press("AdjustRight");
  EXPECT_EQ(text("lower_right_x"), " 9315");
  EXPECT_EQ(text("upper_left_x"), " 4560");
  EXPECT_EQ(state().calibration.points[2].screen_x, 9315.0);

  // Locked with no option selected: all four move up 15 twips; a click does nothing.
  auto* lr = control<QRadioButton>("Grid_Setup", "lower_right_button");
  lr->setAutoExclusive(false);
  lr->setChecked(false);
  lr->setAutoExclusive(true);
  control<QCheckBox>("Grid_Setup", "chkboxGridLock")->setChecked(true);
  state().calibration.complete = true;
  press("AdjustUp");
  EXPECT_EQ(text("upper_left_y"), " 2385");
  EXPECT_EQ(text("upper_right_y"), " 2385");
  EXPECT_EQ(text("lower_left_y"), " 6585");
  EXPECT_EQ(text("lower_right_y"), " 6585");
  EXPECT_EQ(state().calibration.points[3].screen_y, 2385.0);
  EXPECT_EQ(state().calibration.complete, false);
  click_at_twips(300, 300);
  EXPECT_EQ(text("upper_left_x"), " 4560");

  // Unlocked and nothing selected: nothing moves.
  control<QCheckBox>("Grid_Setup", "chkboxGridLock")->setChecked(false);
  press("AdjustLeft");
  press("AdjustDown");
  EXPECT_EQ(text("upper_left_x"), " 4560");
  EXPECT_EQ(text("upper_left_y"), " 2385");

  // No bounds: a marker may go to negative coordinates.
  type("upper_left_x", "x");
  select("upper_left_button");
  click_at_twips(0, 15);
  press("AdjustLeft");
  press("AdjustUp");
  press("AdjustUp");
  EXPECT_EQ(text("upper_left_x"), "-15");
  EXPECT_EQ(text("upper_left_y"), "-15");
}

TEST_F(SetupScreenTest, CrossSizeSetsNewCrossesOnly) {
  auto* size = control<QScrollBar>("Grid_Setup", "Setup_Cross_size");
  EXPECT_EQ(size->minimum(), 15);
  EXPECT_EQ(size->maximum(), 105);
  EXPECT_EQ(size->singleStep(), 15);
  EXPECT_EQ(size->pageStep(), 15);
  size->setValue(15);
  EXPECT_EQ(setup().cross_size(), 15);
  EXPECT_EQ(setup().cross_radius(), 180.0);  // captured at load, not when the value changes
  select("upper_left_button");
  click_at_twips(3000, 3000);
  EXPECT_EQ(canvas()->layer().pixel(201, 200), kWhite);
  EXPECT_EQ(canvas()->layer().pixel(203, 200), qRgba(0, 0, 0, 0));
  // Another buoy's cross takes the new size; the first keeps the size it was drawn with.
  control<QScrollBar>("Grid_Setup", "Setup_Cross_size")->setValue(60);
  select("upper_right_button");
  click_at_twips(6000, 3000);
  EXPECT_EQ(canvas()->layer().pixel(400 + 3, 200), kWhite);
  EXPECT_EQ(canvas()->layer().pixel(400 + 6, 200), qRgba(0, 0, 0, 0));
  EXPECT_EQ(canvas()->layer().pixel(201, 200), kWhite);
  EXPECT_EQ(canvas()->layer().pixel(203, 200), qRgba(0, 0, 0, 0));
}

TEST_F(SetupScreenTest, DraggingTheLabelsMovesThemAndTheScrollBar) {
  auto* label = control<QLabel>("Grid_Setup", "CrossSizeLabel");
  auto* size = control<QScrollBar>("Grid_Setup", "Setup_Cross_size");
  const QPoint label_at = label->pos(), bar_at = size->pos();
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), label->mapToGlobal(QPointF(25, 15)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(label, &move);
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(25, 15));
  EXPECT_EQ(label->pos(), label_at + QPoint(20, 10));
  EXPECT_EQ(size->pos(), bar_at + QPoint(20, 10));
  EXPECT_EQ(size->value(), 90);
  // After the release, moves no longer drag.
  QMouseEvent later(QEvent::MouseMove, QPointF(50, 50), label->mapToGlobal(QPointF(50, 50)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(label, &later);
  EXPECT_EQ(label->pos(), label_at + QPoint(20, 10));

  auto* locked = control<QLabel>("Grid_Setup", "gridLockedLabel");
  const QPoint locked_at = locked->pos();
  QTest::mousePress(locked, Qt::LeftButton, {}, QPoint(40, 20));
  QMouseEvent drag(QEvent::MouseMove, QPointF(10, 30), locked->mapToGlobal(QPointF(10, 30)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(locked, &drag);
  EXPECT_EQ(locked->pos(), locked_at + QPoint(-30, 10));
  EXPECT_EQ(size->pos(), bar_at + QPoint(20, 10));
}

TEST_F(SetupScreenTest, ExitWhenCompleteRestoresGridOneAndDrawsTheGate) {
  pick_all(gate_);
  type_survey("0", "259", "2.5", "259", "0", "0", "2.5", "0");
  type("jump_x", "3");
  press("Load");
  ASSERT_EQ(dialogs_->message_texts(), std::vector<std::string>{kGateBackRatio});
  dialogs_->questions.clear();
  const Coefficients solved = coefficients();
  // Grid 2 being edited: other points and coefficients in place.
  state().calibration.grid = 2;
  for (int i = 1; i <= 8; ++i) state().calibration.coefficients[i] = 0;
  state().calibration.points[1].screen_x = 1;
  state().calibration.jump_x = 99;
  state().calibration.complete = true;
  setup().leave_setup();
  EXPECT_FALSE(screen("Grid_Setup")->isVisible());
  EXPECT_TRUE(screen("fSelect")->isVisible());
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_EQ(state().calibration.grid, 1);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(coefficients()[i], solved[i]);
  EXPECT_EQ(state().calibration.points[1].screen_x, 6195.0);
  EXPECT_EQ(state().calibration.point(GateBuoy::UpperRight).screen_x, 6195.0);
  EXPECT_EQ(state().calibration.jump_x, 3.0);
  // Crosses of 100 twips and the two side lines.
  EXPECT_EQ(layer_at_twips(6195 + 90, 2400), kWhite);
  EXPECT_EQ(canvas()->layer().pixel((6195 + 9300) / 30, (2400 + 6600) / 30), kWhite);
}

TEST_F(SetupScreenTest, ExitWhenNotCompleteAsks) {
  pick_all(gate_);
  dialogs_->message_answers.push_back(DialogAnswer::No);
  setup().leave_setup();
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  const MessageRequest& q = dialogs_->questions[0].message;
  EXPECT_EQ(q.text, "Do you want to leave the grid setup with the grid setup not complete?");
  EXPECT_EQ(q.title, "Grid Setup Error");
  EXPECT_EQ(q.buttons, DialogButtons::YesNo);
  EXPECT_EQ(q.icon, DialogIcon::None);
  EXPECT_TRUE(screen("Grid_Setup")->isVisible());
  EXPECT_EQ(text("upper_left_x"), " 4560");

  dialogs_->message_answers.push_back(DialogAnswer::Yes);
  setup().leave_setup();
  EXPECT_FALSE(screen("Grid_Setup")->isVisible());
  EXPECT_TRUE(screen("fSelect")->isVisible());

  // Shown again, the load steps do not run a second time.
  setup().show();
  EXPECT_EQ(text("upper_left_x"), " 4560");
  EXPECT_EQ(state().calibration.point(GateBuoy::UpperLeft).screen_x, 4560.0);
}

TEST_F(SetupScreenTest, ClosingTheWindowLeavesLikeExit) {
  dialogs_->message_answers.push_back(DialogAnswer::No);
  EXPECT_FALSE(screen("Grid_Setup")->close());
  EXPECT_TRUE(screen("Grid_Setup")->isVisible());
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].message.title, "Grid Setup Error");
  screen("Grid_Setup")->close();  // answered Yes
  EXPECT_FALSE(screen("Grid_Setup")->isVisible());
  EXPECT_TRUE(screen("fSelect")->isVisible());
  EXPECT_FALSE(program_->ended());
}

TEST_F(SetupScreenTest, PictureCommands) {
  // Cancelled dialog: unchanged, silent.
  setup().load_picture();
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  const FileRequest& request = dialogs_->questions[0].file;
  EXPECT_EQ(request.filter,
            "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Jump Picture Files (*.gif)|*.gif|"
            "Jump Picture Files (*.bmp)|*.bmp|Jump Picture Files (*.jpg)|*.jpg|");
  EXPECT_EQ(request.filter_index, 4);
  EXPECT_EQ(canvas()->picture().size(), QSize(720, 480));

  // Not a picture: unchanged, silent.
  const auto not_picture = folder_ / "notes.bmp";
  {
    std::FILE* f = std::fopen(not_picture.c_str(), "wb");
    std::fputs("hello", f);
    std::fclose(f);
  }
  dialogs_->file_answers.push_back(not_picture.string());
  setup().load_picture();
  EXPECT_EQ(canvas()->picture().size(), QSize(720, 480));

  QImage other(64, 48, QImage::Format_RGB32);
  other.fill(Qt::red);
  const auto bmp = folder_ / "frame.bmp";
  ASSERT_TRUE(other.save(QString::fromStdString(bmp.string())));
  dialogs_->file_answers.push_back(bmp.string());
  setup().load_picture();
  EXPECT_EQ(canvas()->picture().size(), QSize(64, 48));
  EXPECT_EQ(dialogs_->message_texts().size(), 0u);

  setup().clear_picture();
  EXPECT_TRUE(canvas()->picture().isNull());
  QApplication::clipboard()->clear();
  setup().paste_picture();  // nothing to paste: no picture, no crash
  EXPECT_TRUE(canvas()->picture().isNull());
  QImage newer(100, 50, QImage::Format_RGB32);
  newer.fill(Qt::green);
  QApplication::clipboard()->setImage(newer);
  setup().paste_picture();
  EXPECT_EQ(canvas()->picture().size(), QSize(100, 50));
  EXPECT_EQ(state().calibration.complete, false);
}

TEST_F(SetupScreenTest, DrawBuoysDrawsCirclesAndCentreMarks) {
  pick_all(gate_);
  control<QScrollBar>("Grid_Setup", "Setup_Cross_size")->setValue(60);
  setup().show_gate_buoys();
  EXPECT_EQ(setup().cross_radius(), 120.0);
  EXPECT_EQ(layer_at_twips(4560 + 120, 2400), kWhite);            // circle
  EXPECT_EQ(layer_at_twips(4560, 2400), kWhite);                  // centre dot
  EXPECT_EQ(layer_at_twips(4560 + 60, 2400), qRgba(0, 0, 0, 0));  // no cross any more
}

TEST_F(SetupScreenTest, ShowCourseSkipsPositionsWithoutImage) {
  // All-zero coefficients (nothing solved): no position has an image, nothing is drawn.
  setup().show_whole_course();
  const QImage layer = canvas()->layer();
  for (int y = 0; y < layer.height(); y += 3)
    for (int x = 0; x < layer.width(); x += 3) ASSERT_EQ(qAlpha(layer.pixel(x, y)), 0);
}

class SetupScreenWithoutIcons : public ProgramTest {};

TEST_F(SetupScreenWithoutIcons, MissingIconLeavesTheImageEmpty) {
  QImage elsewhere(40, 30, QImage::Format_RGB32);
  elsewhere.fill(Qt::blue);
  QApplication::clipboard()->setImage(elsewhere);  // the clipboard is not the screen's source
  start();  // no frame handed to the screen: no picture
  SetupScreen& setup = program_->setup_screen();
  setup.show();
  auto* icon = control<QLabel>("Grid_Setup", "grid_state_icon");
  EXPECT_TRUE(icon->pixmap().isNull());
  EXPECT_EQ(icon->property("picture_file").toString(), "msgbox03.ico");
  EXPECT_TRUE(setup.canvas().picture().isNull());
  control<QLineEdit>("Grid_Setup", "jump_x")->setText("1");
  EXPECT_TRUE(icon->pixmap().isNull());
  EXPECT_TRUE(dialogs_->questions.empty());
}

}  // namespace
}  // namespace pathvane::testing

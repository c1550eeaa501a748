#include "screens/setup_layout.h"

#include <QPalette>
#include <array>

#include "core/twips.h"

namespace pathvane {
namespace {

// How a control's designed place is kept when the screen is loaded.
enum class Anchor {
  None,         // where it was designed
  Right,        // left edge at the screen's width less `from_edge`
  Bottom,       // top edge at the screen's height less `from_edge`
  RightBottom,  // left at width less `from_edge`, top at height less `from_bottom`
  Centre,       // centred across the screen
};

struct Place {
  const char* name;
  int left, top, width, height;  // twips
  Anchor anchor = Anchor::None;
  int from_edge = 0;
  int from_bottom = 0;
};

// clang-format off
constexpr std::array kPlaces{
    // Gate buoy selection, and its options left to right.
    Place{"Frame1", 120, 120, 9135, 615, Anchor::Centre},
    Place{"lower_left_button", 240, 240, 1335, 255},
    Place{"upper_left_button", 1680, 240, 1335, 255},
    Place{"upper_right_button", 6120, 240, 1335, 255},
    Place{"lower_right_button", 7680, 240, 1335, 255},
    // Coordinate boxes: the left buoys' at the designed place, the right buoys' at the
    // screen's right edge; screen rows at 840 and 1440, survey rows under them.
    Place{"upper_left_x", 1080, 840, 975, 285},   Place{"upper_left_y", 2040, 840, 1095, 285},
    Place{"ul_survey_x", 1080, 1080, 975, 285},   Place{"ul_survey_y", 2040, 1080, 1095, 285},
    Place{"lower_left_x", 1080, 1440, 975, 285},  Place{"lower_left_y", 2040, 1440, 1095, 285},
    Place{"ll_survey_x", 1080, 1680, 975, 285},   Place{"ll_survey_y", 2040, 1680, 1095, 285},
    Place{"upper_right_x", 7200, 840, 975, 285, Anchor::Right, 2400},
    Place{"upper_right_y", 8160, 840, 1095, 285, Anchor::Right, 1440},
    Place{"ur_survey_x", 7200, 1080, 975, 285, Anchor::Right, 2400},
    Place{"ur_survey_y", 8160, 1080, 1095, 285, Anchor::Right, 1440},
    Place{"lower_right_x", 7200, 1440, 975, 285, Anchor::Right, 2400},
    Place{"lower_right_y", 8160, 1440, 1095, 285, Anchor::Right, 1440},
    Place{"lr_survey_x", 7200, 1680, 975, 285, Anchor::Right, 2400},
    Place{"lr_survey_y", 8160, 1680, 1095, 285, Anchor::Right, 1440},
    Place{"Label11", 120, 840, 945, 255},   Place{"Label14", 120, 1080, 945, 255},
    Place{"Label5", 120, 1440, 945, 255},   Place{"Label6", 120, 1680, 945, 255},
    Place{"Label1", 6240, 840, 945, 255, Anchor::Right, 3360},
    Place{"Label2", 6240, 1080, 945, 255, Anchor::Right, 3360},
    Place{"Label3", 6240, 1440, 945, 255, Anchor::Right, 3360},
    Place{"Label4", 6240, 1680, 945, 255, Anchor::Right, 3360},
    // Jump point, state icon and the setup file's descriptions.
    Place{"Label7", 360, 6000, 1000, 285},
    Place{"jump_x", 1440, 6000, 975, 285},
    Place{"jump_y", 2400, 6000, 975, 285},
    Place{"grid_state_icon", 0, 2280, 480, 480},
    Place{"ipt_file_description", 120, 9000, 6000, 285, Anchor::Bottom, 1400},
    Place{"ipt_file_description_2", 120, 9400, 6000, 285, Anchor::Bottom, 1000},
    // The column of buttons at the right edge.
    Place{"chkboxGridLock", 6360, 2160, 1815, 255, Anchor::Right, 2400},
    Place{"Load", 7200, 2640, 1455, 375, Anchor::Right, 2000},
    Place{"chkMagnifier", 6360, 3090, 1815, 255, Anchor::Right, 2400},
    Place{"chkMagnify8", 6360, 3345, 1815, 255, Anchor::Right, 2400},
    Place{"chkSnap", 6360, 3585, 900, 255, Anchor::Right, 2400},
    // The buoys found on the set-up frame and the lens, left of the accuracy frames.
    Place{"fmCameraCheck", 2400, 6600, 4200, 2700, Anchor::RightBottom, 6700, 2900},
    Place{"grid_select", 7200, 5160, 1455, 375, Anchor::Right, 2000},
    Place{"show_alignment", 7200, 5640, 1455, 375, Anchor::Right, 2000},
    Place{"btnShowAllBuoys", 7200, 6120, 1455, 375, Anchor::Right, 2000},
    // Micro-adjust arrows, overlapping at their corners; cross size; grid lock.
    Place{"AdjustUp", 8400, 3600, 480, 480, Anchor::Right, 1200},
    Place{"AdjustLeft", 8160, 3840, 480, 480, Anchor::Right, 1440},
    Place{"AdjustRight", 8640, 3840, 480, 480, Anchor::Right, 960},
    Place{"AdjustDown", 8400, 4080, 480, 480, Anchor::Right, 1200},
    Place{"AdjustmentLabel", 8160, 4680, 1215, 255, Anchor::Right, 1440},
    Place{"CrossSizeLabel", 7560, 5880, 1455, 255, Anchor::RightBottom, 1950, 1400},
    Place{"Setup_Cross_size", 7440, 6120, 1695, 255, Anchor::RightBottom, 2160, 1160},
    Place{"gridLockedLabel", 3120, 4320, 4335, 735},
    // Accuracy check.
    Place{"btnAccuracyCheck", 7200, 6600, 1455, 375, Anchor::Right, 2000},
    Place{"fmAccuracyDisplay", 6960, 7080, 1935, 855, Anchor::Right, 2240},
    Place{"optStandardAccuracy", 120, 240, 1695, 255},
    Place{"optAdvancedAccuracy", 120, 540, 1695, 255},
    Place{"fmAccuracyConfig", 6960, 8040, 1935, 1095, Anchor::Right, 2240},
    Place{"optDisplayDistance", 120, 240, 1695, 255},
    Place{"optDetailMeasurement", 120, 510, 1695, 255},
    Place{"optHomolgationLevel", 120, 780, 1695, 255},
    Place{"btnClearAccuracy", 6960, 9240, 1935, 375, Anchor::Right, 2240},
};
// clang-format on

int px(int twips_value) {
  return twips::nearest_pixel(twips_value);
}

QWidget* control(QWidget& screen, const char* name) {
  return screen.findChild<QWidget*>(QString::fromLatin1(name));
}

}  // namespace

void place_setup_controls(QWidget& screen) {
  for (const Place& p : kPlaces) {
    if (QWidget* w = control(screen, p.name)) {
      w->setGeometry(px(p.left), px(p.top), px(p.width), px(p.height));
    }
  }
}

void anchor_setup_controls(QWidget& screen, QSize screen_px) {
  const int sw = static_cast<int>(twips::from_pixels(screen_px.width()));
  const int sh = static_cast<int>(twips::from_pixels(screen_px.height()));
  for (const Place& p : kPlaces) {
    QWidget* w = control(screen, p.name);
    if (!w) continue;
    switch (p.anchor) {
      case Anchor::None:
        break;
      case Anchor::Right:
        w->move(px(sw - p.from_edge), px(p.top));
        break;
      case Anchor::Bottom:
        w->move(px(p.left), px(sh - p.from_edge));
        break;
      case Anchor::RightBottom:
        w->move(px(sw - p.from_edge), px(sh - p.from_bottom));
        break;
      case Anchor::Centre:
        w->move(px((sw - p.width) / 2), px(p.top));
        break;
    }
  }
}

void set_colours(QWidget* widget, const QColor& text, const QColor& background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Window, background);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace pathvane

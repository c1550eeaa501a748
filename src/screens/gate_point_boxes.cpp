/*
 * Builds the setup screen's gate buoy boxes and keeps the calibration in step with them. The
 * survey and jump boxes parse their text into the calibration on every change. The screen boxes
 * only emit mark_typed when the operator types in them, and GateMarkPlacer then moves the mark.
 * Every change also emits edited. The remaining methods read the boxes back: which buoy is chosen,
 * whether any box still holds its starting text, the first box that is not a number and how to
 * correct it, the typed positions, and the texts for the set-up log.
 */
#include "screens/gate_point_boxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "core/number_text.h"
#include "screens/setup_layout.h"

namespace pathvane {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kFrameGrey(240, 240, 240);
// The starting texts that all_set, all_marked and refusal recognise: "auto" in the screen boxes
// and "input" in the survey boxes.
constexpr const char* kScreenStart = "auto";
constexpr const char* kSurveyStart = "input";

std::string text_of(const QLineEdit* box) {
  return box->text().toStdString();
}

QString qtext(double value) {
  return QString::fromStdString(number_text(value));
}

}  // namespace

GatePointBoxes::GatePointBoxes(QWidget* canvas, Calibration& calibration)
    : QObject(canvas), calibration_(calibration) {
  auto* frame = make_named<QGroupBox>(canvas, "Frame1", "Gate Buoy Selection");
  set_colours(frame, Qt::black, kFrameGrey);
  // The options stand in this order, left to right.
  auto* lower_left = make_named<QRadioButton>(frame, "lower_left_button", "lower left");
  auto* upper_left = make_named<QRadioButton>(frame, "upper_left_button", "upper left");
  auto* upper_right = make_named<QRadioButton>(frame, "upper_right_button", "upper right");
  auto* lower_right = make_named<QRadioButton>(frame, "lower_right_button", "lower right");

  // The table is in the row order of rows_: upper left, upper right, lower left, lower right. This
  // is also the order of kBuoyNames in refusal.
  const struct {
    QRadioButton* option;
    const char *x, *y, *survey_x, *survey_y;
    GateBuoy id;
  } boxes[4] = {
      {upper_left, "upper_left_x", "upper_left_y", "ul_survey_x", "ul_survey_y",
       GateBuoy::UpperLeft},
      {upper_right, "upper_right_x", "upper_right_y", "ur_survey_x", "ur_survey_y",
       GateBuoy::UpperRight},
      {lower_left, "lower_left_x", "lower_left_y", "ll_survey_x", "ll_survey_y",
       GateBuoy::LowerLeft},
      {lower_right, "lower_right_x", "lower_right_y", "lr_survey_x", "lr_survey_y",
       GateBuoy::LowerRight},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& k = boxes[i];
    rows_[i] = {k.option,
                make_named<QLineEdit>(canvas, k.x, kScreenStart),
                make_named<QLineEdit>(canvas, k.y, kScreenStart),
                make_named<QLineEdit>(canvas, k.survey_x, kSurveyStart),
                make_named<QLineEdit>(canvas, k.survey_y, kSurveyStart),
                k.id};
  }
  // The labels alternate between screen and survey captions: even indices read "screen x,y" and
  // odd ones "survey x,y".
  const char* names[8] = {"Label11", "Label14", "Label5", "Label6",
                          "Label1",  "Label2",  "Label3", "Label4"};
  for (std::size_t i = 0; i < 8; ++i) {
    auto* label = make_named<QLabel>(canvas, names[i], i % 2 == 0 ? "screen x,y" : "survey x,y");
    set_colours(label, Qt::black, kFrameGrey);
  }
  set_colours(make_named<QLabel>(canvas, "Label7", "jump x,y"), Qt::black, kWhite);
  jump_x_ = make_named<QLineEdit>(canvas, "jump_x", "jump x");
  jump_y_ = make_named<QLineEdit>(canvas, "jump_y", "jump y");

  // Every box's change ends with the set-up no longer complete.
  for (const Row& r : rows_) {
    // The pointer into rows_ stays valid for the lambdas because rows_ is a fixed array member
    // that lives as long as this object.
    const Row* row = &r;
    for (QLineEdit* box : {r.screen_x, r.screen_y}) {
      // textChanged fires for the program's writes as well as the operator's, so show and
      // show_mark also emit edited.
      connect(box, &QLineEdit::textChanged, this, &GatePointBoxes::edited);
      // Typed by the operator (not written by the program): the mark follows.
      connect(box, &QLineEdit::textEdited, this, [this, row] { typed(*row); });
    }
    const GateBuoy id = r.id;
    connect(r.survey_x, &QLineEdit::textChanged, this, [this, id](const QString& text) {
      calibration_.point(id).survey_x = number_value(text.toStdString());
      emit edited();
    });
    connect(r.survey_y, &QLineEdit::textChanged, this, [this, id](const QString& text) {
      calibration_.point(id).survey_y = number_value(text.toStdString());
      emit edited();
    });
  }
  connect(jump_x_, &QLineEdit::textChanged, this, [this](const QString& text) {
    calibration_.jump_x = number_value(text.toStdString());
    emit edited();
  });
  connect(jump_y_, &QLineEdit::textChanged, this, [this](const QString& text) {
    calibration_.jump_y = number_value(text.toStdString());
    emit edited();
  });
}

const GatePointBoxes::Row& GatePointBoxes::row(GateBuoy buoy) const {
  // The result is dereferenced unchecked: only the four buoys placed in rows_ by the constructor
  // may be passed.
  return *std::find_if(rows_.begin(), rows_.end(), [buoy](const Row& r) { return r.id == buoy; });
}

std::optional<GateBuoy> GatePointBoxes::chosen() const {
  std::optional<GateBuoy> buoy;
  for (const Row& r : rows_) {
    // If more than one option were checked, the row last in rows_ order would win.
    if (r.option->isChecked()) buoy = r.id;
  }
  return buoy;
}

void GatePointBoxes::show_mark(GateBuoy buoy, double x, double y) {
  const Row& r = row(buoy);
  // These writes fire textChanged, so they emit edited, but they do not fire textEdited.
  r.screen_x->setText(qtext(x));
  r.screen_y->setText(qtext(y));
}

void GatePointBoxes::show(const Calibration& shown_calibration) {
  // A copy is shown: each box's change handling reads its own text back into the
  // calibration, which must not see another box's value in between.
  const Calibration shown = shown_calibration;
  for (const Row& r : rows_) {
    const CalibrationPoint& p = shown.point(r.id);
    r.screen_x->setText(qtext(p.screen_x));
    r.screen_y->setText(qtext(p.screen_y));
    r.survey_x->setText(qtext(p.survey_x));
    r.survey_y->setText(qtext(p.survey_y));
  }
  jump_x_->setText(qtext(shown.jump_x));
  jump_y_->setText(qtext(shown.jump_y));
}

void GatePointBoxes::typed(const Row& r) {
  // Text that is not (yet) a number moves nothing; Complete refuses it.
  const CalibrationPoint& mark = calibration_.point(r.id);
  // A coordinate that does not parse keeps the mark's current value. With x typed as "12a" and y
  // as "300", only y moves.
  const double x = whole_number(text_of(r.screen_x)).value_or(mark.screen_x);
  const double y = whole_number(text_of(r.screen_y)).value_or(mark.screen_y);
  // Retyping a position the mark already has emits nothing.
  if (x == mark.screen_x && y == mark.screen_y) return;
  emit mark_typed(r.id, x, y);
}

bool GatePointBoxes::all_set() const {
  return std::none_of(rows_.begin(), rows_.end(), [](const Row& r) {
    return r.screen_x->text() == kScreenStart || r.screen_y->text() == kScreenStart ||
           r.survey_x->text() == kSurveyStart || r.survey_y->text() == kSurveyStart;
  });
}

bool GatePointBoxes::all_marked() const {
  // Only the screen x boxes are checked, so a row counts as marked even when its y box still reads
  // "auto".
  return std::none_of(rows_.begin(), rows_.end(),
                      [](const Row& r) { return r.screen_x->text() == kScreenStart; });
}

std::optional<std::string> GatePointBoxes::refusal(const std::string& outcome,
                                                   bool starting_texts_allowed) const {
  static const char* const kBuoyNames[4] = {"upper left", "upper right", "lower left",
                                            "lower right"};
  // Boxes are checked row by row and, within a row, in the order screen x, screen y, survey x,
  // survey y. Only the first failing box is reported.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    const struct {
      const QLineEdit* box;
      const char* what;
      bool survey;
    } boxes[4] = {{r.screen_x, "screen x", false},
                  {r.screen_y, "screen y", false},
                  {r.survey_x, "survey x", true},
                  {r.survey_y, "survey y", true}};
    for (const auto& k : boxes) {
      const std::string text = text_of(k.box);
      if (whole_number(text)) continue;
      // A survey box is let through only for "input", and a screen box only for "auto".
      if (starting_texts_allowed && text == (k.survey ? kSurveyStart : kScreenStart)) continue;
      // A long text is quoted by its beginning.
      const QString shown =
          k.box->text().size() <= 40 ? k.box->text() : k.box->text().left(40) + "...";
      std::string message = "The " + std::string(k.what) + " box of the " + kBuoyNames[i] +
                            " buoy (" + k.box->objectName().toStdString() + ") holds \"" +
                            shown.toStdString() + "\", which is not a number.";
      // The comma hint is offered only when swapping commas for points makes a number out of text
      // that held a comma: "2,5" becomes "2.5" and the hint shows it through general_form.
      std::string with_point = text;
      std::replace(with_point.begin(), with_point.end(), ',', '.');
      if (const std::optional<double> meant = whole_number(with_point);
          meant && with_point != text) {
        message +=
            " Use a point, not a comma, as the decimal separator: " + general_form(*meant) + ".";
      } else if (k.survey) {
        message += " Type the survey value in metres, for example 2.5.";
      } else {
        message += " Type the position in twips, or pick the buoy on the picture.";
      }
      // The outcome is added after a single space.
      return message + " " + outcome;
    }
  }
  return std::nullopt;
}

void GatePointBoxes::take_typed_positions() {
  for (const Row& r : rows_) {
    // A box that shows its point keeps the point's exact value.
    const auto typed_value = [](const QLineEdit* box, double point) {
      const std::string text = text_of(box);
      return text == number_text(point) ? point : whole_number(text).value_or(point);
    };
    CalibrationPoint& point = calibration_.point(r.id);
    point.screen_x = typed_value(r.screen_x, point.screen_x);
    point.screen_y = typed_value(r.screen_y, point.screen_y);
  }
}

// Each buoy is looked up by its id, so the log fields do not depend on the order of rows_.
SetupBoxTexts GatePointBoxes::texts() const {
  SetupBoxTexts t;
  const auto corner = [this](GateBuoy buoy, std::string& x, std::string& y, std::string& sx,
                             std::string& sy) {
    const Row& r = row(buoy);
    x = text_of(r.screen_x);
    y = text_of(r.screen_y);
    sx = text_of(r.survey_x);
    sy = text_of(r.survey_y);
  };
  corner(GateBuoy::UpperLeft, t.upper_left_x, t.upper_left_y, t.ul_survey_x, t.ul_survey_y);
  corner(GateBuoy::UpperRight, t.upper_right_x, t.upper_right_y, t.ur_survey_x, t.ur_survey_y);
  corner(GateBuoy::LowerLeft, t.lower_left_x, t.lower_left_y, t.ll_survey_x, t.ll_survey_y);
  corner(GateBuoy::LowerRight, t.lower_right_x, t.lower_right_y, t.lr_survey_x, t.lr_survey_y);
  t.jump_x = text_of(jump_x_);
  t.jump_y = text_of(jump_y_);
  return t;
}

}  // namespace pathvane

/*
 * Turns the operator's typed frame numbers into the setup, start and ending frames, each accepted
 * one written both into its field and into RunState.frames. Every select_ method first checks the
 * text with selectable_frame, which tells the operator why a text is refused and then changes
 * nothing. A start or ending frame then passes through apply_start_end_rule: once both frames
 * exist, the end must lie more than 100 frames after the start, and plan_measurement must store a
 * plan. If either check fails, the frame just chosen is taken back. forget and show_from_state
 * clear the selection or show it again.
 */
#include "screens/frame_selector.h"

#include <QLineEdit>

#include "core/measurement_plan.h"
#include "core/run_state.h"
#include "platform/operator_dialogs.h"

namespace pathvane {
namespace {

// Typed text as a message quotes it: whole when short, else its beginning.
std::string quoted(const QString& text) {
  // Texts of up to 40 characters are quoted whole; a 50-character text is cut to its first 40
  // characters followed by "...".
  constexpr qsizetype kShown = 40;
  return "\"" + (text.size() <= kShown ? text : text.left(kShown) + "...").toStdString() + "\"";
}

}  // namespace

FrameSelector::FrameSelector(RunState& state, QLineEdit& setup_field, QLineEdit& start_field,
                             QLineEdit& end_field)
    : state_(state), setup_field_(setup_field), start_field_(start_field), end_field_(end_field) {}

std::optional<long long> FrameSelector::selectable_frame(const QString& typed,
                                                         long long frame_count,
                                                         const std::string& what) const {
  const std::string shown = quoted(typed);
  // A frame_count of zero or less means no video is open, so every text is refused before it is
  // read.
  if (frame_count <= 0) {
    show_message("No video is open, so the Selected Frame " + shown +
                     " cannot be selected as the " + what + ". Open the video of the pass first.",
                 DialogIcon::Exclamation);
    return std::nullopt;
  }
  // The frames are numbered from zero: a video of 480 frames has frames 0 to 479.
  const long long last = frame_count - 1;
  // A frame is a whole number written in digits (blanks around it allowed), 0 to last.
  const QString digits = typed.trimmed();
  // The 18-digit cap keeps the number below the 19 digits of the long long maximum, so toLongLong
  // cannot overflow. An empty text fails here, and a signed text such as "-3" or "+3" fails the
  // digit test on the next line.
  bool whole = !digits.isEmpty() && digits.size() <= 18;
  for (const QChar ch : digits) whole = whole && ch >= '0' && ch <= '9';
  // The -1 is never returned, because the test below checks !whole first; a whole text can never
  // be negative, so only the upper bound needs checking.
  const long long frame = whole ? digits.toLongLong() : -1;
  if (!whole || frame > last) {
    show_message("The Selected Frame " + shown + " cannot be selected as the " + what +
                     ": the frames of this video are the whole numbers 0 to " +
                     std::to_string(last) + ".",
                 DialogIcon::Exclamation);
    return std::nullopt;
  }
  return frame;
}

void FrameSelector::select_setup(const QString& typed, long long frame_count) {
  const std::optional<long long> frame = selectable_frame(typed, frame_count, "setup frame");
  if (!frame) return;
  // The field shows the number as parsed, so " 007 " shows as "7".
  setup_field_.setText(QString::number(*frame));
  state_.frames.setup = frame;
}

void FrameSelector::select_start(const QString& typed, long long frame_count) {
  const std::optional<long long> frame = selectable_frame(typed, frame_count, "start frame");
  if (!frame) return;
  start_field_.setText(QString::number(*frame));
  state_.frames.start = frame;
  // The start's own field and slot are passed, so a refusal takes back the start and leaves the
  // ending frame alone.
  apply_start_end_rule(start_field_, state_.frames.start);
}

void FrameSelector::select_end(const QString& typed, long long frame_count) {
  const std::optional<long long> frame = selectable_frame(typed, frame_count, "ending frame");
  if (!frame) return;
  end_field_.setText(QString::number(*frame));
  state_.frames.end = frame;
  apply_start_end_rule(end_field_, state_.frames.end);
}

void FrameSelector::apply_start_end_rule(QLineEdit& just_filled,
                                         std::optional<long long>& selection) {
  // With only one of the two frames selected there is nothing to check or plan yet.
  if (!state_.frames.start || !state_.frames.end) return;
  const long long difference = *state_.frames.end - *state_.frames.start;
  // The gap must exceed 100. With a start of 200, an end of 300 gives 100 and is refused, while an
  // end of 301 is accepted. An end before the start gives a negative gap and is refused too.
  if (difference <= 100) {
    show_message("The ending frame must be 100 greater than the starting frame",
                 DialogIcon::Exclamation);
    just_filled.clear();
    selection.reset();
    return;
  }
  const long long previous_count = state_.pass_frame_count;
  // The count includes both ends: a start of 200 and an end of 301 give 102 frames. It is set
  // before plan_measurement because that call reads it from state_.
  state_.pass_frame_count = difference + 1;
  const PlanOutcome outcome = plan_measurement(state_, static_cast<double>(*state_.frames.start),
                                               state_.folders.working_file("steps.txt"));
  if (!outcome.stored) {
    // The pass cannot be measured: everything stays as it was before this selection.
    state_.pass_frame_count = previous_count;
    just_filled.clear();
    selection.reset();
  }
  // Whether or not the plan was stored, any message it returned is shown after the refusal has
  // been undone.
  if (!outcome.message.empty()) show_message(outcome.message, DialogIcon::Exclamation);
}

// The suggested frames are not checked against the video. The rule runs once: on the end when an
// end is given, so that a refusal takes back the end, and otherwise on the start. With neither
// given, it still runs on the frames already held.
void FrameSelector::take_suggested(std::optional<long long> start, std::optional<long long> end) {
  if (start) {
    start_field_.setText(QString::number(*start));
    state_.frames.start = start;
  }
  if (end) {
    end_field_.setText(QString::number(*end));
    state_.frames.end = end;
    apply_start_end_rule(end_field_, state_.frames.end);
  } else {
    apply_start_end_rule(start_field_, state_.frames.start);
  }
}

void FrameSelector::forget() {
  // Clearing the fields does not go through the select_ methods, so no rule or plan runs here.
  for (QLineEdit* field : {&setup_field_, &start_field_, &end_field_}) field->clear();
  state_.frames.setup.reset();
  state_.frames.start.reset();
  state_.frames.end.reset();
  // The plan was made from those frames.
  state_.pass_frame_count = 0;
  // The plan's sample count is set back to zero together with the pass frame count.
  state_.sample_count = 0;
}

void FrameSelector::show_from_state() {
  // A frame that is not selected shows as an empty field.
  const auto frame_text = [](const std::optional<long long>& frame) {
    return frame ? QString::number(*frame) : QString();
  };
  setup_field_.setText(frame_text(state_.frames.setup));
  start_field_.setText(frame_text(state_.frames.start));
  end_field_.setText(frame_text(state_.frames.end));
}

}  // namespace pathvane

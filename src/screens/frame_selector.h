#pragma once
// The frames the operator selects on the video screen: the setup, start and ending frames
// in their three fields and in the run state. The ending frame must lie more than 100
// frames after the start; once both stand, the measurement of the pass is planned, and a
// plan that is refused takes back the frame just selected.
#include <QString>
#include <optional>
#include <string>

class QLineEdit;

namespace pathvane {

struct RunState;

class FrameSelector {
 public:
  // The fields show the selection; the run state holds it and the plan made from it.
  FrameSelector(RunState& state, QLineEdit& setup_field, QLineEdit& start_field,
                QLineEdit& end_field);

  // The Select buttons: the typed Selected Frame becomes the setup, start or ending frame
  // when it is a frame of the open video, whose frames are 0 to frame_count - 1 (0: no
  // video open); otherwise the operator is told why and nothing changes.
  void select_setup(const QString& typed, long long frame_count);
  void select_start(const QString& typed, long long frame_count);
  void select_end(const QString& typed, long long frame_count);
  // The frames Suggest Frames found, taken as the Select buttons take them.
  void take_suggested(std::optional<long long> start, std::optional<long long> end);
  // Another video was opened: its frames are not the ones selected, nor is the plan.
  void forget();
  // The fields show the selection of the run state (a pass opened from its file).
  void show_from_state();

 private:
  std::optional<long long> selectable_frame(const QString& typed, long long frame_count,
                                            const std::string& what) const;
  void apply_start_end_rule(QLineEdit& just_filled, std::optional<long long>& selection);

  RunState& state_;
  QLineEdit& setup_field_;
  QLineEdit& start_field_;
  QLineEdit& end_field_;
};

}  // namespace pathvane

#pragma once
// "Suggest Frames" on the video screen: the button `cmdSuggestFrames` and the label
// `lblSuggestFrames` under it. With the set-up of the open video complete, a click looks
// for the frames where the boat crosses the entrance and the exit gates (on a thread of
// its own, the label telling how far it has got) and hands them to the screen, which fills
// the start and ending frames as Select Start and Select Ending do; the official checks
// them in the player. Without that set-up the button says what to do first.
#include <QObject>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace pathvane {

class BoatCrossingSearch;
class PlayerWidget;
class SetupBinding;
struct Calibration;

class SuggestFramesPanel : public QObject {
  Q_OBJECT
 public:
  // The button and the label become children of screen, at x, y of its left column.
  SuggestFramesPanel(QWidget& screen, PlayerWidget& player, const Calibration& calibration, int x,
                     int y);
  ~SuggestFramesPanel() override;

  // The program's record of which video the set-up in use was made on (none: no set-up
  // counts as this video's).
  void set_setup_binding(const SetupBinding* binding) { binding_ = binding; }

  void suggest_frames();
  // A search under way stops (another video opened, the screen left).
  void stop(const QString& why);
  bool busy() const;

 signals:
  // The frames found; a gate not found leaves its frame empty.
  void frames_suggested(std::optional<long long> start, std::optional<long long> end);

 private:
  void show_progress(int percent);

  PlayerWidget& player_;
  const Calibration& calibration_;
  const SetupBinding* binding_ = nullptr;
  QPushButton* cmdSuggestFrames_;
  QLabel* lblSuggestFrames_;
  BoatCrossingSearch* search_;
};

}  // namespace pathvane

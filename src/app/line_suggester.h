#pragma once
// Proposes where the measurement line stands on a frame: the pylon found by the tracker
// near where the boat should be, from what the pylon looked like on the frames the
// operator recorded (each Record confirms the line as it stood; nothing else is learnt).
// The work runs on a thread of its own while the frame is shown; the answer comes back on
// the interface's thread through suggested(), tagged with the frame it was asked for.
#include <QObject>
#include <QThread>
#include <memory>
#include <vector>

#include "core/calibration.h"
#include "core/pylon_prediction.h"
#include "platform/captured_frame.h"

namespace pathvane {

namespace vision {
class PylonTracker;
}

struct LineSuggestion {
  enum class Kind { Found, Weak, NotFound };
  long long frame = -1;
  int request = 0;  // the request it answers
  Kind kind = Kind::NotFound;
  double line_x = 0;      // twips of the capture
  double confidence = 0;  // the match's correlation, 1 for the same picture
  int generation = 0;     // of the look it was found from: 0 placed by hand
};

class LineSuggester : public QObject {
  Q_OBJECT
 public:
  // A match at least this alike is suggested; a weaker one is only shown as weak.
  static constexpr double kStrongConfidence = 0.9;

  explicit LineSuggester(QObject* parent = nullptr);
  ~LineSuggester() override;

  // A new measurement: nothing learnt yet.
  void reset();
  // The operator recorded the line at line_x across the guide line at guide_y (twips) on
  // this captured frame: the pylon's look there is learnt. The calibration is the one the
  // line is read through (lens and mapping). A line left where it stood on a frame where no
  // pylon was suggested teaches nothing: it is where the boat was, not where it is.
  void confirm(const CapturedFrame& capture, long long frame, double line_x, double guide_y,
               const Calibration& calibration);
  // Back took the sample of this frame back: its placement no longer leads the prediction
  // (its look, confirmed by the operator, stays learnt).
  void forget_placement(long long frame);
  // Whether a suggestion can be worked out (something has been learnt).
  bool can_suggest() const;
  // Works out the suggestion for the frame on show; suggested() answers, once, with the
  // number returned.
  int request(const CapturedFrame& capture, long long frame, double guide_y,
              const Calibration& calibration);

 signals:
  void suggested(const pathvane::LineSuggestion& suggestion);

 private:
  std::shared_ptr<vision::PylonTracker> tracker_;  // copied for each request
  std::vector<PlacedLine> placed_;
  LineSuggestion last_;  // the last answer given
  int requests_ = 0;
  QThread thread_;
  QObject* worker_;  // lives on thread_, deleted when it finishes
};

}  // namespace pathvane

Q_DECLARE_METATYPE(pathvane::LineSuggestion)

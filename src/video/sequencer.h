#pragma once
// The measuring cycle behind "Proceed to Measure".
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace pathvane {

class Program;

// What the cycle needs of the video screen: the pass's start and end fields, the player
// and the capture of the shown frame to the clipboard.
class CycleVideo {
 public:
  virtual ~CycleVideo() = default;
  virtual QString start_frame_text() = 0;
  virtual QString end_frame_text() = 0;
  // Puts the player on the frame and returns once it is shown there: nothing then, or,
  // when the frame could not be shown (the video is damaged or cut short there, or
  // nothing is open), why not. The player then still shows the frame it showed before.
  virtual std::optional<std::string> position_on(long long frame) = 0;
  // The frame the player really shows, or nothing when no video is open.
  virtual std::optional<long long> frame_on_screen() = 0;
  // The last frame of the open video, or nothing when that is not known.
  virtual std::optional<long long> last_frame() { return std::nullopt; }
  // Photographs the shown frame onto the clipboard; false when that failed (the operator
  // has been told).
  virtual bool capture() = 0;
  // A hint: the frame the cycle will position on next, which may be made ready meanwhile.
  virtual void prepare(long long /*frame*/) {}
  virtual QWidget& screen() = 0;
};

// Checks the set-up, then shows each planned frame on the measurement screen in turn and
// stores what the operator records. Runs inside the click, yielding to the event loop
// while it waits for the operator. Closing the measurement screen may abandon the run:
// then nothing of the previous results changes and no file is written.
//
// A frame that cannot be shown stops the cycle on it: the operator is asked whether to
// try it again (Retry), to go on without a sample for it (Ignore), or to abandon the
// measurement (Abort, as closing the measurement screen does).
void run_sequence(Program& program);
void run_sequence(Program& program, CycleVideo& video);

}  // namespace pathvane

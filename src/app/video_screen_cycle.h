#pragma once
// The video screen as the measuring cycle sees it: the player lands on a planned frame
// without anyone waiting for it, and the cycle is told when the frame stands, or why it
// cannot; the frame shown is captured from the screen.
#include <QMetaObject>
#include <QObject>

#include "app/measuring_cycle.h"

namespace pathvane {

class VideoScreen;

class VideoScreenCycle final : public QObject, public CycleVideo {
  Q_OBJECT
 public:
  explicit VideoScreenCycle(VideoScreen& screen);
  ~VideoScreenCycle() override;

  void request_position(long long frame, Landed landed) override;
  std::optional<long long> last_frame() override;
  std::optional<long long> frame_on_screen() override;
  std::optional<CapturedFrame> capture() override;
  void prepare(long long frame) override;
  QWidget& screen() override;

 private:
  void on_landing_finished(long long frame, bool shown);
  // Tells the caller how the landing on the wanted frame ended.
  void report(bool shown);
  // The frame the player lands on for the wanted one (frames outside the video stand for
  // its first or last frame).
  long long landing_target() const;

  VideoScreen& screen_;
  QMetaObject::Connection landing_connection_;
  long long wanted_ = -1;
  Landed landed_;  // empty when no landing is awaited
};

}  // namespace pathvane

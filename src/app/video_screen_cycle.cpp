/*
 * Adapts the video screen's player to what the measuring cycle needs. request_position stores the
 * wanted frame and its callback, then asks the player to land. report() then tells the callback
 * the result, either at once when the player refuses or when landing_finished names the clamped
 * target. report() empties the callback before calling it, so each request gets one answer and any
 * later landing end is ignored. The other methods read the player's state or pass through to the
 * screen.
 */
#include "app/video_screen_cycle.h"

#include <algorithm>
#include <utility>

#include "platform/player_widget.h"
#include "screens/video_screen.h"

namespace pathvane {

VideoScreenCycle::VideoScreenCycle(VideoScreen& screen) : screen_(screen) {
  landing_connection_ = connect(&screen_.player(), &PlayerWidget::landing_finished, this,
                                &VideoScreenCycle::on_landing_finished);
}

// The signal connection made in the constructor is dropped, so no landing end reaches this object
// once it is destroyed.
VideoScreenCycle::~VideoScreenCycle() {
  disconnect(landing_connection_);
}

void VideoScreenCycle::request_position(long long frame, Landed landed) {
  wanted_ = frame;
  landed_ = std::move(landed);
  // The end may be told before request_landing returns, when the picture was ready.
  if (!screen_.player().request_landing(frame) && landed_) report(false);
}

long long VideoScreenCycle::landing_target() const {
  const long long count = screen_.player().frame_count();
  // With no frame count known, the wanted frame is compared as it stands; with a count of 100, a
  // wanted frame of 250 gives target 99 and -4 gives 0.
  if (count <= 0) return wanted_;
  return std::clamp(wanted_, 0LL, count - 1);
}

void VideoScreenCycle::on_landing_finished(long long frame, bool shown) {
  // Another landing's end (one this landing superseded) is not this landing's.
  if (!landed_ || frame != landing_target()) return;
  report(shown);
}

void VideoScreenCycle::report(bool shown) {
  // Emptying landed_ before the call lets the callback start a new request without that request's
  // callback being cleared afterwards.
  const Landed landed = std::exchange(landed_, Landed{});
  const long long frame = wanted_;
  PlayerWidget& player = screen_.player();
  if (!shown) {
    const QString error = player.last_error();
    // An empty player error falls back to a fixed text, so a failed landing always carries a
    // reason.
    landed(frame, error.isEmpty() ? std::string("No video is open.") : error.toStdString());
    return;
  }
  // A frame past the end of the video is clamped to its last frame, without an error.
  if (player.position() != frame) {
    landed(frame, "The player shows frame " + std::to_string(player.position()) + " instead.");
    return;
  }
  landed(frame, std::nullopt);
}

std::optional<long long> VideoScreenCycle::last_frame() {
  const PlayerWidget& p = screen_.player();
  // Both frame queries give nothing while no file is named or the count is not positive; a video
  // of 100 frames has last frame 99.
  if (p.FileName().isEmpty() || p.frame_count() <= 0) return std::nullopt;
  return p.frame_count() - 1;
}

std::optional<long long> VideoScreenCycle::frame_on_screen() {
  const PlayerWidget& p = screen_.player();
  if (p.FileName().isEmpty() || p.frame_count() <= 0) return std::nullopt;
  return p.position();
}

std::optional<CapturedFrame> VideoScreenCycle::capture() {
  return screen_.capture_frame();
}

void VideoScreenCycle::prepare(long long frame) {
  screen_.player().prepare(frame);
}

QWidget& VideoScreenCycle::screen() {
  return screen_;
}

}  // namespace pathvane

#pragma once
// The capture of the frame the player shows, for the setup and measurement screens: the
// player's video area is cut out as a picture of the screen would show it, but from the
// decoded frame itself at the frame's own resolution, scaled to the ticked resolution; the
// clipboard gets a copy, and each capture appends its diagnostic block to the capture log.
#include <QSize>
#include <filesystem>
#include <optional>

#include "platform/captured_frame.h"

namespace pathvane {

class PlayerWidget;

// The resolution boxes ticked on the video screen.
struct CaptureResolution {
  bool r1024x768 = false;
  bool r800x600 = false;
  bool r640x480 = false;
};

class FrameCapture {
 public:
  // Captures the frame player shows, its window placed on a screen of screen_size; the
  // block goes to the log file. Nothing (after telling the operator why) when the capture
  // failed. A log that cannot be written never stops a capture: the operator is told
  // once, and captures go on without it.
  std::optional<CapturedFrame> capture(const PlayerWidget& player, QSize screen_size,
                                       const CaptureResolution& resolution,
                                       const std::filesystem::path& log);

 private:
  void tell_log_failed(const std::string& error);

  bool log_failed_ = false;  // the operator knows the capture log cannot be written
};

}  // namespace pathvane

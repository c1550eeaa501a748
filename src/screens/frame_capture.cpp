#include "screens/frame_capture.h"

#include <QApplication>
#include <QClipboard>
#include <string>
#include <vector>

#include "core/capture_geometry.h"
#include "core/text_file.h"
#include "platform/operator_dialogs.h"
#include "platform/picture_clip.h"
#include "platform/player_widget.h"

namespace pathvane {

void FrameCapture::tell_log_failed(const std::string& error) {
  if (log_failed_) return;
  log_failed_ = true;
  show_message("The capture log \"qxvidcapclipdebug.txt\" could not be written: " + error +
                   ". Captures go on without it.",
               DialogIcon::Exclamation);
}

std::optional<CapturedFrame> FrameCapture::capture(const PlayerWidget& player, QSize screen_size,
                                                   const CaptureResolution& resolution,
                                                   const std::filesystem::path& log) {
  const auto failed = [](int number, const std::string& description) {
    show_message("Error number: " + std::to_string(number) + ". " + description);
    return std::optional<CapturedFrame>();
  };

  const WindowBox window{player.Left(), player.Top(), player.Width(), player.Height()};
  const ScreenSize screen_px{static_cast<double>(screen_size.width()),
                             static_cast<double>(screen_size.height())};
  const CropBox crop = capture_crop(window, screen_px);

  // The crop is worked out on the screen as the operator sees it, then cut from the
  // decoded frame itself, at the frame's own resolution: never a photograph of the screen.
  const QImage frame = player.current_image();
  const QSize shown = player.shown_frame_size();
  const FrameCrop cut =
      frame_crop(crop, window,
                 {static_cast<double>(frame.width()), static_cast<double>(frame.height()),
                  static_cast<double>(shown.width()), static_cast<double>(shown.height())});

  // The log's block is written in one go once the cut is settled; a step that fails
  // leaves the lines logged before it, as a step-by-step log would.
  PictureClip clip;
  if (const ClipError e = clip.set_picture(frame)) {
    if (const FileResult touched = append_lines(log, {}); !touched.ok) {
      tell_log_failed(touched.error);
    }
    return failed(e.number, e.description);
  }
  std::vector<std::string> block = capture_log_head(window, screen_px, crop);
  ClipError refused = clip.set_clip(cut.box.x, cut.box.y, cut.box.w, cut.box.h);
  const OutputSize output = shaped_output_size(
      capture_output_size(resolution.r1024x768, resolution.r800x600, resolution.r640x480, cut.box),
      cut.box);
  if (!refused) refused = clip.set_output_size(output.width, output.height);
  if (!refused) {
    const auto tail = capture_log_tail(output, frame.width(), frame.height());
    block.insert(block.end(), tail.begin(), tail.end());
  }
  if (const FileResult written = append_lines(log, block); !written.ok) {
    tell_log_failed(written.error);
  }
  if (refused) return failed(refused.number, refused.description);
  QImage picture;
  if (const ClipError e = clip.clipped(picture)) return failed(e.number, e.description);
  // The clipboard gets a copy for other programs; the program itself passes the picture on.
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(picture);
  CapturedFrame captured;
  captured.picture = picture;
  captured.frame = frame;
  captured.frame_area = QRectF(cut.box.x, cut.box.y, cut.box.w, cut.box.h);
  captured.frame_number = player.position();
  return captured;
}

}  // namespace pathvane

#pragma once
// Where the frame capture cuts the player window's video out, the size it scales it to,
// and the diagnostic lines it logs for each capture.
//
// The crop is worked out in pixels of the screen as the operator sees it: the video
// screen's client area starts at the screen's left edge and 20 pixels below its top, so
// the player window (left, top in pixels of the video screen) stands at (left, top + 20),
// and the 30-pixel control strip under the picture is left out. The crop is then mapped
// onto the decoded frame's own pixels, through the size the frame is shown at, and the
// capture cuts the frame itself: the result does not depend on the screen.
#include <string>
#include <vector>

namespace pathvane {

struct WindowBox {
  double left = 0, top = 0, width = 0, height = 0;
};

struct ScreenSize {
  double width = 0, height = 0;  // pixels
};

struct CropBox {
  double x = 0, y = 0, w = 0, h = 0;  // whole pixels of the screen picture
};

struct OutputSize {
  double width = 0, height = 0;
};

// The crop of the player window's picture: every value rounded to the nearest whole
// number (halves to the even neighbour); x and y not below 0; w and h not above the
// screen's width and height.
CropBox capture_crop(const WindowBox& window, const ScreenSize& screen);

// How the player shows its frame: at the window's top-left corner, frame_width x
// frame_height pixels of the video shown as shown_width x shown_height pixels.
struct ShownFrame {
  double frame_width = 0, frame_height = 0;
  double shown_width = 0, shown_height = 0;
};

// The crop mapped onto the frame's pixels: box is the part of the frame the crop covers,
// in whole pixels (edges to the nearest pixel); on_frame is false when no pixel of the
// frame lies under the crop, and box is then the crop mapped without cutting it to the
// frame.
struct FrameCrop {
  CropBox box;
  bool on_frame = false;
};
FrameCrop frame_crop(const CropBox& crop, const WindowBox& window, const ShownFrame& shown);

// The output size chosen with the resolution boxes, tested largest first; with none
// ticked the crop's own size.
OutputSize capture_output_size(bool ticked_1024x768, bool ticked_800x600, bool ticked_640x480,
                               const CropBox& crop);

// The size the crop is scaled to. A landscape crop fills the output size (the set-ups of
// landscape cameras are made on that picture); a crop taller than it is wide (a video
// filmed upright) keeps its shape, scaled to fit inside the output size, each side rounded
// to the nearest pixel and at least 1.
OutputSize shaped_output_size(const OutputSize& output, const CropBox& crop);

// Lines 1 to 9 of a capture's diagnostic block (window, screen and crop), written before
// the crop is applied.
std::vector<std::string> capture_log_head(const WindowBox& window, const ScreenSize& screen,
                                          const CropBox& crop);

// Lines 10 to 15 (the picture's size and the output size), written once the crop and the
// output size are set.
std::vector<std::string> capture_log_tail(const OutputSize& output, double picture_width,
                                          double picture_height);

}  // namespace pathvane

#pragma once
// Where the frame capture cuts the player window's video out of the screen picture, the
// size it scales it to, and the diagnostic lines it logs for each capture.
//
// The video screen's client area starts at the screen's left edge and 20 pixels below its
// top, so the player window (left, top in pixels of the video screen) stands at
// (left, top + 20) in the screen picture. The 30-pixel control strip under the picture is
// left out of the crop.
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

// The output size chosen with the resolution boxes, tested largest first; with none
// ticked the crop's own size.
OutputSize capture_output_size(bool ticked_1024x768, bool ticked_800x600, bool ticked_640x480,
                               const CropBox& crop);

// Lines 1 to 9 of a capture's diagnostic block (window, screen and crop), written before
// the crop is applied.
std::vector<std::string> capture_log_head(const WindowBox& window, const ScreenSize& screen,
                                          const CropBox& crop);

// Lines 10 to 15 (the picture's size and the output size), written once the crop and the
// output size are set.
std::vector<std::string> capture_log_tail(const OutputSize& output, double picture_width,
                                          double picture_height);

}  // namespace pathvane

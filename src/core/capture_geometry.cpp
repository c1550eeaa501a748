/*
 * Works out where a capture cuts the player window in two stages: first as a crop on the screen
 * picture (capture_crop), then mapped onto the decoded frame through the size the frame is shown
 * at (frame_crop, given the same window). capture_output_size picks the output size, and
 * shaped_output_size reshapes it for upright crops. The two log functions format every number with
 * number_field and lay the fields out in print zones.
 */
#include "core/capture_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

namespace pathvane {
namespace {

std::string zoned(const std::vector<double>& values) {
  std::vector<std::string> items;
  items.reserve(values.size());
  for (double v : values) items.push_back(number_field(v));
  return print_zones(items);
}

}  // namespace

CropBox capture_crop(const WindowBox& window, const ScreenSize& screen) {
  CropBox crop;
  crop.x = round_half_even(window.left);
  if (crop.x < 0) crop.x = 0;
  crop.y = round_half_even(window.top + 20);
  if (crop.y < 0) crop.y = 0;
  // The control strip is taken off, then the height is capped by the screen: a window 500 high
  // gives 470, or less on a shorter screen.
  crop.h = round_half_even(window.height - 30);
  const double screen_height = round_half_even(screen.height);
  if (screen_height < crop.h) crop.h = screen_height;
  crop.w = round_half_even(window.width);
  const double screen_width = round_half_even(screen.width);
  if (screen_width < crop.w) crop.w = screen_width;
  return crop;
}

FrameCrop frame_crop(const CropBox& crop, const WindowBox& window, const ShownFrame& shown) {
  FrameCrop result;
  if (!(shown.shown_width > 0) || !(shown.shown_height > 0) || !(shown.frame_width > 0) ||
      !(shown.frame_height > 0)) {
    return result;
  }
  // Frame pixels per shown pixel: a 1920-wide frame shown 960 wide gives sx = 2.
  const double sx = shown.frame_width / shown.shown_width;
  const double sy = shown.frame_height / shown.shown_height;
  // Edges in the window, then in the frame.
  const double left = (crop.x - window.left) * sx;
  // Offsets count from the window's picture corner on the screen (top + 20, as in capture_crop),
  // so the 0 clamp on crop.x or crop.y makes them positive for a window partly off screen.
  const double top = (crop.y - (window.top + 20)) * sy;
  const double right = left + crop.w * sx;
  const double bottom = top + crop.h * sy;
  // Each edge is rounded on its own and width and height are differences, so neighbouring edges
  // agree: edges 0.4 and 10.6 give l = 0, w = 11.
  const auto box = [](double x0, double y0, double x1, double y1) {
    const double l = round_half_even(x0), t = round_half_even(y0);
    return CropBox{l, t, round_half_even(x1) - l, round_half_even(y1) - t};
  };
  const CropBox cut = box(std::max(left, 0.0), std::max(top, 0.0),
                          std::min(right, shown.frame_width), std::min(bottom, shown.frame_height));
  // A cut under one pixel wide or high means the crop lies beside the frame.
  result.on_frame = cut.w >= 1 && cut.h >= 1;
  result.box = result.on_frame ? cut : box(left, top, right, bottom);
  return result;
}

OutputSize capture_output_size(bool ticked_1024x768, bool ticked_800x600, bool ticked_640x480,
                               const CropBox& crop) {
  if (ticked_1024x768) return {1024, 768};
  if (ticked_800x600) return {800, 600};
  if (ticked_640x480) return {640, 480};
  return {crop.w, crop.h};
}

OutputSize shaped_output_size(const OutputSize& output, const CropBox& crop) {
  // Only portrait crops are reshaped: a square or landscape crop (h <= w), or an empty one, keeps
  // the output unchanged.
  if (!(crop.w > 0) || !(crop.h > 0) || crop.h <= crop.w) return output;
  // The smaller ratio keeps both sides inside the output: a 480x640 crop into 640x480 gives
  // min(1.33, 0.75) = 0.75, so 360x480.
  const double scale = std::min(output.width / crop.w, output.height / crop.h);
  if (!std::isfinite(scale) || !(scale > 0)) return output;
  return {std::max(1.0, std::round(crop.w * scale)), std::max(1.0, std::round(crop.h * scale))};
}

std::vector<std::string> capture_log_head(const WindowBox& window, const ScreenSize& screen,
                                          const CropBox& crop) {
  return {"ezAVI x,y,w,h",
          zoned({window.left, window.top, window.width, window.height}),
          " ",
          "Screen Size w, h",
          zoned({screen.width, screen.height}),
          " ",
          "Calculated Clip Patameters x,y,w,h",
          zoned({crop.x, crop.y, crop.w, crop.h}),
          " "};
}

std::vector<std::string> capture_log_tail(const OutputSize& output, double picture_width,
                                          double picture_height) {
  return {"Clip Size w,h",
          zoned({picture_width, picture_height}),
          " ",
          "Clip Size after stretch stretch-x,stretch-y,w,h",
          zoned({output.width, output.height, picture_width, picture_height}),
          " "};
}

}  // namespace pathvane

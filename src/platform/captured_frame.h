#pragma once
// A frame taken from the player for the setup and measurement screens: the picture cut out
// and scaled as the capture settings say, and the decoded frame it came from at the video's
// own resolution. Passed by value; QImage shares its pixels until one copy is changed.
#include <QImage>
#include <QRectF>

namespace pathvane {

struct CapturedFrame {
  QImage picture;            // what the setup and measurement screens show and measure on
  QImage frame;              // the decoded frame at the video's own size
  QRectF frame_area;         // the part of the frame the picture shows, frame pixels
  long long frame_number = -1;  // the frame of the video it shows; -1 when none was open
};

}  // namespace pathvane

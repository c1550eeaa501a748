#pragma once
// The size the player shows a video's frames at.

namespace pathvane {

struct PictureSize {
  int width = 0, height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// A video seen at `display` size (its pixel shape and turn applied), magnified by
// zoom_percent, shown in a room of the given size: at that natural size when it fits,
// otherwise scaled down keeping its shape until it just fits (each side rounded to the
// nearest pixel, at least 1). A room with a side of 0 or less sets no bound; an empty
// display size or a zoom of 0 or less gives an empty size.
PictureSize fitted_picture_size(PictureSize display, int zoom_percent, PictureSize room);

}  // namespace pathvane

#pragma once
// The VOPs (pictures) of an MPEG-4 Part 2 packet, found by their start codes: the kind of
// the first, and where a second one begins in a chunk that packs two pictures.
#include "media/frame_index.h"

#include <cstddef>
#include <cstdint>

namespace pathvane {

inline constexpr std::uint8_t kVopStartCode = 0xB6;

// Picture kind of the first VOP in the bytes (its 2-bit coding type after the start code).
inline PictureKind first_vop_kind(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 4 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == kVopStartCode) {
      switch (data[i + 4] >> 6) {
        case 0:
          return PictureKind::Intra;
        case 1:
          return PictureKind::Predicted;
        case 2:
          return PictureKind::Bidirectional;
        default:
          return PictureKind::Sprite;
      }
    }
  }
  return PictureKind::Unknown;
}

// The VOP start codes among the start codes, taken one after another as a reader of the
// stream takes them.
struct VopCount {
  int count = 0;
  std::size_t second = 0;  // where the second one begins, when count >= 2
};

inline VopCount count_vops(const std::uint8_t* data, std::size_t size) {
  VopCount vops;
  std::size_t i = 0;
  while (i + 3 < size) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (data[i + 3] == kVopStartCode && ++vops.count == 2) vops.second = i;
      i += 4;
    } else {
      ++i;
    }
  }
  return vops;
}

}  // namespace pathvane

#pragma once
// What the decoder tests share: the number painted on a converted picture, and a copy of a
// file cut short.
#include <filesystem>
#include <fstream>
#include <string>

#include "media/video_decoder.h"
#include "support/fixture_video.h"
#include "support/temp_folder.h"

namespace pathvane {

inline int number_on(const RgbPicture& picture) {
  return testing::read_frame_number(picture.pixels.data(), picture.width, picture.height,
                                    picture.stride);
}

// The first `part` (0 to 1) of the file's bytes, written to `to`.
inline void copy_cut(const std::filesystem::path& from, const std::filesystem::path& to,
                     double part) {
  const std::string bytes = testing::file_bytes(from);
  std::ofstream(to, std::ios::binary) << bytes.substr(0, static_cast<size_t>(bytes.size() * part));
}

}  // namespace pathvane

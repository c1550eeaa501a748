#pragma once
// What the decoder tests share: the number painted on a converted picture, a copy of a
// file cut short, and the video chunks of an AVI file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// One video chunk of an AVI file.
struct AviChunk {
  std::size_t pos = 0;  // of its 8-byte header
  std::size_t size = 0;
};

inline std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The video chunks ("00dc", "00db") of the file's "movi" list, in file order.
inline std::vector<AviChunk> avi_video_chunks(const std::string& bytes) {
  std::vector<AviChunk> chunks;
  std::size_t at = 12;  // after "RIFF", its size and "AVI "
  while (at + 12 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = le32(bytes, at + 4);
    if (id == "LIST" && bytes.substr(at + 8, 4) == "movi") {
      const std::size_t end = std::min(bytes.size(), at + 8 + size);
      for (std::size_t c = at + 12; c + 8 <= end;) {
        const std::size_t chunk_size = le32(bytes, c + 4);
        const std::string tag = bytes.substr(c + 2, 2);
        if (bytes.substr(c, 2) == "00" && (tag == "dc" || tag == "db")) {
          chunks.push_back({c, chunk_size});
        }
        c += 8 + chunk_size + (chunk_size & 1);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return chunks;
}

}  // namespace pathvane

#pragma once
// Writes RGB pictures as a video file (MJPEG or MPEG-4 Part 2 in AVI, H.264 or HEVC in
// MP4) and single pictures as PNG, through libavcodec and libavformat. Every output is
// written bit-exactly: the same pictures give the same bytes, on any machine (the
// encoders' threads are fixed in number, never the machine's cores).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pathvane::render {

enum class Codec { mjpeg, mpeg4, h264, hevc };

// File extension of the container the codec is written in (".avi" or ".mp4").
const char* container_extension(Codec codec);
// The codec's name as --codec takes it.
const char* codec_name(Codec codec);

class VideoWriter {
 public:
  // Opens the file; error() says what failed when ok() is false. The pictures are meant
  // to be seen at aspect_num:aspect_den (the file records the pixel shape that gives it).
  VideoWriter(const std::filesystem::path& file, Codec codec, int width, int height, int fps,
              int aspect_num = 4, int aspect_den = 3);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  bool ok() const;
  const std::string& error() const;

  // Adds one picture, packed RGB, 3 bytes a pixel, rows top to bottom.
  bool add(const std::vector<std::uint8_t>& rgb);
  // Flushes the encoder and writes the trailer; the file is complete afterwards.
  bool finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes a packed RGB picture as a PNG file; an error text, empty on success.
std::string write_png(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgb,
                      int width, int height);

}  // namespace pathvane::render

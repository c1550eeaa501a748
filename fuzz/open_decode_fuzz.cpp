// libFuzzer target: any bytes, written to a file, are opened as a video and a few frames
// are landed on. The decoder must refuse or decode; never crash, hang or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "media/ffmpeg_log.h"
#include "media/video_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pathvane::quiet_ffmpeg_log();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One scratch file per process, removed when the fuzzer ends.
  struct Scratch {
    std::string path = "/tmp/pathvane-fuzz-" + std::to_string(getpid()) + ".video";
    ~Scratch() { std::remove(path.c_str()); }
  };
  static const Scratch scratch;
  const std::string& path = scratch.path;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::string error;
  auto decoder = pathvane::VideoDecoder::open(path, error);
  if (!decoder) return 0;
  decoder->set_cache_limit(16u << 20);
  pathvane::RgbPicture picture;
  const long long last = decoder->frame_count() - 1;
  for (long long n : {0LL, last, last / 2, last / 2 - 1, last / 2 + 1, last / 2 + 5, 1LL}) {
    if (n >= 0 && n <= last) decoder->picture(n, picture, error);
  }
  return 0;
}

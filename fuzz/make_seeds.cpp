// Writes small videos of every kind the player meets, as the fuzzer's starting corpus.
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/fixture_video.h"

int main(int argc, char** argv) {
  // Exactly one argument, the corpus folder, is accepted; otherwise the usage is printed and the
  // exit code is 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  using namespace pathvane::testing;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (FixtureKind kind :
       {FixtureKind::MjpegAvi, FixtureKind::Mpeg4BframesAvi, FixtureKind::Mpeg4PackedAvi,
        FixtureKind::MjpegDropsAvi, FixtureKind::H264BframesMp4, FixtureKind::H264BframesMkv,
        FixtureKind::Ffv1Avi}) {
    // Every kind gets the same small settings: 32 by 24 pixels, 30 frames and a key frame interval
    // of 12.
    FixtureOptions options;
    options.kind = kind;
    options.width = 32;
    options.height = 24;
    options.frames = 30;
    options.keyframe_interval = 12;
    options.dropped = {3, 4, 17};
    write_fixture_video(folder / (fixture_name(kind) + fixture_extension(kind)), options);
  }
  // One more seed is written beside the seven fixture kinds.
  write_empty_video(folder / "noframes.avi");
  return 0;
}

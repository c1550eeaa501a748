#pragma once
// Small test videos whose every frame paints its own number, and the reader of that
// number. The number is drawn as a grid of 4 x 3 black or white cells (12 bits, least
// significant bit top-left, row by row), large enough to survive lossy coding.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace pathvane::testing {

enum class FixtureKind {
  MjpegAvi,         // intra-only MJPEG in AVI
  Mpeg4BframesAvi,  // MPEG-4 Part 2 with two B-frames between references, AVI
  Mpeg4PackedAvi,   // MPEG-4 Part 2, DivX-style packed B-frames with N-VOP chunks, AVI
  MjpegDropsAvi,    // MJPEG in AVI with empty "drop" chunks for the dropped frames
  H264BframesMp4,   // H.264 with B-frames in MP4
  H264BframesMkv,   // H.264 with B-frames in Matroska
  Ffv1Avi,          // lossless FFV1 in AVI
  HevcMp4,          // HEVC (libx265) with B-frames in MP4
};

struct FixtureOptions {
  FixtureKind kind = FixtureKind::MjpegAvi;
  int width = 64;
  int height = 48;
  int frames = 100;            // frames in the file, drop chunks included (at most 100000)
  int keyframe_interval = 12;  // frames from one keyframe to the next
  int fps = 25;
  // MjpegDropsAvi: frames written as empty chunks (neither the first nor the last).
  std::set<int> dropped;
  // Adds moving grain (+-16 luma) over the cells, so that pictures cost what a filmed
  // scene costs to code and decode; the number still reads.
  bool texture = false;
  // H.264 kinds: the second half of the frames follows at half the rate, so the file
  // has a variable frame rate.
  bool variable_rate = false;
  // The shape of a pixel the container records (width:height); 0:0 records none.
  int sample_aspect_num = 0;
  int sample_aspect_den = 0;
  // MP4 and MKV: degrees the picture must be turned clockwise to stand upright, written
  // as the stream's display matrix (0: none written).
  int rotation = 0;
  // MP4 and MKV: every packet stored at time 0, as a broken recorder writes them.
  bool zero_timestamps = false;
};

struct FixtureVideo {
  std::filesystem::path path;
  // shown[N] is the number painted on the picture shown at frame N: N itself, or for
  // a dropped frame the number of the frame before it (in a video of more than 4096
  // frames, the numbers start again from 0 at frame 4096).
  std::vector<int> shown;
  // Presentation time of each painted frame, in seconds.
  std::vector<double> seconds;
};

// Encodes the video; throws std::runtime_error naming the step that failed.
FixtureVideo write_fixture_video(const std::filesystem::path& file, const FixtureOptions& options);

// A video file with a video stream but not one frame in it.
void write_empty_video(const std::filesystem::path& file);
// A file with one second of sound and no pictures (WAV when the name ends in .wav).
void write_sound_only(const std::filesystem::path& file);

// The file name extension that suits the kind (".avi", ".mp4", ".mkv").
std::string fixture_extension(FixtureKind kind);
std::string fixture_name(FixtureKind kind);

// Paints number into an RGB24 picture.
void paint_frame_number(int number, std::uint8_t* rgb, int width, int height, int stride);

// Reads the number painted into an RGB24 picture; -1 when a cell is neither clearly
// black nor clearly white.
int read_frame_number(const std::uint8_t* rgb, int width, int height, int stride);

}  // namespace pathvane::testing

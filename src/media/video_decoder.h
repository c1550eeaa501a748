#pragma once
// Decodes the pictures of one video file by frame number.
//
// Frame N is the picture on show at time N / frame rate from the start of the stream:
// in an AVI file the N-th index entry (an empty "drop" chunk repeats the picture before
// it and still counts; an entry whose data is damaged keeps its place and shows as
// missing); in other containers the N-th picture in presentation order (see
// media/frame_index.h). Landing on a frame seeks back to a keyframe and decodes forward;
// stepping forward decodes one picture; decoded pictures of the current stretch are kept
// (bounded in bytes, media/frame_cache.h and media/memory_budget.h) so that stepping back
// costs about as little as stepping forward. Decoding runs on FFmpeg's frame and slice
// threads; the frame numbers come from the packets alone, so they do not depend on the
// order in which threads finish: from the container's own table of them where it has a
// whole one that agrees with the file (MP4, QuickTime, and AVI but for MPEG-4 Part 2,
// whose picture kinds only its packets tell), else from reading every packet once on
// opening. Converted pictures take their memory from a pool
// (media/picture_pool.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/frame_index.h"
#include "media/picture_pool.h"
#include "media/picture_shape.h"

namespace pathvane {

// How a converted picture lays out its pixels.
enum class PixelLayout {
  Rgb24,   // 3 bytes a pixel: red, green, blue
  Xrgb32,  // one 32-bit word a pixel, 0xffRRGGBB in the machine's byte order (what the
           // screen paints fastest: QImage's RGB32)
};

// A converted picture, rows top first, each `stride` bytes from the last (at least
// width x bytes a pixel). Its memory comes from the decoder's pool and goes back there
// once the last copy of the picture is gone.
struct RgbPicture {
  int width = 0;
  int height = 0;
  int stride = 0;
  PixelLayout layout = PixelLayout::Rgb24;
  PooledBuffer pixels;
  bool empty() const { return pixels.empty(); }
  const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
};

// Work done so far; comparable across machines, unlike times.
struct DecoderCounters {
  long long seeks = 0;             // repositionings of the file
  long long packets_read = 0;      // packets of the video stream read from the file
  long long packets_read_opening = 0;  // packets read on opening to number the frames
  long long bytes_read_opening = 0;    // bytes read past the reader, from the index's chunks
  long long frames_decoded = 0;    // pictures that came out of the decoder
  long long frames_converted = 0;  // pictures converted to RGB
  long long packets_refused = 0;   // damaged packets the decoder (or its filter) refused
  long long buffers_allocated = 0;  // picture buffers made afresh for conversions
  long long buffers_reused = 0;     // picture buffers taken again from the pool
};

struct DecoderOptions {
  // Decoding threads (FFmpeg's frame and slice threading): 0 leaves it to the decoder
  // (one per processor core, on the kind of threading that pays for the codec: slice
  // threads only for H.264 and HEVC, one thread for MPEG-4 Part 2), 1 for none, more for
  // that many on both kinds.
  int threads = 0;
  PixelLayout layout = PixelLayout::Rgb24;
  // The machine's physical memory for the cache budget (media/memory_budget.h); 0 reads
  // it from the machine.
  std::uint64_t physical_memory = 0;
  // Number the frames from the container's own index where it has a whole one (the
  // sample table of an MP4 or QuickTime file, the index of an AVI file) that agrees with
  // the packets at the start and the end of the file, instead of reading every packet on
  // opening. False reads every packet.
  bool container_index = true;
};

// How far a picture request has got: pictures out of the decoder since the request (or
// since it last had to start again from an earlier keyframe), and the pictures it needs
// to reach the frame asked for.
struct DecodeProgress {
  long long decoded = 0;
  long long needed = 0;
};

class VideoDecoder {
 public:
  // Opens the file and indexes its video stream. On failure returns nullptr and puts a
  // message the operator can act on into error.
  static std::unique_ptr<VideoDecoder> open(const std::string& path, std::string& error,
                                            const DecoderOptions& options = {});
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  long long frame_count() const;
  double frame_rate() const;  // frames per second
  // The picture as stored: each decoded picture is this size.
  int width() const;
  int height() const;
  // The shape of a stored pixel, width over height, as a reduced fraction: 1/1 when the
  // file does not say (0/0, 0/1) or says something that cannot be right (then warning()
  // says so).
  int sample_aspect_num() const;
  int sample_aspect_den() const;
  // Degrees (0, 90, 180 or 270) the stored picture must be turned clockwise to stand
  // upright, from the file's display matrix (a phone filming upright writes 90).
  int rotation() const;
  // The picture as it is meant to be seen: the width scaled by the sample aspect, then
  // both turned by the rotation. At most kMaxPictureSide a side.
  int display_width() const;
  int display_height() const;
  // The most pictures from one keyframe to the next (1 when every picture stands alone).
  long long keyframe_interval() const;
  int threads() const;  // decoding threads in use
  const std::string& codec_name() const;
  // A note for the operator about the file (variable frame rate, damaged frames, ...), ""
  // when none.
  const std::string& warning() const;
  // How the frames were numbered on opening: from the container's index (true) or by
  // reading every packet.
  bool numbered_by_container_index() const;
  // The video stream's packets as opening found them, in the order the file stores them.
  const std::vector<PacketEntry>& packet_table() const;
  // Per packet, the frame at which its picture is first shown (-1: none).
  const std::vector<long long>& packet_slots() const;

  // Frame n's data in the file is damaged (or its picture is predicted from damaged
  // data): picture() refuses it with a message naming the frame.
  bool frame_missing(long long n) const;

  // Puts frame n (0-based, below frame_count()) into out, in the layout asked for on
  // opening, in memory from the decoder's pool. False with a message when the frame
  // cannot be decoded; out is then left unchanged.
  bool picture(long long n, RgbPicture& out, std::string& error);
  // The same for work that may stop being wanted: cancelled is asked, on the calling
  // thread, once decoding may start and after every picture that comes out of the
  // decoder; once it answers true the call gives up, returning false with an error that
  // says so. The decoder stays usable: the next call goes on from where this one stopped.
  bool picture(long long n, RgbPicture& out, std::string& error,
               const std::function<bool()>& cancelled);
  // The same, telling progress (when given) on the calling thread after every picture
  // that comes out of the decoder, before cancelled is asked.
  bool picture(long long n, RgbPicture& out, std::string& error,
               const std::function<bool()>& cancelled,
               const std::function<void(const DecodeProgress&)>& progress);
  // One thread at a time decodes: picture and the counter and cache calls may come from
  // different threads (a landing then waits for a picture being prepared in the
  // background). The file's facts above never change after opening.
  DecoderCounters counters() const;
  void reset_counters();

  // The decoded pictures kept for stepping back, bounded in bytes: by default the budget
  // of media/memory_budget.h for this file on this machine.
  void set_cache_limit(std::size_t bytes);
  std::size_t cache_limit() const;
  std::size_t cache_bytes() const;
  void clear_cache();

 private:
  VideoDecoder();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  mutable std::mutex busy_;
};

}  // namespace pathvane

#pragma once
// Decodes the pictures of one video file by frame number.
//
// Frame N is the picture on show at time N / frame rate from the start of the stream:
// in an AVI file the N-th index entry (an empty "drop" chunk repeats the picture before
// it and still counts; an entry whose data is damaged keeps its place and shows as
// missing); in other containers the N-th picture in presentation order (see
// media/frame_index.h). Landing on a frame seeks back to a keyframe and decodes forward;
// stepping forward decodes one picture; decoded pictures of the current stretch are kept
// (bounded in bytes, media/frame_cache.h) so that stepping back costs about as little as
// stepping forward.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pathvane {

// An RGB picture, 3 bytes per pixel, rows of width * 3 bytes, top row first.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool empty() const { return pixels.empty(); }
};

// Work done so far; comparable across machines, unlike times.
struct DecoderCounters {
  long long seeks = 0;             // repositionings of the file
  long long packets_read = 0;      // packets of the video stream read from the file
  long long frames_decoded = 0;    // pictures that came out of the decoder
  long long frames_converted = 0;  // pictures converted to RGB
  long long packets_refused = 0;   // damaged packets the decoder (or its filter) refused
};

class VideoDecoder {
 public:
  // Opens the file and indexes its video stream. On failure returns nullptr and puts a
  // message the operator can act on into error.
  static std::unique_ptr<VideoDecoder> open(const std::string& path, std::string& error);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  long long frame_count() const;
  double frame_rate() const;  // frames per second
  int width() const;
  int height() const;
  const std::string& codec_name() const;
  // A note for the operator about the file (variable frame rate, damaged frames, ...), ""
  // when none.
  const std::string& warning() const;
  // Frame n's data in the file is damaged (or its picture is predicted from damaged
  // data): picture() refuses it with a message naming the frame.
  bool frame_missing(long long n) const;

  // Puts frame n (0-based, below frame_count()) into out. False with a message when the
  // frame cannot be decoded; out is then left unchanged.
  bool picture(long long n, RgbPicture& out, std::string& error);
  // The same for work that may stop being wanted: cancelled is asked, on the calling
  // thread, once decoding may start and after every picture that comes out of the
  // decoder; once it answers true the call gives up, returning false with an error that
  // says so. The decoder stays usable: the next call goes on from where this one stopped.
  bool picture(long long n, RgbPicture& out, std::string& error,
               const std::function<bool()>& cancelled);
  // One thread at a time decodes: picture and the counter and cache calls may come from
  // different threads (a landing then waits for a picture being prepared in the
  // background). The file's facts above never change after opening.
  DecoderCounters counters() const;
  void reset_counters();

  // The decoded pictures kept for stepping back, bounded in bytes (256 MiB by default).
  void set_cache_limit(std::size_t bytes);
  std::size_t cache_bytes() const;
  void clear_cache();

 private:
  VideoDecoder();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  mutable std::mutex busy_;
};

}  // namespace pathvane

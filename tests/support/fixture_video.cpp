/*
 * Encodes small test videos with FFmpeg in which every frame shows its own number as a 4 x 3 grid
 * of dark and bright cells, and reads such numbers back from RGB pictures. write_fixture_video
 * checks the frame count, and then a Writer sets up the container, encoder and stream in its
 * constructor. Its write() paints, encodes and muxes each frame, then flushes the encoder and any
 * held chunk before the trailer. For the packed MPEG-4 kind, packets pass through pack(), which
 * joins a reference VOP with the B-VOP after it and adds a not-coded VOP chunk. write_simple
 * builds the one-stream files that hold no painted frames.
 */
#include "support/fixture_video.h"

#include "media/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pathvane::testing {
namespace {

constexpr int kColumns = 4;
constexpr int kRows = 3;
// 1 << 12 = 4096, so frame 4096 is painted as 0 again.
constexpr int kLargestNumber = 1 << (kColumns * kRows);  // numbers 0 .. 4095 are painted
// write_fixture_video rejects frame counts above this.
constexpr int kMostFrames = 100000;
// With texture grain of -16..+15, dark cells span 24..55 and bright cells 199..230.
constexpr std::uint8_t kDarkLuma = 40;
constexpr std::uint8_t kBrightLuma = 215;

void check(int code, const char* step) {
  // Only negative codes are errors; zero and positive results pass through.
  if (code < 0) throw std::runtime_error(std::string(step) + ": " + av::error_text(code));
}

bool cell_bit(int number, int column, int row) {
  // Bit index is row * 4 + column: number 5 sets bits 0 and 2, so cells (0,0) and (2,0) are
  // bright.
  return ((number >> (row * kColumns + column)) & 1) != 0;
}

// Picture type of the first VOP in an MPEG-4 Part 2 packet: 0 I, 1 P, 2 B, 3 S, -1 none.
int first_vop_type(const AVPacket& packet) {
  // The bound i + 4 < size keeps the byte after the start code inside the packet; the top two bits
  // of that byte are the coding type.
  for (int i = 0; i + 4 < packet.size; ++i) {
    if (packet.data[i] == 0 && packet.data[i + 1] == 0 && packet.data[i + 2] == 1 &&
        packet.data[i + 3] == 0xB6) {
      return packet.data[i + 4] >> 6;
    }
  }
  return -1;
}

int vop_start(const std::vector<std::uint8_t>& bytes) {
  // Returns the offset of the start code itself, so that bytes inserted there come before the
  // first VOP.
  for (size_t i = 0; i + 3 < bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB6) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A "not coded" VOP as DivX writes after a packed pair.
std::vector<std::uint8_t> not_coded_vop(int time_increment_bits) {
  // With 5 time-increment bits (fps 25) the layout is 4 + 5 + 3 = 12 bits, padded with ones to 16,
  // which gives 00 00 01 B6 50 4F.
  std::vector<bool> bits = {false, true, false, true};  // P, modulo_time_base 0, marker
  for (int i = 0; i < time_increment_bits; ++i) bits.push_back(false);
  bits.push_back(true);   // marker
  bits.push_back(false);  // vop_coded = 0
  bits.push_back(false);  // stuffing: a zero, then ones up to the byte boundary
  while (bits.size() % 8 != 0) bits.push_back(true);
  std::vector<std::uint8_t> out = {0, 0, 1, 0xB6};
  for (size_t i = 0; i < bits.size(); i += 8) {
    std::uint8_t byte = 0;
    // Bits are packed most significant first.
    for (size_t b = 0; b < 8; ++b) byte = static_cast<std::uint8_t>((byte << 1) | bits[i + b]);
    out.push_back(byte);
  }
  return out;
}

// Owns every FFmpeg object for one output file and the state that carries from one packet to the
// next; construct it, then call write() once.
class Writer {
 public:
  Writer(const std::filesystem::path& file, const FixtureOptions& o) : o_(o) {
    // Every kind not matched below falls through to the ffv1 encoder.
    const bool mjpeg = o.kind == FixtureKind::MjpegAvi || o.kind == FixtureKind::MjpegDropsAvi;
    const bool mpeg4 =
        o.kind == FixtureKind::Mpeg4BframesAvi || o.kind == FixtureKind::Mpeg4PackedAvi;
    const bool h264 =
        o.kind == FixtureKind::H264BframesMp4 || o.kind == FixtureKind::H264BframesMkv;
    const bool hevc = o.kind == FixtureKind::HevcMp4;
    avi_ = fixture_extension(o.kind) == ".avi";

    AVFormatContext* raw_format = nullptr;
    // The container is chosen from the file name's extension.
    check(avformat_alloc_output_context2(&raw_format, nullptr, nullptr, file.string().c_str()),
          "choose container");
    format_.reset(raw_format);

    const char* codec_name = mjpeg  ? "mjpeg"
                             : mpeg4 ? "mpeg4"
                             : h264  ? "libx264"
                             : hevc  ? "libx265"
                                     : "ffv1";
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
    if (!codec) throw std::runtime_error(std::string("no encoder ") + codec_name);
    codec_.reset(avcodec_alloc_context3(codec));
    codec_->width = o.width;
    codec_->height = o.height;
    // With a variable rate, pts counts milliseconds; otherwise pts is the frame index.
    codec_->time_base = o.variable_rate ? AVRational{1, 1000} : AVRational{1, o.fps};
    codec_->framerate = AVRational{o.fps, 1};
    // MJPEG is given the full-range yuvj format; every other encoder gets plain YUV 4:2:0.
    codec_->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    codec_->gop_size = o.keyframe_interval;
    codec_->thread_count = 1;
    AVDictionary* raw_options = nullptr;
    if (mjpeg || mpeg4) {
      // A fixed quantizer of 3 is used instead of a bit-rate target.
      codec_->flags |= AV_CODEC_FLAG_QSCALE;
      codec_->global_quality = FF_QP2LAMBDA * 3;
    }
    // The packed kind allows only one B-frame, so each B-VOP follows a single reference in
    // decoding order, which is the pairing pack() relies on.
    if (mpeg4) codec_->max_b_frames = o.kind == FixtureKind::Mpeg4PackedAvi ? 1 : 2;
    if (h264) {
      codec_->max_b_frames = 2;
      // Fixed keyframe spacing, no scene cuts and exactly two non-pyramid B-frames make the frame
      // types repeat the same way in every run.
      const std::string params = "keyint=" + std::to_string(o.keyframe_interval) +
                                 ":min-keyint=" + std::to_string(o.keyframe_interval) +
                                 ":scenecut=0:bframes=2:b-adapt=0:b-pyramid=none";
      av_dict_set(&raw_options, "preset", "veryfast", 0);
      av_dict_set(&raw_options, "crf", "16", 0);
      av_dict_set(&raw_options, "x264-params", params.c_str(), 0);
    }
    if (hevc) {
      codec_->max_b_frames = 2;
      const std::string params = "keyint=" + std::to_string(o.keyframe_interval) +
                                 ":min-keyint=" + std::to_string(o.keyframe_interval) +
                                 ":scenecut=0:bframes=2:b-adapt=0:b-pyramid=0:open-gop=0" +
                                 ":log-level=error";
      av_dict_set(&raw_options, "preset", "ultrafast", 0);
      av_dict_set(&raw_options, "crf", "18", 0);
      av_dict_set(&raw_options, "x265-params", params.c_str(), 0);
    }
    // Muxers such as MP4 and Matroska want codec headers in extradata rather than in the packets.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The dictionary is held by DictPtr except during avcodec_open2, which may replace it with the
    // unused entries; taking it back afterwards frees it even when check throws.
    av::DictPtr options(raw_options);
    raw_options = options.release();
    const int opened = avcodec_open2(codec_.get(), codec, &raw_options);
    options.reset(raw_options);
    check(opened, "open encoder");

    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (!stream_) throw std::runtime_error("add stream");
    // Parameters are copied after the encoder is opened, so that they include its extradata.
    check(avcodec_parameters_from_context(stream_->codecpar, codec_.get()), "stream parameters");
    // avformat_write_header may change the stream time base, which is why write_packet rescales.
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = AVRational{o.fps, 1};
    stream_->r_frame_rate = AVRational{o.fps, 1};
    // A 0:0 ratio leaves the container's default in place.
    if (o.sample_aspect_num != 0 || o.sample_aspect_den != 0) {
      stream_->sample_aspect_ratio = AVRational{o.sample_aspect_num, o.sample_aspect_den};
      stream_->codecpar->sample_aspect_ratio = stream_->sample_aspect_ratio;
    }
    if (o.rotation != 0) add_display_matrix(o.rotation);
    check(avio_open(&format_->pb, file.string().c_str(), AVIO_FLAG_WRITE), "create file");
    check(avformat_write_header(format_.get(), nullptr), "write header");

    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    frame_->format = codec_->pix_fmt;
    frame_->width = o.width;
    frame_->height = o.height;
    check(av_frame_get_buffer(frame_.get(), 0), "frame buffer");
    // Smallest b >= 1 with 2^b >= fps: fps 25 and 30 give 5, fps 60 gives 6.
    time_increment_bits_ = 1;
    while ((1 << time_increment_bits_) < o.fps) ++time_increment_bits_;
  }

  FixtureVideo write(const std::filesystem::path& file) {
    FixtureVideo video{file, {}, {}};
    for (int n = 0; n < o_.frames; ++n) {
      // Frame 0 is never dropped, so shown.back() below always exists.
      const bool drop = o_.kind == FixtureKind::MjpegDropsAvi && n > 0 && o_.dropped.count(n);
      // Past the largest number the cells can hold, the numbers start again from 0.
      const int painted = n % kLargestNumber;
      video.shown.push_back(drop ? video.shown.back() : painted);
      if (drop) continue;
      check(av_frame_make_writable(frame_.get()), "frame writable");
      paint(painted);
      frame_->pts = presentation_time(n);
      // seconds gets one entry per encoded frame only, so it is shorter than shown when frames are
      // dropped.
      video.seconds.push_back(static_cast<double>(frame_->pts) * av_q2d(codec_->time_base));
      encode(frame_.get());
    }
    // A null frame flushes the encoder; the last held reference VOP is written only after that.
    encode(nullptr);
    if (held_) write_chunk(*held_);
    held_.reset();
    check(av_write_trailer(format_.get()), "write trailer");
    return video;
  }

 private:
  // The display matrix that turns the picture `clockwise` degrees to stand upright.
  void add_display_matrix(int clockwise) {
    // a = cos t, b = sin t, c = -sin t, d = cos t in 16.16 fixed point: what a phone
    // filming upright writes for t = 90.
    const int quarter = ((clockwise / 90) % 4 + 4) % 4;
    constexpr int32_t kCos[4] = {1 << 16, 0, -(1 << 16), 0};
    constexpr int32_t kSin[4] = {0, 1 << 16, 0, -(1 << 16)};
    // The last entry is 1 in 2.30 fixed point.
    int32_t matrix[9] = {kCos[quarter], kSin[quarter], 0, -kSin[quarter], kCos[quarter], 0,
                         0, 0, 1 << 30};
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
    AVPacketSideData* data = av_packet_side_data_new(
        &stream_->codecpar->coded_side_data, &stream_->codecpar->nb_coded_side_data,
        AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix, 0);
    if (!data) throw std::runtime_error("display matrix");
    std::memcpy(data->data, matrix, sizeof matrix);
#else
    uint8_t* data = av_stream_new_side_data(stream_, AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix);
    if (!data) throw std::runtime_error("display matrix");
    std::memcpy(data, matrix, sizeof matrix);
#endif
  }

  int64_t presentation_time(int n) const {
    // 100 frames at 25 fps: half is 50 and step 40 ms, so frame 49 is at 1960 ms, frame 50 at 2000
    // ms and frame 51 at 2080 ms.
    if (!o_.variable_rate) return n;
    const int half = o_.frames / 2;
    // Integer division: 30 fps gives 33 ms.
    const int64_t step = 1000 / o_.fps;
    return n < half ? n * step : half * step + (n - half) * 2 * step;
  }

  void paint(int number) {
    for (int y = 0; y < o_.height; ++y) {
      // At 64 x 48 each cell is 16 x 16 pixels; the column is x * 4 / width.
      const int row = y * kRows / o_.height;
      std::uint8_t* line = frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0];
      for (int x = 0; x < o_.width; ++x) {
        int luma = cell_bit(number, x * kColumns / o_.width, row) ? kBrightLuma : kDarkLuma;
        if (o_.texture) {
          // The hash mixes the frame number into both coordinates, so the grain changes from frame
          // to frame but is the same in every run.
          std::uint32_t h = static_cast<std::uint32_t>(x + 7 * number) * 73856093u ^
                            static_cast<std::uint32_t>(y + 3 * number) * 19349663u;
          h ^= h >> 13;
          h *= 0x5bd1e995u;
          luma += static_cast<int>((h >> 8) & 31) - 16;
        }
        line[x] = static_cast<std::uint8_t>(luma);
      }
    }
    // Chroma is set to 128 (no colour) over the half-size 4:2:0 planes, rounded up for odd sizes.
    for (int plane = 1; plane < 3; ++plane) {
      for (int y = 0; y < (o_.height + 1) / 2; ++y) {
        std::fill_n(frame_->data[plane] + static_cast<ptrdiff_t>(y) * frame_->linesize[plane],
                    (o_.width + 1) / 2, std::uint8_t{128});
      }
    }
  }

  void encode(AVFrame* frame) {
    check(avcodec_send_frame(codec_.get(), frame), "encode");
    for (;;) {
      const int got = avcodec_receive_packet(codec_.get(), packet_.get());
      // EAGAIN means the encoder wants more input and EOF means the flush is done; neither is an
      // error.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      check(got, "encode");
      if (o_.kind == FixtureKind::Mpeg4PackedAvi) {
        pack(*packet_);
      } else {
        write_packet(*packet_);
      }
      av_packet_unref(packet_.get());
    }
  }

  void write_packet(AVPacket& packet) {
    packet.stream_index = stream_->index;
    if (avi_) {
      // AVI keeps one chunk per frame time; the muxer fills gaps in dts with empty chunks.
      const int64_t slot = o_.kind == FixtureKind::MjpegDropsAvi ? packet.pts : chunks_;
      packet.pts = packet.dts = slot;
      chunks_ = slot + 1;
    } else if (o_.zero_timestamps) {
      packet.pts = packet.dts = 0;
    } else {
      av_packet_rescale_ts(&packet, codec_->time_base, stream_->time_base);
    }
    check(av_interleaved_write_frame(format_.get(), &packet), "write packet");
  }

  void write_chunk(const std::vector<std::uint8_t>& bytes) {
    av::PacketPtr chunk(av_packet_alloc());
    check(av_new_packet(chunk.get(), static_cast<int>(bytes.size())), "packet");
    std::copy(bytes.begin(), bytes.end(), chunk->data);
    // The key flag goes only on the held reference chunk, compared by address, never on a
    // not-coded VOP.
    if (held_key_ && &bytes == &*held_) chunk->flags |= AV_PKT_FLAG_KEY;
    write_packet(*chunk);
  }

  // DivX style: a reference VOP and the B-VOP that follows it in decoding order share one
  // chunk, and a not-coded VOP fills the chunk after them.
  void pack(const AVPacket& packet) {
    std::vector<std::uint8_t> bytes(packet.data, packet.data + packet.size);
    if (first_packet_) {
      // The user data that marks the stream as packed.
      const std::string mark = "DivX503b1393p";
      std::vector<std::uint8_t> user = {0, 0, 1, 0xB2};
      user.insert(user.end(), mark.begin(), mark.end());
      const int at = vop_start(bytes);
      // Inserted before the first VOP start code; if none is found, no mark is added.
      if (at >= 0) bytes.insert(bytes.begin() + at, user.begin(), user.end());
      first_packet_ = false;
    }
    if (first_vop_type(packet) == 2 && held_) {
      held_->insert(held_->end(), bytes.begin(), bytes.end());
      write_chunk(*held_);
      held_.reset();
      write_chunk(not_coded_vop(time_increment_bits_));
      return;
    }
    // A second reference arriving with no B-VOP between them sends the previous one out alone.
    if (held_) write_chunk(*held_);
    held_ = std::move(bytes);
    held_key_ = (packet.flags & AV_PKT_FLAG_KEY) != 0;
  }

  FixtureOptions o_;
  bool avi_ = false;
  av::OutputPtr format_;
  av::CodecPtr codec_;
  av::FramePtr frame_;
  av::PacketPtr packet_;
  AVStream* stream_ = nullptr;
  // Next AVI chunk slot for the kinds that number chunks consecutively.
  int64_t chunks_ = 0;
  int time_increment_bits_ = 1;
  bool first_packet_ = true;
  // The reference VOP waiting for a B-VOP to join it; held_key_ records whether it was a keyframe.
  std::optional<std::vector<std::uint8_t>> held_;
  bool held_key_ = false;
};

}  // namespace

std::string fixture_extension(FixtureKind kind) {
  switch (kind) {
    case FixtureKind::H264BframesMp4:
    case FixtureKind::HevcMp4:
      return ".mp4";
    case FixtureKind::H264BframesMkv:
      return ".mkv";
    // Every kind without an MP4 or Matroska container uses AVI.
    default:
      return ".avi";
  }
}

std::string fixture_name(FixtureKind kind) {
  switch (kind) {
    case FixtureKind::MjpegAvi:
      return "MjpegAvi";
    case FixtureKind::Mpeg4BframesAvi:
      return "Mpeg4BframesAvi";
    case FixtureKind::Mpeg4PackedAvi:
      return "Mpeg4PackedAvi";
    case FixtureKind::MjpegDropsAvi:
      return "MjpegDropsAvi";
    case FixtureKind::H264BframesMp4:
      return "H264BframesMp4";
    case FixtureKind::H264BframesMkv:
      return "H264BframesMkv";
    case FixtureKind::Ffv1Avi:
      return "Ffv1Avi";
    case FixtureKind::HevcMp4:
      return "HevcMp4";
  }
  // Reached only for values outside the enumeration.
  return "unknown";
}

FixtureVideo write_fixture_video(const std::filesystem::path& file, const FixtureOptions& options) {
  // Accepts 1 to 100000 frames, before any file is created.
  if (options.frames < 1 || options.frames > kMostFrames) {
    throw std::runtime_error("frame count out of range");
  }
  Writer writer(file, options);
  return writer.write(file);
}

namespace {

// Writes the header and trailer of a file with one stream of the given codec and
// `packets` packets produced by `make`.
template <typename Make>
void write_simple(const std::filesystem::path& file, AVMediaType type, const char* codec_name,
                  Make make) {
  // Video is fixed at 64 x 48 MJPEG and 25 fps; sound is fixed at 8000 Hz mono 16-bit.
  AVFormatContext* raw = nullptr;
  check(avformat_alloc_output_context2(&raw, nullptr, nullptr, file.string().c_str()),
        "choose container");
  av::OutputPtr format(raw);
  const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
  if (!codec) throw std::runtime_error(std::string("no encoder ") + codec_name);
  av::CodecPtr context(avcodec_alloc_context3(codec));
  if (type == AVMEDIA_TYPE_VIDEO) {
    context->width = 64;
    context->height = 48;
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context->time_base = AVRational{1, 25};
  } else {
    context->sample_rate = 8000;
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&context->ch_layout, 1);
    context->time_base = AVRational{1, 8000};
  }
  check(avcodec_open2(context.get(), codec, nullptr), "open encoder");
  AVStream* stream = avformat_new_stream(format.get(), nullptr);
  if (!stream) throw std::runtime_error("add stream");
  check(avcodec_parameters_from_context(stream->codecpar, context.get()), "stream parameters");
  stream->time_base = context->time_base;
  check(avio_open(&format->pb, file.string().c_str(), AVIO_FLAG_WRITE), "create file");
  check(avformat_write_header(format.get(), nullptr), "write header");
  // make runs between header and trailer and writes whatever packets it wants.
  make(format.get(), stream, context.get());
  check(av_write_trailer(format.get()), "write trailer");
}

}  // namespace

void write_empty_video(const std::filesystem::path& file) {
  // Writes no packets, so the file holds only header and trailer.
  write_simple(file, AVMEDIA_TYPE_VIDEO, "mjpeg",
               [](AVFormatContext*, AVStream*, AVCodecContext*) {});
}

void write_sound_only(const std::filesystem::path& file) {
  write_simple(file, AVMEDIA_TYPE_AUDIO, "pcm_s16le",
               [](AVFormatContext* format, AVStream* stream, AVCodecContext*) {
                 av::PacketPtr packet(av_packet_alloc());
                 // 8000 samples of 2 bytes each: one second of silence in a single packet.
                 check(av_new_packet(packet.get(), 16000), "packet");
                 std::fill_n(packet->data, 16000, std::uint8_t{0});
                 packet->stream_index = stream->index;
                 packet->pts = packet->dts = 0;
                 packet->duration = 8000;
                 // The muxer may have changed the stream time base from 1/8000.
                 av_packet_rescale_ts(packet.get(), AVRational{1, 8000}, stream->time_base);
                 check(av_interleaved_write_frame(format, packet.get()), "write packet");
               });
}

void paint_frame_number(int number, std::uint8_t* rgb, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const int row = y * kRows / height;
    for (int x = 0; x < width; ++x) {
      // Greys 230 and 25 land on either side of the 80..176 band that read_frame_number rejects.
      const std::uint8_t v = cell_bit(number, x * kColumns / width, row) ? 230 : 25;
      std::uint8_t* p = rgb + static_cast<ptrdiff_t>(y) * stride + x * 3;
      p[0] = p[1] = p[2] = v;
    }
  }
}

int read_frame_number(const std::uint8_t* rgb, int width, int height, int stride) {
  // Each cell needs at least 4 x 4 pixels, so the picture must be at least 16 x 12.
  if (!rgb || width < kColumns * 4 || height < kRows * 4) return -1;
  int number = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // The middle half of the cell, away from edges that coding blurs.
      const int x0 = column * width / kColumns, x1 = (column + 1) * width / kColumns;
      const int y0 = row * height / kRows, y1 = (row + 1) * height / kRows;
      long sum = 0, count = 0;
      for (int y = y0 + (y1 - y0) / 4; y < y1 - (y1 - y0) / 4; ++y) {
        for (int x = x0 + (x1 - x0) / 4; x < x1 - (x1 - x0) / 4; ++x) {
          const std::uint8_t* p = rgb + static_cast<ptrdiff_t>(y) * stride + x * 3;
          sum += p[0] + p[1] + p[2];
          count += 3;
        }
      }
      // The mean is per channel over R, G and B; an empty area counts as dark.
      const long mean = count ? sum / count : 0;
      // A mean of 80 or below is a dark cell and 176 or above is bright; anything between makes
      // the whole reading fail.
      if (mean > 80 && mean < 176) return -1;
      if (mean >= 176) number |= 1 << (row * kColumns + column);
    }
  }
  return number;
}

}  // namespace pathvane::testing

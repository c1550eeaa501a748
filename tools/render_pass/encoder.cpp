/*
 * Turns packed RGB pictures into a video file through libavformat and libavcodec, and single
 * pictures into PNG files. VideoWriter keeps every handle in one State. The constructor builds, in
 * order, the container, the encoder, the stream, the opened file and its header, a reusable YUV
 * frame and an RGB-to-YUV scaler, and it stops at the first step that fails, leaving its text in
 * error. add converts, stamps and sends one picture, then writes every packet that is ready;
 * finish flushes the encoder and closes the file. write_png is a separate one-shot encode.
 */
#include "render_pass/encoder.h"

#include "media/av_handles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace pathvane::render {
namespace {

using av::FramePtr;
using av::OutputPtr;
using av::PacketPtr;
using av::SwsPtr;
using CodecContextPtr = av::CodecPtr;

// Threads of the H.264 and HEVC encoders, the same on every machine.
constexpr int kEncoderThreads = 4;

}  // namespace

// MJPEG and MPEG-4 Part 2 go in AVI, H.264 and HEVC in MP4; the constructor picks the muxer by the
// same test.
const char* container_extension(Codec codec) {
  return codec == Codec::h264 || codec == Codec::hevc ? ".mp4" : ".avi";
}

const char* codec_name(Codec codec) {
  switch (codec) {
    case Codec::mjpeg:
      return "mjpeg";
    case Codec::mpeg4:
      return "mpeg4";
    case Codec::h264:
      return "h264";
    case Codec::hevc:
      return "hevc";
  }
  return "";
}

// Members are destroyed in reverse order of declaration, so the scaler goes first and the output
// context last. next_pts counts the pictures sent, so picture n is stamped n in the codec's 1/fps
// time base.
struct VideoWriter::State {
  OutputPtr output;
  CodecContextPtr codec;
  AVStream* stream = nullptr;
  FramePtr frame;
  PacketPtr packet;
  SwsPtr scaler;
  int width = 0, height = 0;
  std::int64_t next_pts = 0;
  bool header_written = false;
  std::string error;

  // A negative FFmpeg code gets its text appended; callers pass 0 when there is none. It returns
  // false so that a failing path can return its result directly.
  bool fail(const std::string& what, int code) {
    error = what + (code < 0 ? ": " + av::error_text(code) : std::string());
    return false;
  }

  // Writes every packet the encoder has ready. EAGAIN means the encoder needs more pictures and
  // EOF means a flush is complete; both end the loop without an error.
  bool drain() {
    for (;;) {
      const int r = avcodec_receive_packet(codec.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return fail("the encoder failed", r);
      // The muxer may change the stream's time base when it writes the header, so each packet's
      // timestamps are converted from the codec's 1/fps units into the stream's.
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int w = av_interleaved_write_frame(output.get(), packet.get());
      if (w < 0) return fail("the video file could not be written", w);
    }
  }
};

VideoWriter::VideoWriter(const std::filesystem::path& file, Codec codec_choice, int width,
                         int height, int fps, int aspect_num, int aspect_den)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.width = width;
  s.height = height;
  const bool mp4 = codec_choice == Codec::h264 || codec_choice == Codec::hevc;
  const char* format_name = mp4 ? "mp4" : "avi";
  AVFormatContext* raw_output = nullptr;
  int r = avformat_alloc_output_context2(&raw_output, nullptr, format_name, file.c_str());
  if (r < 0 || !raw_output) {
    s.fail("the container could not be set up", r);
    return;
  }
  s.output.reset(raw_output);
  // Bit-exact muxing keeps volatile data such as library version strings out of the container.
  s.output->flags |= AVFMT_FLAG_BITEXACT;

  const AVCodec* encoder = nullptr;
  AVPixelFormat pixel_format = AV_PIX_FMT_YUV420P;
  switch (codec_choice) {
    case Codec::mjpeg:
      encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
      // MJPEG takes the full-range JPEG form of 4:2:0, and the colour range set below follows it.
      pixel_format = AV_PIX_FMT_YUVJ420P;
      break;
    case Codec::mpeg4:
      encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
      break;
    case Codec::h264:
      encoder = avcodec_find_encoder_by_name("libx264");
      break;
    case Codec::hevc:
      encoder = avcodec_find_encoder_by_name("libx265");
      break;
  }
  if (!encoder) {
    // The settings below are those of libx264 and libx265.
    const char* wanted = codec_choice == Codec::h264   ? "H.264 encoder libx264"
                         : codec_choice == Codec::hevc ? "HEVC encoder libx265"
                                                       : "encoder for the chosen codec";
    s.fail(std::string("this FFmpeg (libavcodec) has no ") + wanted +
               "; install a libavcodec built with it (Debian's libavcodec has it)",
           0);
    return;
  }
  s.codec.reset(avcodec_alloc_context3(encoder));
  s.frame.reset(av_frame_alloc());
  s.packet.reset(av_packet_alloc());
  if (!s.codec || !s.frame || !s.packet) {
    s.fail("out of memory", 0);
    return;
  }
  AVCodecContext& c = *s.codec;
  c.width = width;
  c.height = height;
  // One tick of the time base is one picture: at 30 fps, picture 45 is stamped 45 and is shown at
  // 1.5 s.
  c.time_base = AVRational{1, fps};
  c.framerate = AVRational{fps, 1};
  c.pix_fmt = pixel_format;
  // The sample aspect ratio below is aspect_num*height : aspect_den*width, reduced. At 4:3, 800 x
  // 600 gives 2400:2400 = 1:1 and 720 x 576 gives 2304:2160 = 16:15.
  c.color_range = pixel_format == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // Seen at aspect_num:aspect_den: pixel width / pixel height.
  av_reduce(&c.sample_aspect_ratio.num, &c.sample_aspect_ratio.den,
            static_cast<int64_t>(aspect_num) * height, static_cast<int64_t>(aspect_den) * width,
            1 << 16);
  c.flags |= AV_CODEC_FLAG_BITEXACT;
  c.thread_count = 1;
  if (codec_choice == Codec::h264) {
    c.gop_size = fps;
    // x264 gives the same bytes for the same number of threads: a fixed number, so that
    // every machine writes the same file.
    c.thread_count = kEncoderThreads;
    av_opt_set(c.priv_data, "preset", "fast", 0);
    av_opt_set(c.priv_data, "crf", "18", 0);
  } else if (codec_choice == Codec::hevc) {
    // gop_size together with keyint = min-keyint = fps and scenecut=0 puts a key frame exactly
    // every fps pictures, one each second.
    c.gop_size = fps;
    // One frame thread and a fixed pool: row-parallel (WPP) coding is deterministic.
    const std::string params = "keyint=" + std::to_string(fps) + ":min-keyint=" +
                               std::to_string(fps) + ":scenecut=0:frame-threads=1:pools=" +
                               std::to_string(kEncoderThreads) + ":lookahead-slices=0" +
                               ":log-level=error";
    av_opt_set(c.priv_data, "preset", "fast", 0);
    av_opt_set(c.priv_data, "crf", "20", 0);
    av_opt_set(c.priv_data, "x265-params", params.c_str(), 0);
  } else {
    // A fixed quantiser instead of a bit rate: global_quality is the qscale in lambda units, 4 for
    // MJPEG and 3 for MPEG-4. MJPEG codes every picture as intra (gop 1); MPEG-4 gets a key frame
    // every 12 pictures and no B-frames.
    c.flags |= AV_CODEC_FLAG_QSCALE;
    c.global_quality = FF_QP2LAMBDA * (codec_choice == Codec::mjpeg ? 4 : 3);
    c.gop_size = codec_choice == Codec::mjpeg ? 1 : 12;
    c.max_b_frames = 0;
  }
  // MP4 wants the codec headers once in the container, so the encoder must put them in extradata,
  // which avcodec_parameters_from_context then copies to the stream.
  if (s.output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(&c, encoder, nullptr);
  if (r < 0) {
    s.fail("the encoder could not be opened", r);
    return;
  }
  s.stream = avformat_new_stream(s.output.get(), nullptr);
  if (!s.stream) {
    s.fail("out of memory", 0);
    return;
  }
  s.stream->time_base = c.time_base;
  s.stream->avg_frame_rate = c.framerate;
  s.stream->sample_aspect_ratio = c.sample_aspect_ratio;
  r = avcodec_parameters_from_context(s.stream->codecpar, &c);
  if (r < 0) {
    s.fail("the stream could not be set up", r);
    return;
  }
  // The header needs an open output. None of the steps before this one creates the file, so an
  // earlier failure leaves nothing on disk.
  r = avio_open(&s.output->pb, file.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) {
    s.fail("\"" + file.string() + "\" could not be created", r);
    return;
  }
  r = avformat_write_header(s.output.get(), nullptr);
  if (r < 0) {
    s.fail("the video header could not be written", r);
    return;
  }
  s.header_written = true;

  s.frame->format = c.pix_fmt;
  s.frame->width = width;
  s.frame->height = height;
  s.frame->color_range = c.color_range;
  r = av_frame_get_buffer(s.frame.get(), 0);
  if (r < 0) {
    s.fail("out of memory", r);
    return;
  }
  // Only the pixel format changes, not the size. Accurate rounding, full chroma interpolation and
  // bit-exact arithmetic make the conversion reproducible.
  s.scaler.reset(sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, c.pix_fmt,
                                SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT,
                                nullptr, nullptr, nullptr));
  if (!s.scaler) {
    s.fail("the colour conversion could not be set up", 0);
    return;
  }
}

VideoWriter::~VideoWriter() = default;

bool VideoWriter::ok() const {
  return state_->error.empty();
}
const std::string& VideoWriter::error() const {
  return state_->error;
}

bool VideoWriter::add(const std::vector<std::uint8_t>& rgb) {
  State& s = *state_;
  if (!ok()) return false;
  // A picture must be exactly width*height*3 bytes: 800 x 600 needs 1,440,000.
  if (rgb.size() != static_cast<std::size_t>(s.width) * s.height * 3) {
    return s.fail("a picture of the wrong size was given", 0);
  }
  // The encoder may still hold a reference to the frame's previous buffers; making the frame
  // writable gives it private buffers before the scaler overwrites them.
  int r = av_frame_make_writable(s.frame.get());
  if (r < 0) return s.fail("out of memory", r);
  const std::uint8_t* source[1] = {rgb.data()};
  // The input is one packed plane with no row padding, so each row is 3*width bytes.
  const int stride[1] = {3 * s.width};
  sws_scale(s.scaler.get(), source, stride, 0, s.height, s.frame->data, s.frame->linesize);
  s.frame->pts = s.next_pts++;
  r = avcodec_send_frame(s.codec.get(), s.frame.get());
  if (r < 0) return s.fail("the encoder refused a picture", r);
  return s.drain();
}

bool VideoWriter::finish() {
  State& s = *state_;
  if (!ok()) return false;
  // A null frame puts the encoder into draining mode; drain then writes the packets it held back
  // and stops at EOF.
  const int r = avcodec_send_frame(s.codec.get(), nullptr);
  if (r < 0) return s.fail("the encoder could not be flushed", r);
  if (!s.drain()) return false;
  // The trailer is written only after every packet; avio_closep then closes the file and clears
  // pb.
  const int t = av_write_trailer(s.output.get());
  if (t < 0) return s.fail("the end of the video file could not be written", t);
  const int c = avio_closep(&s.output->pb);
  if (c < 0) return s.fail("the video file could not be closed", c);
  return true;
}

// Encodes one RGB24 picture with FFmpeg's PNG encoder. The file is opened only after the picture
// and the flush have been accepted, and it is written packet by packet.
std::string write_png(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgb,
                      int width, int height) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
  if (!encoder) return "this FFmpeg has no PNG encoder";
  CodecContextPtr c(avcodec_alloc_context3(encoder));
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!c || !frame || !packet) return "out of memory";
  c->width = width;
  c->height = height;
  c->pix_fmt = AV_PIX_FMT_RGB24;
  c->time_base = AVRational{1, 1};
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  int r = avcodec_open2(c.get(), encoder, nullptr);
  if (r < 0) return "the PNG encoder could not be opened: " + av::error_text(r);
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = width;
  frame->height = height;
  r = av_frame_get_buffer(frame.get(), 0);
  if (r < 0) return "out of memory";
  // Rows are copied one at a time because the frame's linesize may be wider than the 3*width
  // packed bytes.
  for (int y = 0; y < height; ++y) {
    std::copy_n(rgb.data() + static_cast<std::size_t>(y) * width * 3, width * 3,
                frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0]);
  }
  r = avcodec_send_frame(c.get(), frame.get());
  // Sending null right after the picture flushes the encoder, so every packet can be received in
  // the loop below.
  if (r >= 0) r = avcodec_send_frame(c.get(), nullptr);
  if (r < 0) return "the PNG encoder failed: " + av::error_text(r);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return "\"" + file.string() + "\" could not be created";
  while ((r = avcodec_receive_packet(c.get(), packet.get())) >= 0) {
    out.write(reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet.get());
  }
  // The loop ends with EOF once every packet is out; any other negative result is an error.
  if (r != AVERROR_EOF) return "the PNG encoder failed: " + av::error_text(r);
  out.close();
  if (!out) return "\"" + file.string() + "\" could not be written";
  return {};
}

}  // namespace pathvane::render

#pragma once
// Bare libav, the baseline the benchmarks measure the program against: one thread, a
// landing seeks to the keyframe at or before the frame, reads forward to it, decodes up
// to the frame and converts it once to the screen's RGB32; a step decodes and converts the
// next picture. Frame n is the n-th picture in presentation order: in an MP4 or Matroska
// file the picture whose time is the n-th; in an AVI file, whose chunks carry no times of
// presentation, the n-th picture out of the decoder (the files measured have no empty
// chunks), counted on from the keyframe a landing starts at.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/av_handles.h"

namespace pathvane::bench {

class BareDecoder {
 public:
  // threads and thread_type (FF_THREAD_SLICE, FF_THREAD_FRAME) as FFmpeg takes them: by
  // default one thread, as the baseline decodes.
  explicit BareDecoder(const std::filesystem::path& file, int threads = 1, int thread_type = 0) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, file.string().c_str(), nullptr, nullptr) < 0) {
      throw std::runtime_error("cannot open " + file.string());
    }
    format_.reset(opened);
    if (avformat_find_stream_info(format_.get(), nullptr) < 0) {
      throw std::runtime_error("cannot read " + file.string());
    }
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0) throw std::runtime_error("no video in " + file.string());
    const AVCodecParameters* par = format_->streams[stream_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    codec_.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(codec_.get(), par);
    codec_->thread_count = threads;
    if (thread_type != 0) codec_->thread_type = thread_type;
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) throw std::runtime_error("codec");
    // The packets once, for the keyframes and the frames' times.
    while (av_read_frame(format_.get(), packet_.get()) >= 0) {
      if (packet_->stream_index == stream_) {
        const int64_t pts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        packets_.push_back({pts, packet_->dts, packet_->pos, (packet_->flags & AV_PKT_FLAG_KEY) != 0});
      }
      av_packet_unref(packet_.get());
    }
    rgb_stride_ = (par->width * 4 + 63) / 64 * 64;
    rgb_.reset(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(rgb_stride_) * par->height)));
    by_count_ = std::string(format_->iformat->name).find("avi") != std::string::npos;
    if (by_count_) {
      count_pictures();
    } else {
      for (const Packet& p : packets_) shown_.push_back(p.pts);
      std::sort(shown_.begin(), shown_.end());
    }
    restart();
  }

  int frame_count() const { return static_cast<int>(shown_.size()); }

  // Seeks to the keyframe at or before frame n, decodes up to n and converts it. False
  // when the decoder never gave frame n.
  bool land(int n) {
    size_t key = 0;
    int64_t number = 0;  // of the next picture out of the decoder (counting files)
    if (by_count_) {
      // The last keyframe whose own picture comes at or before frame n.
      size_t j = key_numbers_.size();
      while (j > 0 && key_numbers_[j - 1] > n) --j;
      if (j == 0) return false;
      key = key_packets_[j - 1];
      number = key_numbers_[j - 1];
    } else {
      const int64_t target = shown_[static_cast<size_t>(n)];
      while (packets_[key].pts != target) ++key;
      while (key > 0 && !(packets_[key].key && packets_[key].pts <= target)) --key;
    }
    av_seek_frame(format_.get(), stream_, packets_[key].dts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec_.get());
    ended_ = false;
    // Read up to the keyframe without decoding what lies before it.
    for (;;) {
      if (av_read_frame(format_.get(), packet_.get()) < 0) return false;
      if (packet_->stream_index == stream_ && packet_->pos == packets_[key].pos) break;
      av_packet_unref(packet_.get());
    }
    held_ = true;
    for (;;) {
      if (!receive()) return false;
      const bool found = by_count_ ? number++ == n : frame_->pts == shown_[static_cast<size_t>(n)];
      if (found) {
        convert();
        return true;
      }
    }
  }

  // The picture last decoded (after land or step).
  const AVFrame& picture() const { return *frame_; }

  // Decodes and converts the next picture from where it stands.
  void step() {
    if (!receive()) {
      restart();
      receive();
    }
    convert();
  }

 private:
  struct Packet {
    int64_t pts, dts, pos;
    bool key;
  };
  struct Free {
    void operator()(uint8_t* p) const { av_free(p); }
  };

  // Counting files: decodes the whole stream once (before anything is timed) to learn
  // how many pictures it has and which picture number each keyframe's own picture has.
  // Starting at a keyframe, the decoder gives that keyframe's picture first and then the
  // pictures after it in presentation order.
  void count_pictures() {
    restart();
    int64_t number = 0;
    std::vector<int64_t> intra;  // numbers of the pictures that stand alone
    while (receive()) {
      if (frame_->pict_type == AV_PICTURE_TYPE_I) intra.push_back(number);
      shown_.push_back(number++);
    }
    for (size_t i = 0; i < packets_.size(); ++i) {
      if (packets_[i].key) key_packets_.push_back(i);
    }
    if (intra.size() != key_packets_.size()) {
      throw std::runtime_error("keyframes and intra pictures differ in number");
    }
    key_numbers_ = intra;
  }

  void restart() {
    av_seek_frame(format_.get(), stream_, packets_.front().dts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec_.get());
    held_ = false;
    ended_ = false;
  }

  bool receive() {
    for (;;) {
      const int r = avcodec_receive_frame(codec_.get(), frame_.get());
      if (r == 0) return true;
      if (r != AVERROR(EAGAIN)) return false;
      if (ended_) return false;
      if (!held_) {
        for (;;) {
          if (av_read_frame(format_.get(), packet_.get()) < 0) {
            ended_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            break;
          }
          if (packet_->stream_index == stream_) {
            held_ = true;
            break;
          }
          av_packet_unref(packet_.get());
        }
        if (ended_) continue;
      }
      avcodec_send_packet(codec_.get(), packet_.get());
      av_packet_unref(packet_.get());
      held_ = false;
    }
  }

  void convert() {
    sws_.reset(sws_getCachedContext(sws_.release(), frame_->width, frame_->height,
                                    static_cast<AVPixelFormat>(frame_->format), frame_->width,
                                    frame_->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr));
    uint8_t* planes[4] = {rgb_.get(), nullptr, nullptr, nullptr};
    int strides[4] = {rgb_stride_, 0, 0, 0};
    sws_scale(sws_.get(), frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
    benchmark::DoNotOptimize(rgb_.get());
  }

  pathvane::av::InputPtr format_;
  pathvane::av::CodecPtr codec_;
  pathvane::av::PacketPtr packet_{av_packet_alloc()};
  pathvane::av::FramePtr frame_{av_frame_alloc()};
  pathvane::av::SwsPtr sws_;
  int stream_ = -1;
  std::vector<Packet> packets_;
  std::vector<int64_t> shown_;
  bool by_count_ = false;  // pictures are numbered by counting them out of the decoder
  std::vector<size_t> key_packets_;   // counting files: the keyframes' packets
  std::vector<int64_t> key_numbers_;  // and the numbers of their pictures
  std::unique_ptr<uint8_t, Free> rgb_;
  int rgb_stride_ = 0;
  bool held_ = false;  // packet_ holds a packet not yet sent
  bool ended_ = false;
};

// Opening as a bare libav program does it: the container's header, the stream's facts,
// the decoder on one thread, then the first picture decoded and converted once.
inline void bare_open(const std::filesystem::path& file) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, file.string().c_str(), nullptr, nullptr) < 0) {
    throw std::runtime_error("cannot open " + file.string());
  }
  pathvane::av::InputPtr format(opened);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) {
    throw std::runtime_error("cannot read " + file.string());
  }
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) throw std::runtime_error("no video in " + file.string());
  const AVCodecParameters* par = format->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  pathvane::av::CodecPtr context(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(context.get(), par);
  context->thread_count = 1;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) throw std::runtime_error("codec");
  pathvane::av::PacketPtr packet(av_packet_alloc());
  pathvane::av::FramePtr frame(av_frame_alloc());
  bool decoded = false;
  while (!decoded && av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream) avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    decoded = avcodec_receive_frame(context.get(), frame.get()) == 0;
  }
  if (!decoded) {
    avcodec_send_packet(context.get(), nullptr);
    decoded = avcodec_receive_frame(context.get(), frame.get()) == 0;
  }
  if (!decoded) throw std::runtime_error("no picture in " + file.string());
  const int stride = (frame->width * 4 + 63) / 64 * 64;
  std::vector<uint8_t> rgb(static_cast<size_t>(stride) * frame->height);
  pathvane::av::SwsPtr sws(sws_getContext(frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), frame->width,
                                          frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr));
  uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
  benchmark::DoNotOptimize(rgb.data());
}

}  // namespace pathvane::bench

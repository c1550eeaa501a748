#include "media/video_decoder.h"

#include "media/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>

namespace pathvane {
namespace {

using av::FramePtr;
using av::PacketPtr;

constexpr std::size_t kDefaultCacheBytes = 256u << 20;
constexpr std::size_t kMaxPackets = 20'000'000;
constexpr int kMaxSide = 16384;
// A forward jump over fewer packets than this decodes on without seeking.
constexpr std::size_t kForwardWindow = 16;
constexpr std::size_t kShared = static_cast<std::size_t>(-1);

std::string bare_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Picture type of the first VOP in an MPEG-4 Part 2 packet: 0 I, 1 P, 2 B, 3 S; -1 none.
int mpeg4_vop_type(const AVPacket& packet) {
  for (int i = 0; i + 4 < packet.size; ++i) {
    if (packet.data[i] == 0 && packet.data[i + 1] == 0 && packet.data[i + 2] == 1 &&
        packet.data[i + 3] == 0xB6) {
      return packet.data[i + 4] >> 6;
    }
  }
  return -1;
}

// The full-range YUV formats that swscale wants named by their plain counterpart.
AVPixelFormat plain_format(AVPixelFormat format, bool& full_range) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      full_range = true;
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      full_range = true;
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      full_range = true;
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      full_range = true;
      return AV_PIX_FMT_YUV440P;
    default:
      return format;
  }
}

}  // namespace

struct VideoDecoder::Impl {
  // One packet of the video stream, in file (decoding) order.
  struct PacketInfo {
    int64_t pos = -1;
    int64_t dts = AV_NOPTS_VALUE;
    int64_t pts = AV_NOPTS_VALUE;
    bool key = false;
    long long slot = 0;  // the frame number at which its picture is first shown
  };

  std::string path;
  av::InputPtr format;
  av::CodecPtr codec;
  av::BsfPtr bsf;
  av::SwsPtr sws;
  PacketPtr packet{av_packet_alloc()};
  PacketPtr filtered{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  AVStream* stream = nullptr;
  int stream_index = -1;

  std::vector<PacketInfo> packets;
  std::unordered_map<int64_t, std::size_t> index_by_pos;
  // For frame N: the packet whose picture is on show (the latest one first shown at or
  // before N).
  std::vector<std::size_t> shown_packet;
  long long frames = 0;
  double rate = 0;
  std::string codec_label;
  std::string note;

  // Decoding position.
  bool positioned = false;     // the decoder continues a known stretch
  std::size_t next_read = 0;   // index of the next packet the file gives
  long long last_output = -1;  // slot of the last picture out of the decoder
  long long accept_from = 0;   // pictures before this slot lead in from an earlier stretch
  bool end_of_file = false;
  bool drained = false;
  PacketPtr pending;          // a packet read while positioning, not yet decoded
  bool intra_only = false;    // every picture stands alone: jumps skip decoding
  long long skip_below = -1;  // intra-only: pictures before this slot need no decoding

  // Decoded pictures by slot, least recently used first in `order`.
  struct Cached {
    FramePtr frame;
    std::size_t bytes = 0;
    std::list<long long>::iterator place;
  };
  std::map<long long, Cached> cache;
  std::list<long long> order;
  std::size_t cache_total = 0;
  std::size_t cache_limit = kDefaultCacheBytes;

  DecoderCounters counters;
  // Asked between pictures during one picture() call that may be cancelled; else null.
  const std::function<bool()>* cancelled = nullptr;

  bool open(std::string& error);
  bool scan(std::string& error);
  bool read_packet(AVPacket* into, std::size_t& index);
  bool feed();
  bool next_frame(long long& slot);
  bool seek_to_key(std::size_t target_index, long long slot, int earlier, std::size_t& key_index);
  const AVFrame* decode_slot(long long slot, std::string& error);
  void remember(const AVFrame* picture, long long slot);
  const AVFrame* cached(long long slot);
  void forget_all() {
    cache.clear();
    order.clear();
    cache_total = 0;
  }
  bool convert(const AVFrame* picture, RgbPicture& out);
};

bool VideoDecoder::Impl::open(std::string& error) {
  const std::string name = bare_name(path);
  std::error_code ec;
  if (path.empty()) {
    error = "No video file was given.";
    return false;
  }
  if (!std::filesystem::exists(path, ec)) {
    error = "The video file \"" + name + "\" does not exist.";
    return false;
  }
  if (std::filesystem::is_directory(path, ec)) {
    error = "\"" + name + "\" is a folder, not a video file.";
    return false;
  }
  if (std::filesystem::file_size(path, ec) == 0 && !ec) {
    error = "The video file \"" + name + "\" is empty.";
    return false;
  }
  if (!packet || !filtered || !frame) {
    error = "Out of memory while opening \"" + name + "\".";
    return false;
  }
  av_log_set_level(AV_LOG_QUIET);  // failures become the messages below

  AVFormatContext* raw = nullptr;
  int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (r < 0) {
    error = r == AVERROR(EACCES)
                ? "The video file \"" + name + "\" cannot be read (no permission)."
                : "The file \"" + name + "\" is not a video this program can read.";
    return false;
  }
  format.reset(raw);
  r = avformat_find_stream_info(format.get(), nullptr);
  if (r < 0) {
    error = "The file \"" + name + "\" is not a video this program can read.";
    return false;
  }
  r = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (r < 0) {
    error = "The file \"" + name + "\" holds no pictures (it may be sound only).";
    return false;
  }
  stream_index = r;
  stream = format->streams[r];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVCodecParameters* par = stream->codecpar;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id);
  if (descriptor) {
    codec_label = descriptor->name;
  } else {
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, par->codec_tag);
    codec_label = tag;
  }
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder) {
    error =
        "The video in \"" + name + "\" uses the codec " + codec_label + ", which is not supported.";
    return false;
  }
  if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide) {
    error = "The video in \"" + name + "\" has no usable picture size.";
    return false;
  }
  codec.reset(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0) {
    error = "The decoder for " + codec_label + " could not be prepared.";
    return false;
  }
  codec->thread_count = 1;
  codec->pkt_timebase = stream->time_base;
  r = avcodec_open2(codec.get(), decoder, nullptr);
  if (r < 0) {
    error = "The video in \"" + name + "\" uses the codec " + codec_label +
            ", which cannot be decoded here (" + av::error_text(r) + ").";
    return false;
  }
  intra_only = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
  if (par->codec_id == AV_CODEC_ID_MPEG4) {
    // DivX-style packed B-frames become one picture per packet.
    const AVBitStreamFilter* filter = av_bsf_get_by_name("mpeg4_unpack_bframes");
    AVBSFContext* raw_bsf = nullptr;
    if (filter && av_bsf_alloc(filter, &raw_bsf) >= 0) {
      bsf.reset(raw_bsf);
      if (avcodec_parameters_copy(bsf->par_in, par) < 0 || av_bsf_init(bsf.get()) < 0) {
        bsf.reset();
      } else {
        bsf->time_base_in = stream->time_base;
      }
    }
  }
  AVRational fps = stream->avg_frame_rate;
  if (fps.num <= 0 || fps.den <= 0) fps = stream->r_frame_rate;
  if (fps.num <= 0 || fps.den <= 0) fps = av_inv_q(stream->time_base);
  rate = av_q2d(fps);
  if (!std::isfinite(rate) || rate <= 0 || rate > 1000) rate = 25;
  return scan(error);
}

// Reads every packet of the video stream once, without decoding, to learn where each
// picture is shown and where the keyframes are.
bool VideoDecoder::Impl::scan(std::string& error) {
  const std::string name = bare_name(path);
  const bool avi = std::string(format->iformat->name).find("avi") != std::string::npos;
  const bool reorders = stream->codecpar->codec_id == AV_CODEC_ID_MPEG4;
  bool cut_short = false;
  bool bad_timing = false;
  std::vector<int> types;
  for (;;) {
    const int r = av_read_frame(format.get(), packet.get());
    if (r == AVERROR_EOF) break;
    if (r < 0) {
      cut_short = true;
      break;
    }
    if (packet->stream_index != stream_index) {
      av_packet_unref(packet.get());
      continue;
    }
    if (packet->flags & AV_PKT_FLAG_CORRUPT) cut_short = true;
    PacketInfo info;
    info.pos = packet->pos;
    info.dts = packet->dts;
    info.pts = packet->pts;
    info.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    int type = -1;
    if (bsf && av_bsf_send_packet(bsf.get(), packet.get()) >= 0) {
      while (av_bsf_receive_packet(bsf.get(), filtered.get()) >= 0) {
        type = mpeg4_vop_type(*filtered);
        av_packet_unref(filtered.get());
      }
    } else if (reorders) {
      type = mpeg4_vop_type(*packet);
    }
    av_packet_unref(packet.get());
    if (info.pos >= 0 && !index_by_pos.emplace(info.pos, packets.size()).second) {
      index_by_pos[info.pos] = kShared;  // several packets in one block: not a landmark
    }
    packets.push_back(info);
    types.push_back(type);
    if (packets.size() > kMaxPackets) {
      error = "The video in \"" + name + "\" has too many frames to be handled.";
      return false;
    }
  }
  if (bsf) av_bsf_flush(bsf.get());
  if (packets.empty()) {
    error = "The file \"" + name + "\" holds no video frames.";
    return false;
  }

  // The order in which the pictures are shown.
  std::vector<std::size_t> display;  // packet indices in presentation order
  display.reserve(packets.size());
  bool variable_rate = false;
  if (avi) {
    if (reorders) {
      // A reference picture is shown once the next reference has been decoded; a
      // B-picture is shown at once.
      std::optional<std::size_t> held;
      for (std::size_t i = 0; i < packets.size(); ++i) {
        if (types[i] == 2) {
          display.push_back(i);
        } else {
          if (held) display.push_back(*held);
          held = i;
        }
      }
      if (held) display.push_back(*held);
    } else {
      for (std::size_t i = 0; i < packets.size(); ++i) display.push_back(i);
    }
    // Each chunk of an AVI file is one frame time; chunks that hold nothing (dropped
    // frames) are missing from the packets and leave a gap in their timestamps.
    std::vector<int64_t> chunk(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
      chunk[i] = packets[i].dts != AV_NOPTS_VALUE ? packets[i].dts : static_cast<int64_t>(i);
    }
    std::sort(chunk.begin(), chunk.end());
    const int64_t first = chunk.front();
    for (std::size_t k = 0; k < display.size(); ++k) {
      int64_t slot = 0;
      if (__builtin_sub_overflow(chunk[k], first, &slot)) bad_timing = true;
      packets[display[k]].slot = slot;
    }
  } else {
    for (std::size_t i = 0; i < packets.size(); ++i) display.push_back(i);
    auto time_of = [&](std::size_t i) {
      return packets[i].pts != AV_NOPTS_VALUE ? packets[i].pts : packets[i].dts;
    };
    const bool timed = std::none_of(packets.begin(), packets.end(), [](const PacketInfo& p) {
      return p.pts == AV_NOPTS_VALUE && p.dts == AV_NOPTS_VALUE;
    });
    // Without timestamps the pictures are shown in the order they are stored.
    if (timed) {
      std::stable_sort(display.begin(), display.end(),
                       [&](std::size_t a, std::size_t b) { return time_of(a) < time_of(b); });
    }
    // A steady stream numbers its pictures in presentation order; a stream whose
    // picture spacing varies numbers them by time at the average rate.
    std::vector<int64_t> gaps;
    for (std::size_t k = 1; timed && k < display.size(); ++k) {
      int64_t gap = 0;
      if (__builtin_sub_overflow(time_of(display[k]), time_of(display[k - 1]), &gap)) gap = -1;
      gaps.push_back(gap);
    }
    if (!gaps.empty()) {
      std::vector<int64_t> sorted = gaps;
      std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
      const double median = static_cast<double>(sorted[sorted.size() / 2]);
      for (int64_t gap : gaps) {
        if (median <= 0 || std::fabs(static_cast<double>(gap) - median) > 0.25 * median) {
          variable_rate = true;
          break;
        }
      }
    }
    if (!variable_rate) {
      for (std::size_t k = 0; k < display.size(); ++k)
        packets[display[k]].slot = static_cast<long long>(k);
    } else {
      const int64_t first = time_of(display.front());
      const double per_tick = av_q2d(stream->time_base) * rate;
      for (std::size_t k = 0; k < display.size(); ++k) {
        const double t =
            (static_cast<double>(time_of(display[k])) - static_cast<double>(first)) * per_tick;
        if (!std::isfinite(t) || t < 0 || t > static_cast<double>(kMaxPackets)) {
          bad_timing = true;
          break;
        }
        packets[display[k]].slot = std::llround(t);
      }
      char text[64];
      snprintf(text, sizeof text, "%.3f", rate);
      note =
          "The video has a variable frame rate; its frame numbers follow the average rate "
          "of " +
          std::string(text) + " frames per second.";
    }
  }

  long long last_slot = 0;
  for (const PacketInfo& p : packets) last_slot = std::max(last_slot, p.slot);
  const long long most =
      std::min<long long>(kMaxPackets, 64LL * static_cast<long long>(packets.size()) + 1000);
  if (bad_timing || last_slot >= most) {
    error = "The video file \"" + name + "\" has frame timing this program cannot follow.";
    return false;
  }
  frames = last_slot + 1;
  if (cut_short) {
    error = "The video file \"" + name + "\" is incomplete: it ends at frame " +
            std::to_string(std::max(0LL, frames - 2)) + ".";
    return false;
  }
  if (avi && stream->nb_frames > frames) {
    note = "The video file announces " + std::to_string(stream->nb_frames) +
           " frames but holds pictures up to frame " + std::to_string(frames - 1) +
           " only; it may be incomplete.";
  }
  // Frame N shows the latest picture first shown at or before N.
  std::vector<long long> first_shown(static_cast<std::size_t>(frames), -1);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    long long& at = first_shown[static_cast<std::size_t>(packets[i].slot)];
    if (at < 0 || packets[static_cast<std::size_t>(at)].slot < packets[i].slot)
      at = static_cast<long long>(i);
  }
  shown_packet.assign(static_cast<std::size_t>(frames), 0);
  long long current = -1;
  for (long long n = 0; n < frames; ++n) {
    if (first_shown[static_cast<std::size_t>(n)] >= 0)
      current = first_shown[static_cast<std::size_t>(n)];
    shown_packet[static_cast<std::size_t>(n)] = static_cast<std::size_t>(std::max(0LL, current));
  }
  if (!packets.front().key) packets.front().key = true;  // decoding starts there anyway
  positioned = false;
  return true;
}

// The next packet of the video stream from the file, and its index in `packets`.
bool VideoDecoder::Impl::read_packet(AVPacket* into, std::size_t& index) {
  for (;;) {
    const int r = av_read_frame(format.get(), into);
    if (r < 0) return false;
    if (into->stream_index != stream_index) {
      av_packet_unref(into);
      continue;
    }
    ++counters.packets_read;
    auto found = into->pos >= 0 ? index_by_pos.find(into->pos) : index_by_pos.end();
    index = found != index_by_pos.end() && found->second != kShared ? found->second : next_read;
    next_read = index + 1;
    return true;
  }
}

// Gives the decoder one more packet (or the end of the stream). False when nothing is
// left to give.
bool VideoDecoder::Impl::feed() {
  if (drained) return false;
  std::size_t index = 0;
  PacketPtr owned;
  AVPacket* input = nullptr;
  if (pending) {
    owned = std::move(pending);
    input = owned.get();
    index = next_read - 1;
  } else if (!end_of_file && read_packet(packet.get(), index)) {
    input = packet.get();
  } else {
    end_of_file = true;
  }
  if (input) {
    const long long slot = index < packets.size() ? packets[index].slot : last_output + 1;
    if (slot < skip_below) {
      av_packet_unref(input);
      return true;
    }
    input->pts = slot;
    input->dts = AV_NOPTS_VALUE;
    if (bsf) {
      if (av_bsf_send_packet(bsf.get(), input) < 0) av_packet_unref(input);
      while (av_bsf_receive_packet(bsf.get(), filtered.get()) >= 0) {
        avcodec_send_packet(codec.get(), filtered.get());
        av_packet_unref(filtered.get());
      }
    } else {
      avcodec_send_packet(codec.get(), input);  // a damaged packet is skipped
      av_packet_unref(input);
    }
    return true;
  }
  avcodec_send_packet(codec.get(), nullptr);
  drained = true;
  return true;
}

// The next picture out of the decoder, kept in `frame`; false at the end of the stream.
bool VideoDecoder::Impl::next_frame(long long& slot) {
  for (;;) {
    const int r = avcodec_receive_frame(codec.get(), frame.get());
    if (r == 0) {
      ++counters.frames_decoded;
      slot = frame->pts != AV_NOPTS_VALUE ? frame->pts : last_output + 1;
      last_output = std::max(last_output, slot);
      if (slot >= accept_from) remember(frame.get(), slot);
      return true;
    }
    if (r != AVERROR(EAGAIN)) return false;
    if (!feed()) return false;
  }
}

void VideoDecoder::Impl::remember(const AVFrame* picture, long long slot) {
  if (cache_limit == 0 || cache.count(slot)) return;
  FramePtr copy(av_frame_clone(picture));
  if (!copy) return;
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(picture->format),
                                            picture->width, picture->height, 1);
  const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
  order.push_back(slot);
  cache.emplace(slot, Cached{std::move(copy), bytes, std::prev(order.end())});
  cache_total += bytes;
  while (cache_total > cache_limit && order.size() > 1) {
    auto oldest = cache.find(order.front());
    cache_total -= oldest->second.bytes;
    cache.erase(oldest);
    order.pop_front();
  }
}

const AVFrame* VideoDecoder::Impl::cached(long long slot) {
  auto it = cache.find(slot);
  if (it == cache.end()) return nullptr;
  order.splice(order.end(), order, it->second.place);
  return it->second.frame.get();
}

// Positions the file so that the next packet decoded is a keyframe from which the
// picture of `slot` (packet target_index) can be decoded.
bool VideoDecoder::Impl::seek_to_key(std::size_t target_index, long long slot, int earlier,
                                     std::size_t& key_index) {
  // The latest keyframe at or before the target whose own picture is not shown later;
  // `earlier` keyframes before that one when a first try came out past the target.
  std::size_t k = target_index;
  while (k > 0 && !(packets[k].key && packets[k].slot <= slot)) --k;
  for (; earlier > 0 && k > 0; --earlier) {
    do {
      --k;
    } while (k > 0 && !packets[k].key);
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const PacketInfo& key = packets[k];
    // Demuxers place a seek by presentation time where they know it; landing early is
    // harmless (the packets before the keyframe are read, not decoded).
    const int64_t ts = key.pts != AV_NOPTS_VALUE ? key.pts : key.dts;
    ++counters.seeks;
    avcodec_flush_buffers(codec.get());
    if (bsf) av_bsf_flush(bsf.get());
    pending.reset();
    end_of_file = false;
    drained = false;
    bool placed = false;
    if (ts != AV_NOPTS_VALUE) {
      placed = av_seek_frame(format.get(), stream_index, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    } else if (key.pos >= 0) {
      placed = av_seek_frame(format.get(), stream_index, key.pos, AVSEEK_FLAG_BYTE) >= 0;
    }
    if (!placed && k == 0) {
      const int64_t start = ts != AV_NOPTS_VALUE ? ts : 0;
      placed = avformat_seek_file(format.get(), stream_index, INT64_MIN, start, start, 0) >= 0;
    }
    std::size_t index = 0;
    if (placed) {
      // Read forward to the keyframe; packets before it are not decoded.
      PacketPtr read(av_packet_alloc());
      bool found = false;
      while (read && read_packet(read.get(), index)) {
        if (index == k) {
          found = true;
          break;
        }
        av_packet_unref(read.get());
        if (index > k) break;
      }
      if (found) {
        pending = std::move(read);
        next_read = k + 1;
        key_index = k;
        return true;
      }
      if (index < k) return false;  // the keyframe was never reached
    }
    // The file landed after the keyframe: start from an earlier one.
    if (k == 0) return false;
    do {
      --k;
    } while (k > 0 && !packets[k].key);
  }
  return false;
}

const AVFrame* VideoDecoder::Impl::decode_slot(long long slot, std::string& error) {
  if (const AVFrame* hit = cached(slot)) return hit;
  const std::size_t target = shown_packet[static_cast<std::size_t>(slot)];
  // Continue the current stretch for a short jump forward, or when no keyframe lies
  // between here and the target.
  bool forward = positioned && slot > last_output;
  if (forward && target >= next_read + kForwardWindow) {
    for (std::size_t i = next_read + 1; i <= target && i < packets.size(); ++i) {
      if (packets[i].key && packets[i].slot <= slot) {
        forward = false;
        break;
      }
    }
  }
  skip_below = intra_only ? slot : -1;
  int seeks_tried = 0;
  for (int round = 0; round < 3; ++round) {
    if (!forward) {
      std::size_t key = 0;
      positioned = false;
      last_output = -1;
      if (!seek_to_key(target, slot, seeks_tried++, key)) break;
      positioned = true;
      accept_from = packets[key].slot;
    }
    long long got = -1;
    while (next_frame(got)) {
      if (got == slot) return frame.get();
      if (got > slot) break;  // passed without showing it: start from an earlier keyframe
      if (cancelled && (*cancelled)()) {
        error = "Decoding frame " + std::to_string(slot) + " was cancelled.";
        return nullptr;  // still positioned: the stretch goes on from here
      }
    }
    if (const AVFrame* hit = cached(slot)) return hit;
    forward = false;
  }
  positioned = false;
  error = "Frame " + std::to_string(slot) + " of \"" + bare_name(path) + "\" cannot be decoded.";
  return nullptr;
}

bool VideoDecoder::Impl::convert(const AVFrame* picture, RgbPicture& out) {
  bool full_range = picture->color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat source =
      plain_format(static_cast<AVPixelFormat>(picture->format), full_range);
  sws.reset(sws_getCachedContext(sws.release(), picture->width, picture->height, source,
                                 picture->width, picture->height, AV_PIX_FMT_RGB24, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr));
  if (!sws) return false;
  const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
  sws_setColorspaceDetails(sws.get(), coefficients, full_range ? 1 : 0, coefficients, 1, 0, 1 << 16,
                           1 << 16);
  RgbPicture result;
  result.width = picture->width;
  result.height = picture->height;
  result.pixels.resize(static_cast<std::size_t>(picture->width) * picture->height * 3);
  uint8_t* planes[4] = {result.pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {picture->width * 3, 0, 0, 0};
  if (sws_scale(sws.get(), picture->data, picture->linesize, 0, picture->height, planes, strides) <=
      0) {
    return false;
  }
  ++counters.frames_converted;
  out = std::move(result);
  return true;
}

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::string& path, std::string& error) {
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
  decoder->impl_->path = path;
  if (!decoder->impl_->open(error)) return nullptr;
  return decoder;
}

long long VideoDecoder::frame_count() const {
  return impl_->frames;
}
double VideoDecoder::frame_rate() const {
  return impl_->rate;
}
int VideoDecoder::width() const {
  return impl_->stream->codecpar->width;
}
int VideoDecoder::height() const {
  return impl_->stream->codecpar->height;
}
const std::string& VideoDecoder::codec_name() const {
  return impl_->codec_label;
}
const std::string& VideoDecoder::warning() const {
  return impl_->note;
}
DecoderCounters VideoDecoder::counters() const {
  const std::lock_guard lock(busy_);
  return impl_->counters;
}
void VideoDecoder::reset_counters() {
  const std::lock_guard lock(busy_);
  impl_->counters = {};
}
std::size_t VideoDecoder::cache_bytes() const {
  const std::lock_guard lock(busy_);
  return impl_->cache_total;
}

void VideoDecoder::set_cache_limit(std::size_t bytes) {
  const std::lock_guard lock(busy_);
  impl_->cache_limit = bytes;
  if (bytes == 0) impl_->forget_all();
}

void VideoDecoder::clear_cache() {
  const std::lock_guard lock(busy_);
  impl_->forget_all();
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error) {
  return picture(n, out, error, {});
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error,
                           const std::function<bool()>& cancelled) {
  if (n < 0 || n >= impl_->frames) {
    error = "Frame " + std::to_string(n) + " is outside the video, which ends at frame " +
            std::to_string(impl_->frames - 1) + ".";
    return false;
  }
  const std::lock_guard lock(busy_);
  if (cancelled && cancelled()) {
    error = "Decoding frame " + std::to_string(n) + " was cancelled.";
    return false;
  }
  const long long slot = impl_->packets[impl_->shown_packet[static_cast<std::size_t>(n)]].slot;
  struct Asking {  // cancelled is asked for this call only, whatever way it ends
    const std::function<bool()>*& asked;
    ~Asking() { asked = nullptr; }
  } asking{impl_->cancelled};
  if (cancelled) impl_->cancelled = &cancelled;
  const AVFrame* picture = impl_->decode_slot(slot, error);
  if (!picture) return false;
  if (!impl_->convert(picture, out)) {
    error = "Frame " + std::to_string(n) + " could not be converted for display.";
    return false;
  }
  return true;
}

}  // namespace pathvane

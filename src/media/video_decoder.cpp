#include "media/video_decoder.h"

#include "media/av_handles.h"
#include "media/frame_cache.h"
#include "media/frame_index.h"
#include "media/memory_budget.h"
#include "media/picture_shape.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>
#include <unordered_map>

namespace pathvane {
namespace {

using av::FramePtr;
using av::PacketPtr;

// Most decoding threads: more gain nothing on a picture and cost memory.
constexpr int kMostThreads = 16;
// Rows of a converted picture start on this boundary, as SIMD conversion wants.
constexpr int kRowAlign = 64;
// A forward jump over fewer packets than this decodes on without seeking.
constexpr std::size_t kForwardWindow = 16;
constexpr std::size_t kShared = static_cast<std::size_t>(-1);  // several packets, one place
constexpr std::size_t kStray = static_cast<std::size_t>(-2);   // a packet not in the index
// A packet whose data ends in this many zero bytes may end in a zeroed stretch.
constexpr int kZeroTail = 16;

std::string bare_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Picture kind of the first VOP in an MPEG-4 Part 2 packet.
PictureKind mpeg4_vop_kind(const AVPacket& packet) {
  for (int i = 0; i + 4 < packet.size; ++i) {
    if (packet.data[i] == 0 && packet.data[i + 1] == 0 && packet.data[i + 2] == 1 &&
        packet.data[i + 3] == 0xB6) {
      switch (packet.data[i + 4] >> 6) {
        case 0:
          return PictureKind::Intra;
        case 1:
          return PictureKind::Predicted;
        case 2:
          return PictureKind::Bidirectional;
        default:
          return PictureKind::Sprite;
      }
    }
  }
  return PictureKind::Unknown;
}

bool ends_in_zeros(const AVPacket& packet) {
  if (packet.size < kZeroTail) return false;
  return std::all_of(packet.data + packet.size - kZeroTail, packet.data + packet.size,
                     [](uint8_t b) { return b == 0; });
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

// The display matrix the file gives for the stream, or null.
const int32_t* display_matrix(const AVStream* stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
  const AVPacketSideData* data =
      av_packet_side_data_get(stream->codecpar->coded_side_data,
                              stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  if (!data || data->size < static_cast<std::size_t>(9 * sizeof(int32_t))) return nullptr;
  return reinterpret_cast<const int32_t*>(data->data);
#else
  size_t size = 0;
  const uint8_t* data =
      av_stream_get_side_data(const_cast<AVStream*>(stream), AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return nullptr;
  return reinterpret_cast<const int32_t*>(data);
#endif
}

}  // namespace

struct VideoDecoder::Impl {
  // One entry of an AVI file's index, as read with the header.
  struct IndexEntry {
    int64_t pos = 0;  // of the chunk
    int64_t timestamp = 0;
    int64_t size = 0;
    bool key = false;
  };
  // What the decoder did with its last input.
  enum class Fed { Sent, Busy, Done };

  std::string path;
  DecoderOptions options;
  av::InputPtr format;
  av::CodecPtr codec;
  av::BsfPtr bsf;
  av::SwsPtr sws;
  PacketPtr packet{av_packet_alloc()};
  PacketPtr to_decode{av_packet_alloc()};  // the next packet for the decoder
  FramePtr frame{av_frame_alloc()};
  AVStream* stream = nullptr;
  int stream_index = -1;
  bool avi = false;
  std::vector<std::vector<IndexEntry>> header_index;  // by stream, as the header gave it
  std::vector<IndexEntry> avi_index;                  // of the video stream

  // The video stream's packets in file order (for an AVI file with an index, one for
  // each index entry) and the frames they are shown at.
  std::vector<PacketEntry> packets;
  FrameIndex frames;
  std::unordered_map<int64_t, std::size_t> index_by_pos;
  int64_t pos_offset = 0;    // a packet's position less its entry's in index_by_pos
  bool by_avi_index = false;  // packets are the index entries; others are strays
  double rate = 0;
  std::string codec_label;
  PixelShape shape;
  int turn = 0;            // clockwise degrees to stand upright
  long long interval = 1;  // the longest keyframe interval, in pictures
  int thread_count = 1;
  std::string note;  // frames.note and what opening found about the picture's shape

  // Decoding position.
  bool positioned = false;     // the decoder continues a known stretch
  std::size_t next_read = 0;   // index of the next packet the file gives
  long long last_output = -1;  // slot of the last picture out of the decoder
  long long accept_from = 0;   // pictures before this slot lead in from an earlier stretch
  bool end_of_file = false;
  bool filter_ended = false;  // the bitstream filter was told that the stream ends
  bool drained = false;       // the decoder was told that the stream ends
  bool waiting = false;       // to_decode holds a packet the decoder could not take yet
  PacketPtr pending;          // a packet read while positioning, not yet decoded
  std::size_t pending_index = 0;
  bool intra_only = false;    // every picture stands alone: jumps skip decoding
  long long skip_below = -1;  // intra-only: pictures before this slot need no decoding

  FrameCache cache;
  DecoderCounters counters;
  std::shared_ptr<PicturePool> pool = PicturePool::make();
  // Asked between pictures during one picture() call that may be cancelled; else null.
  const std::function<bool()>* cancelled = nullptr;
  // Told after every picture during one picture() call that reports progress; else null.
  const std::function<void(const DecodeProgress&)>* progress = nullptr;

  bool open(std::string& error);
  void read_avi_index();
  bool scan(std::string& error);
  bool use_avi_index(const std::vector<PacketEntry>& read, const std::vector<bool>& matched);
  bool read_packet(AVPacket* into, std::size_t& index);
  bool next_file_packet();
  bool next_input();
  Fed feed();
  bool next_frame(long long& slot);
  bool seek_to_key(std::size_t target_index, long long slot, int earlier, std::size_t& key_index);
  const AVFrame* decode_slot(long long slot, std::string& error);
  long long pictures_needed(std::size_t from, long long after_slot, std::size_t target,
                            long long slot) const;
  void note_shape(const std::string& name);
  void choose_cache_budget();
  bool convert(const AVFrame* picture, RgbPicture& out);
  bool keyframe(std::size_t i) const {
    return packets[i].key && frames.intact[i] && frames.slot[i] >= 0;
  }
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
  // A pipe or a device would be read without end, or wait for ever for a writer.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "\"" + name + "\" is not a regular file (a pipe or a device), not a video file.";
    return false;
  }
  if (std::filesystem::file_size(path, ec) == 0 && !ec) {
    error = "The video file \"" + name + "\" is empty.";
    return false;
  }
  if (!packet || !to_decode || !frame) {
    error = "Out of memory while opening \"" + name + "\".";
    return false;
  }

  AVFormatContext* raw = nullptr;
  int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (r < 0) {
    error = r == AVERROR(EACCES)
                ? "The video file \"" + name + "\" cannot be read (no permission)."
                : "The file \"" + name + "\" is not a video this program can read.";
    return false;
  }
  format.reset(raw);
  avi = std::string(format->iformat->name).find("avi") != std::string::npos;
  // Before anything is read: reading adds entries of its own to an index.
  if (avi) read_avi_index();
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
  if (par->width <= 0 || par->height <= 0) {
    error = "The video in \"" + name + "\" gives no picture size (" +
            std::to_string(std::max(0, par->width)) + " x " + std::to_string(std::max(0, par->height)) +
            "), so it cannot be shown.";
    return false;
  }
  if (par->width > kMaxPictureSide || par->height > kMaxPictureSide) {
    error = "The video in \"" + name + "\" is " + std::to_string(par->width) + " x " +
            std::to_string(par->height) + " pixels; this program shows videos of at most " +
            std::to_string(kMaxPictureSide) + " pixels a side.";
    return false;
  }
  // The container's word on the pixel shape first, else the codec's.
  AVRational sar = stream->sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0) sar = par->sample_aspect_ratio;
  shape = pixel_shape(par->width, par->height, sar.num, sar.den);
  turn = upright_turn(display_matrix(stream));
  note_shape(name);
  codec.reset(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0) {
    error = "The decoder for " + codec_label + " could not be prepared.";
    return false;
  }
  thread_count = options.threads > 0
                     ? options.threads
                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  thread_count = std::clamp(thread_count, 1, kMostThreads);
  codec->thread_count = thread_count;
  codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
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
      bsf->time_base_in = stream->time_base;
      // Without the filter, packed pictures still decode; only their order may suffer.
      if (avcodec_parameters_copy(bsf->par_in, par) < 0 || av_bsf_init(bsf.get()) < 0) bsf.reset();
    }
  }
  AVRational fps = stream->avg_frame_rate;
  if (fps.num <= 0 || fps.den <= 0) fps = stream->r_frame_rate;
  if (fps.num <= 0 || fps.den <= 0) fps = av_inv_q(stream->time_base);
  rate = av_q2d(fps);
  if (!std::isfinite(rate) || rate <= 0 || rate > 1000) rate = 25;
  return scan(error);
}

// The index of every video stream of an AVI file, as its header gave it. Entries that
// hold nothing (dropped frames) are not listed but leave a gap in the timestamps.
void VideoDecoder::Impl::read_avi_index() {
  header_index.assign(format->nb_streams, {});
  for (unsigned s = 0; s < format->nb_streams; ++s) {
    AVStream* st = format->streams[s];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    const int count = avformat_index_get_entries_count(st);
    if (count <= 0 || count > kMaxFrames) continue;
    std::vector<IndexEntry>& entries = header_index[s];
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* e = avformat_index_get_entry(st, i);
      if (!e) break;
      entries.push_back({e->pos, e->timestamp, e->size, (e->flags & AVINDEX_KEYFRAME) != 0});
    }
    // An index whose chunks do not follow one another in time and place is not used.
    for (std::size_t i = 1; i < entries.size(); ++i) {
      if (entries[i].timestamp <= entries[i - 1].timestamp || entries[i].pos <= entries[i - 1].pos) {
        entries.clear();
        break;
      }
    }
  }
}

// Reads every packet of the video stream once, without decoding, to learn where each
// picture is shown and where the keyframes are.
bool VideoDecoder::Impl::scan(std::string& error) {
  const std::string name = bare_name(path);
  const bool mpeg4 = stream->codecpar->codec_id == AV_CODEC_ID_MPEG4;
  if (static_cast<std::size_t>(stream_index) < header_index.size()) {
    avi_index = std::move(header_index[static_cast<std::size_t>(stream_index)]);
  }
  header_index.clear();
  std::unordered_map<int64_t, std::size_t> entry_at;  // chunk position -> index entry
  for (std::size_t i = 0; i < avi_index.size(); ++i) entry_at.emplace(avi_index[i].pos, i);

  std::vector<PacketEntry> read;
  std::vector<bool> matched(avi_index.size(), false);  // the entry's data was read
  bool cut_short = false;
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
    PacketEntry info;
    info.pos = packet->pos;
    info.dts = packet->dts == AV_NOPTS_VALUE ? kNoTime : packet->dts;
    info.pts = packet->pts == AV_NOPTS_VALUE ? kNoTime : packet->pts;
    info.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    info.size = packet->size;
    info.readable = (packet->flags & AV_PKT_FLAG_CORRUPT) == 0;
    info.zero_tail = ends_in_zeros(*packet);
    if (bsf) {
      // The kind of picture that the filter puts in this packet's place.
      int sent = av_bsf_send_packet(bsf.get(), packet.get());
      while (sent >= 0) {
        sent = av_bsf_receive_packet(bsf.get(), to_decode.get());
        if (sent < 0) break;  // EAGAIN: all out; EOF or an error: nothing more from it
        info.picture = mpeg4_vop_kind(*to_decode);
        av_packet_unref(to_decode.get());
      }
    } else if (mpeg4) {
      info.picture = mpeg4_vop_kind(*packet);
    }
    av_packet_unref(packet.get());  // kept by the filter where it took the packet
    // The chunk of an AVI packet starts 8 bytes before its data.
    for (int64_t offset : {int64_t{8}, int64_t{0}}) {
      auto found = info.pos >= 0 ? entry_at.find(info.pos - offset) : entry_at.end();
      if (found == entry_at.end()) continue;
      const IndexEntry& entry = avi_index[found->second];
      if (entry.size == info.size && !matched[found->second]) {
        matched[found->second] = true;
        pos_offset = offset;
      }
      break;
    }
    read.push_back(info);
    if (static_cast<long long>(read.size()) > kMaxFrames) {
      error = "The video in \"" + name + "\" has too many frames to be handled.";
      return false;
    }
  }
  if (bsf) av_bsf_flush(bsf.get());

  by_avi_index = use_avi_index(read, matched);
  if (!by_avi_index) {
    packets = std::move(read);
    pos_offset = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      if (packets[i].pos >= 0 && !index_by_pos.emplace(packets[i].pos, i).second) {
        index_by_pos[packets[i].pos] = kShared;  // several packets in one block: no landmark
      }
      if (!packets[i].readable) cut_short = true;
    }
  }

  StreamFacts facts;
  facts.avi = avi;
  facts.reorders = avi && mpeg4;
  facts.intra_only = intra_only;
  facts.time_base_num = stream->time_base.num;
  facts.time_base_den = stream->time_base.den;
  facts.rate = rate;
  facts.announced_frames = avi ? stream->nb_frames : 0;
  frames = index_frames(packets, facts);
  switch (frames.problem) {
    case IndexProblem::None:
      break;
    case IndexProblem::NoPictures:
      error = "The file \"" + name + "\" holds no video frames.";
      return false;
    case IndexProblem::NothingReadable:
      error = "The video file \"" + name + "\" is damaged: none of its frames can be read.";
      return false;
    case IndexProblem::BadTiming:
      error = "The video file \"" + name + "\" has frame timing this program cannot follow.";
      return false;
    case IndexProblem::SharedTimes:
      error = "The video file \"" + name +
              "\" has unusable timestamps: " + std::to_string(frames.shared_times) +
              " of its pictures carry the time of another picture, so which picture is which "
              "frame cannot be told.";
      return false;
  }
  if (cut_short) {
    error = "The video file \"" + name + "\" is incomplete: it ends at frame " +
            std::to_string(std::max(0LL, frames.frames - 2)) + ".";
    return false;
  }
  // Decoding starts at the first picture that can be read, keyframe or not.
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (frames.intact[i] && frames.slot[i] >= 0) {
      packets[i].key = true;
      break;
    }
  }
  positioned = false;
  note = frames.note.empty() ? note : note.empty() ? frames.note : frames.note + " " + note;
  choose_cache_budget();
  return true;
}

// A note for the operator when the file's word on the picture's shape cannot be right.
void VideoDecoder::Impl::note_shape(const std::string& name) {
  if (shape.absurd) {
    note = "The video in \"" + name + "\" gives its pixels a shape that cannot be right; " +
           "they are taken as square.";
  }
  if (turn < 0) {
    turn = 0;
    const std::string turned = "The video in \"" + name +
                               "\" asks to be turned or mirrored in a way this program does " +
                               "not follow; it is shown as stored.";
    note = note.empty() ? turned : note + " " + turned;
  }
}

// The longest keyframe interval, and from it and the machine the cache budget.
void VideoDecoder::Impl::choose_cache_budget() {
  interval = 1;
  if (!intra_only) {
    long long run = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      if (frames.slot[i] < 0) continue;  // an empty packet shows no picture of its own
      if (keyframe(i)) run = 0;
      interval = std::max(interval, ++run);
    }
  }
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(stream->codecpar->format),
                                            stream->codecpar->width, stream->codecpar->height, 1);
  // A format not known before decoding: counted as 8-bit 4:2:0.
  const std::size_t picture_bytes =
      size > 0 ? static_cast<std::size_t>(size)
               : static_cast<std::size_t>(stream->codecpar->width) * stream->codecpar->height * 3 / 2;
  const std::uint64_t memory =
      options.physical_memory != 0 ? options.physical_memory : physical_memory();
  cache.set_limit(cache_budget(picture_bytes, interval, memory));
}

// Numbers the frames of an AVI file by its index when the packets read are the index's
// chunks: a chunk that could not be read keeps its place. `matched` tells which entries'
// data was read; the packets read that are not in the index (strays found while skipping
// a damaged stretch) are left out.
bool VideoDecoder::Impl::use_avi_index(const std::vector<PacketEntry>& read,
                                       const std::vector<bool>& matched) {
  const auto found = static_cast<std::size_t>(std::count(matched.begin(), matched.end(), true));
  if (found == 0 || 2 * found < read.size()) return false;
  packets.assign(avi_index.size(), PacketEntry{});
  for (std::size_t i = 0; i < avi_index.size(); ++i) {
    const IndexEntry& e = avi_index[i];
    PacketEntry& p = packets[i];
    p.pos = e.pos;
    p.dts = e.timestamp;
    p.key = e.key;
    p.size = e.size;
    p.readable = false;
    index_by_pos.emplace(e.pos, i);
  }
  for (const PacketEntry& r : read) {
    auto at = r.pos >= 0 ? index_by_pos.find(r.pos - pos_offset) : index_by_pos.end();
    if (at == index_by_pos.end() || !matched[at->second]) continue;
    PacketEntry& p = packets[at->second];
    p.readable = r.readable;
    p.picture = r.picture;
    p.zero_tail = r.zero_tail;
  }
  return true;
}

// The next packet of the video stream from the file, and its index in `packets` (kStray
// for one that is not in the AVI index).
bool VideoDecoder::Impl::read_packet(AVPacket* into, std::size_t& index) {
  for (;;) {
    const int r = av_read_frame(format.get(), into);
    if (r < 0) return false;  // the end of the file, or it cannot be read further
    if (into->stream_index != stream_index) {
      av_packet_unref(into);
      continue;
    }
    ++counters.packets_read;
    auto found = into->pos >= 0 ? index_by_pos.find(into->pos - pos_offset) : index_by_pos.end();
    if (found != index_by_pos.end() && found->second != kShared) {
      index = found->second;
    } else {
      index = by_avi_index ? kStray : next_read;
    }
    if (index != kStray) next_read = index + 1;
    return true;
  }
}

// Puts the next packet of the file that the decoder is to see into `packet`, stamped with
// the frame at which its picture is first shown. Passed over: empty packets (an empty
// packet would tell the decoder that the stream ends), strays, and for pictures that
// stand alone those before the wanted frame. False at the end of the file.
bool VideoDecoder::Impl::next_file_packet() {
  for (;;) {
    std::size_t index = 0;
    if (pending) {
      av_packet_move_ref(packet.get(), pending.get());
      pending.reset();
      index = pending_index;
    } else if (end_of_file || !read_packet(packet.get(), index)) {
      end_of_file = true;
      return false;
    }
    long long slot = last_output + 1;
    if (index < packets.size()) slot = frames.slot[index];
    if (index == kStray || packet->size <= 0 || slot < 0 || slot < skip_below) {
      av_packet_unref(packet.get());
      continue;
    }
    packet->pts = slot;
    packet->dts = AV_NOPTS_VALUE;
    return true;
  }
}

// Puts the next packet for the decoder into `to_decode`, through the bitstream filter
// where there is one. False when the stream has ended.
bool VideoDecoder::Impl::next_input() {
  if (!bsf) {
    if (!next_file_packet()) return false;
    av_packet_move_ref(to_decode.get(), packet.get());
    return true;
  }
  for (;;) {
    const int r = av_bsf_receive_packet(bsf.get(), to_decode.get());
    if (r == 0) return true;
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) ++counters.packets_refused;  // the packet it had is lost
    // The filter wants more: the next packet, or word that the stream ends.
    if (next_file_packet()) {
      const int sent = av_bsf_send_packet(bsf.get(), packet.get());
      if (sent < 0) {
        // Refused (EAGAIN cannot happen: its output was all taken): skipped.
        ++counters.packets_refused;
        av_packet_unref(packet.get());
      }
    } else if (filter_ended) {
      return false;
    } else {
      filter_ended = true;
      if (av_bsf_send_packet(bsf.get(), nullptr) < 0) return false;
    }
  }
}

// Gives the decoder its next packet, or word that the stream ends. Busy when it must
// first give out pictures (the packet is kept for the next call); Done when it has had
// everything.
VideoDecoder::Impl::Fed VideoDecoder::Impl::feed() {
  if (drained) return Fed::Done;
  if (!waiting) {
    if (!next_input()) {
      const int r = avcodec_send_packet(codec.get(), nullptr);
      drained = true;
      // EOF: it was told before. Anything else leaves no pictures to wait for.
      return r == 0 || r == AVERROR_EOF ? Fed::Sent : Fed::Done;
    }
    waiting = true;
  }
  const int r = avcodec_send_packet(codec.get(), to_decode.get());
  if (r == AVERROR(EAGAIN)) return Fed::Busy;
  waiting = false;
  av_packet_unref(to_decode.get());
  if (r == AVERROR_EOF) {
    drained = true;
    return Fed::Done;
  }
  if (r < 0) ++counters.packets_refused;  // a damaged packet: skipped, decoding goes on
  return Fed::Sent;
}

// The next picture out of the decoder, kept in `frame`; false at the end of the stream.
bool VideoDecoder::Impl::next_frame(long long& slot) {
  int refused = 0;
  for (;;) {
    const int r = avcodec_receive_frame(codec.get(), frame.get());
    if (r == 0) {
      ++counters.frames_decoded;
      slot = frame->pts != AV_NOPTS_VALUE ? frame->pts : last_output + 1;
      last_output = std::max(last_output, slot);
      if (slot >= accept_from) cache.put(slot, *frame);
      return true;
    }
    if (r == AVERROR_EOF) return false;
    const bool wants_input = r == AVERROR(EAGAIN);
    if (!wants_input) {
      // A picture the decoder could not make (damaged data): skipped, decoding goes on.
      ++counters.packets_refused;
      if (++refused > 64) return false;
    }
    const Fed fed = feed();
    if (fed == Fed::Done) return false;
    // Neither taking a packet nor giving a picture: the decoder is stuck.
    if (fed == Fed::Busy && wants_input) return false;
  }
}

// Positions the file so that the next packet decoded is a keyframe from which the
// picture of `slot` (packet target_index) can be decoded.
bool VideoDecoder::Impl::seek_to_key(std::size_t target_index, long long slot, int earlier,
                                     std::size_t& key_index) {
  // The latest keyframe at or before the target whose own picture is not shown later;
  // `earlier` keyframes before that one when a first try came out past the target.
  std::size_t k = target_index;
  while (k > 0 && !(keyframe(k) && frames.slot[k] <= slot)) --k;
  for (; earlier > 0 && k > 0; --earlier) {
    do {
      --k;
    } while (k > 0 && !keyframe(k));
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const PacketEntry& key = packets[k];
    // Demuxers place a seek by presentation time where they know it; landing early is
    // harmless (the packets before the keyframe are read, not decoded).
    const int64_t ts = key.pts != kNoTime ? key.pts : key.dts;
    ++counters.seeks;
    avcodec_flush_buffers(codec.get());
    if (bsf) av_bsf_flush(bsf.get());
    pending.reset();
    av_packet_unref(to_decode.get());
    waiting = false;
    end_of_file = false;
    filter_ended = false;
    drained = false;
    bool placed = false;
    if (ts != kNoTime) {
      placed = av_seek_frame(format.get(), stream_index, ts, AVSEEK_FLAG_BACKWARD) >= 0;
    } else if (key.pos >= 0) {
      placed = av_seek_frame(format.get(), stream_index, key.pos, AVSEEK_FLAG_BYTE) >= 0;
    }
    if (!placed && k == 0) {
      const int64_t start = ts != kNoTime ? ts : 0;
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
        if (index != kStray && index > k) break;
      }
      if (found) {
        pending = std::move(read);
        pending_index = k;
        next_read = k + 1;
        key_index = k;
        return true;
      }
      if (index == kStray || index < k) return false;  // the keyframe was never reached
    }
    // The file landed after the keyframe: start from an earlier one.
    if (k == 0) return false;
    do {
      --k;
    } while (k > 0 && !keyframe(k));
  }
  return false;
}

const AVFrame* VideoDecoder::Impl::decode_slot(long long slot, std::string& error) {
  if (const AVFrame* hit = cache.find(slot)) return hit;
  const std::size_t target = frames.shown[static_cast<std::size_t>(slot)];
  // Continue the current stretch for a short jump forward, or when no keyframe lies
  // between here and the target.
  bool forward = positioned && slot > last_output;
  if (forward && target >= next_read + kForwardWindow) {
    for (std::size_t i = next_read + 1; i <= target && i < packets.size(); ++i) {
      if (keyframe(i) && frames.slot[i] <= slot) {
        forward = false;
        break;
      }
    }
  }
  skip_below = intra_only ? slot : -1;
  int seeks_tried = 0;
  for (int round = 0; round < 3; ++round) {
    DecodeProgress told;
    if (!forward) {
      std::size_t key = 0;
      positioned = false;
      last_output = -1;
      if (!seek_to_key(target, slot, seeks_tried++, key)) break;
      positioned = true;
      accept_from = frames.slot[key];
      told.needed = pictures_needed(key, accept_from - 1, target, slot);
    } else {
      // Pictures sent to the decoder but not out yet lie a little before next_read.
      const std::size_t back = std::min<std::size_t>(next_read, 64);
      told.needed = pictures_needed(next_read - back, last_output, target, slot);
    }
    long long got = -1;
    while (next_frame(got)) {
      told.decoded = std::min(told.decoded + 1, told.needed);
      if (progress) (*progress)(told);
      if (got == slot) return frame.get();
      if (got > slot) break;  // passed without showing it: start from an earlier keyframe
      if (cancelled && (*cancelled)()) {
        error = "Decoding frame " + std::to_string(slot) + " was cancelled.";
        return nullptr;  // still positioned: the stretch goes on from here
      }
    }
    if (const AVFrame* hit = cache.find(slot)) return hit;
    forward = false;
  }
  positioned = false;
  error = "Frame " + std::to_string(slot) + " of \"" + bare_name(path) + "\" cannot be decoded.";
  return nullptr;
}

// The pictures that come out of the decoder on the way to frame `slot` (packet `target`),
// decoding from packet `from` on, when the last picture out was shown at `after_slot`: one
// for a picture that stands alone, else every picture shown from after_slot + 1 to slot.
long long VideoDecoder::Impl::pictures_needed(std::size_t from, long long after_slot,
                                              std::size_t target, long long slot) const {
  if (intra_only) return 1;
  // A picture shown by `slot` is stored at most a reordering depth after the target.
  const std::size_t end = std::min(packets.size(), target + 64);
  long long needed = 0;
  for (std::size_t i = from; i < end; ++i) {
    if (frames.slot[i] > after_slot && frames.slot[i] <= slot) ++needed;
  }
  return std::max(1LL, needed);
}

bool VideoDecoder::Impl::convert(const AVFrame* picture, RgbPicture& out) {
  bool full_range = picture->color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat source =
      plain_format(static_cast<AVPixelFormat>(picture->format), full_range);
  const bool wide = options.layout == PixelLayout::Xrgb32;
  // AV_PIX_FMT_RGB32 is 0xAARRGGBB in the machine's byte order; a picture without alpha
  // comes out opaque.
  const AVPixelFormat target = wide ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_RGB24;
  sws.reset(sws_getCachedContext(sws.release(), picture->width, picture->height, source,
                                 picture->width, picture->height, target, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr));
  if (!sws) return false;
  const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
  sws_setColorspaceDetails(sws.get(), coefficients, full_range ? 1 : 0, coefficients, 1, 0, 1 << 16,
                           1 << 16);
  const int row_bytes = picture->width * (wide ? 4 : 3);
  const int stride = (row_bytes + kRowAlign - 1) / kRowAlign * kRowAlign;
  const PicturePool::Counters before = pool->counters();
  PooledBuffer buffer = pool->take(static_cast<std::size_t>(stride) * picture->height);
  const PicturePool::Counters after = pool->counters();
  counters.buffers_allocated += after.allocated - before.allocated;
  counters.buffers_reused += after.reused - before.reused;
  if (!buffer) return false;
  uint8_t* planes[4] = {buffer.data(), nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  if (sws_scale(sws.get(), picture->data, picture->linesize, 0, picture->height, planes, strides) <=
      0) {
    return false;
  }
  ++counters.frames_converted;
  out.width = picture->width;
  out.height = picture->height;
  out.stride = stride;
  out.layout = options.layout;
  out.pixels = std::move(buffer);
  return true;
}

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::string& path, std::string& error,
                                                 const DecoderOptions& options) {
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
  decoder->impl_->path = path;
  decoder->impl_->options = options;
  if (!decoder->impl_->open(error)) return nullptr;
  return decoder;
}

long long VideoDecoder::frame_count() const {
  return impl_->frames.frames;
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
int VideoDecoder::sample_aspect_num() const {
  return impl_->shape.num;
}
int VideoDecoder::sample_aspect_den() const {
  return impl_->shape.den;
}
int VideoDecoder::rotation() const {
  return impl_->turn;
}
int VideoDecoder::display_width() const {
  return impl_->turn % 180 == 0 ? impl_->shape.display_width : impl_->shape.display_height;
}
int VideoDecoder::display_height() const {
  return impl_->turn % 180 == 0 ? impl_->shape.display_height : impl_->shape.display_width;
}
long long VideoDecoder::keyframe_interval() const {
  return impl_->interval;
}
int VideoDecoder::threads() const {
  return impl_->thread_count;
}
bool VideoDecoder::frame_missing(long long n) const {
  return n >= 0 && n < impl_->frames.frames && impl_->frames.missing(n);
}
DecoderCounters VideoDecoder::counters() const {
  const std::lock_guard lock(busy_);
  return impl_->counters;
}
void VideoDecoder::reset_counters() {
  const std::lock_guard lock(busy_);
  impl_->counters = {};
}
std::size_t VideoDecoder::cache_limit() const {
  const std::lock_guard lock(busy_);
  return impl_->cache.limit();
}
std::size_t VideoDecoder::cache_bytes() const {
  const std::lock_guard lock(busy_);
  return impl_->cache.bytes();
}

void VideoDecoder::set_cache_limit(std::size_t bytes) {
  const std::lock_guard lock(busy_);
  impl_->cache.set_limit(bytes);
}

void VideoDecoder::clear_cache() {
  const std::lock_guard lock(busy_);
  impl_->cache.clear();
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error) {
  return picture(n, out, error, {});
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error,
                           const std::function<bool()>& cancelled) {
  return picture(n, out, error, cancelled, {});
}

bool VideoDecoder::picture(long long n, RgbPicture& out, std::string& error,
                           const std::function<bool()>& cancelled,
                           const std::function<void(const DecodeProgress&)>& progress) {
  const long long count = impl_->frames.frames;
  if (n < 0 || n >= count) {
    error = "Frame " + std::to_string(n) + " is outside the video, which ends at frame " +
            std::to_string(count - 1) + ".";
    return false;
  }
  if (impl_->frames.missing(n)) {
    error = "Frame " + std::to_string(n) + " of \"" + bare_name(impl_->path) +
            "\" cannot be read: the file is damaged there.";
    return false;
  }
  const std::lock_guard lock(busy_);
  if (cancelled && cancelled()) {
    error = "Decoding frame " + std::to_string(n) + " was cancelled.";
    return false;
  }
  const long long slot = impl_->frames.slot[impl_->frames.shown[static_cast<std::size_t>(n)]];
  struct Asking {  // cancelled is asked and progress told for this call only, whatever way it ends
    Impl& impl;
    ~Asking() {
      impl.cancelled = nullptr;
      impl.progress = nullptr;
    }
  } asking{*impl_};
  if (cancelled) impl_->cancelled = &cancelled;
  if (progress) impl_->progress = &progress;
  const AVFrame* picture = impl_->decode_slot(slot, error);
  if (!picture) return false;
  if (!impl_->convert(picture, out)) {
    error = "Frame " + std::to_string(n) + " could not be converted for display.";
    return false;
  }
  return true;
}

}  // namespace pathvane

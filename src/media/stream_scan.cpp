// The scan of a video stream's packets on opening: where each picture is shown and where
// the keyframes are, and for an AVI file its index read with the header.
#include "media/video_decoder_impl.h"

#include "media/mpeg4_vops.h"

#include <algorithm>

namespace pathvane {
namespace {

// A packet whose data ends in this many zero bytes may end in a zeroed stretch.
constexpr int kZeroTail = 16;

// Picture kind of the first VOP in an MPEG-4 Part 2 packet.
PictureKind mpeg4_vop_kind(const AVPacket& packet) {
  return packet.size > 0 ? first_vop_kind(packet.data, static_cast<std::size_t>(packet.size))
                         : PictureKind::Unknown;
}

bool ends_in_zeros(const AVPacket& packet) {
  if (packet.size < kZeroTail) return false;
  return std::all_of(packet.data + packet.size - kZeroTail, packet.data + packet.size,
                     [](uint8_t b) { return b == 0; });
}

}  // namespace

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
    if (is_system_error(r)) {
      error = "The video file \"" + name + "\" could not be read: " + av::error_text(r) + ".";
      return false;
    }
    if (r < 0) {
      cut_short = true;
      break;
    }
    if (packet->stream_index != stream_index) {
      av_packet_unref(packet.get());
      continue;
    }
    ++counters.packets_read_opening;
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
    map_positions();
    for (const PacketEntry& p : packets) {
      if (!p.readable) cut_short = true;
    }
  }
  return number_frames(cut_short, error);
}

// Where each packet lies in the file, to know a packet read again after a seek.
void VideoDecoder::Impl::map_positions() {
  index_by_pos.clear();
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (packets[i].pos >= 0 && !index_by_pos.emplace(packets[i].pos, i).second) {
      index_by_pos[packets[i].pos] = kShared;  // several packets in one block: no landmark
    }
  }
}

// Numbers the frames of the packets found, and refuses a file whose numbering cannot be
// trusted (cut_short: its packets stop before the file's end).
bool VideoDecoder::Impl::number_frames(bool cut_short, std::string& error) {
  const std::string name = bare_name(path);
  const bool mpeg4 = stream->codecpar->codec_id == AV_CODEC_ID_MPEG4;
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

}  // namespace pathvane

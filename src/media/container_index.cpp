// Numbering the frames from the container's own index (the sample table of an MP4 or
// QuickTime file) instead of reading every packet: the table is taken only where it holds
// together and agrees, packet for packet, with what the file gives at its start and at
// its end; otherwise the caller reads the packets as before.
#include "media/video_decoder_impl.h"

#include "media/mp4_sample_table.h"

#include <filesystem>

namespace pathvane {
namespace {

// Packets compared with the table at the start of the file and at its end.
constexpr int kCheckedAtStart = 48;
constexpr int kCheckedAtEnd = 24;
// Packets a seek may land before the one asked for.
constexpr int kMostLeadIn = 64;
// Timestamps beyond this are not taken from a table (nothing overflows adding offsets).
constexpr std::int64_t kMostTime = std::int64_t{1} << 60;

bool is_mp4(const AVFormatContext& format) {
  const std::string name = format.iformat->name;
  return name.find("mp4") != std::string::npos || name.find("mov") != std::string::npos;
}

// The packet is the entry: same place, size, times and key flag, and whole.
bool agrees(const AVPacket& packet, const PacketEntry& entry) {
  return packet.pos == entry.pos && packet.size == entry.size && packet.dts == entry.dts &&
         packet.pts == entry.pts && ((packet.flags & AV_PKT_FLAG_KEY) != 0) == entry.key &&
         (packet.flags & AV_PKT_FLAG_CORRUPT) == 0;
}

}  // namespace

// The next packet of the video stream, read for a check (not counted, not decoded).
bool VideoDecoder::Impl::read_for_check(AVPacket* into) {
  checked_packets = true;
  for (;;) {
    av_packet_unref(into);
    if (av_read_frame(format.get(), into) < 0) return false;
    if (into->stream_index != stream_index) continue;
    ++counters.packets_read_opening;
    return true;
  }
}

bool VideoDecoder::Impl::packets_from_container_index() {
  if (avi || !options.container_index || !is_mp4(*format) || stream->id <= 0) return false;
  const int count = avformat_index_get_entries_count(stream);
  if (count <= 0 || count > kMaxFrames) return false;
  const auto table = read_mp4_track(path, static_cast<std::uint32_t>(stream->id));
  if (!table || table->samples != count) return false;
  std::error_code ec;
  const auto file_size = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
  if (ec) return false;

  std::vector<PacketEntry> list(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(stream, i);
    // Samples the demuxer hides (before an edit), empty ones, ones beyond the end of a cut
    // file, or times that do not run forwards: the packets decide.
    if (!e || (e->flags & AVINDEX_DISCARD_FRAME) || e->size <= 0 || e->pos < 0 ||
        e->pos > file_size - e->size || e->timestamp <= -kMostTime || e->timestamp >= kMostTime) {
      return false;
    }
    PacketEntry& p = list[static_cast<std::size_t>(i)];
    if (i > 0 && e->timestamp <= list[static_cast<std::size_t>(i) - 1].dts) return false;
    p.pos = e->pos;
    p.size = e->size;
    p.dts = e->timestamp;
    p.key = (e->flags & AVINDEX_KEYFRAME) != 0;
    const std::int64_t offset =
        table->composition_offsets.empty() ? 0 : table->composition_offsets[static_cast<std::size_t>(i)];
    p.pts = e->timestamp + offset;
  }

  // The shift between the table's composition times and the packets' (an edit list, a
  // shift for negative offsets) comes from the first packet, and must hold for all.
  av::PacketPtr read(av_packet_alloc());
  if (!read || !read_for_check(read.get()) || read->pts == AV_NOPTS_VALUE) return false;
  const std::int64_t shift = read->pts - list.front().pts;
  if (shift <= -kMostTime || shift >= kMostTime) return false;
  for (PacketEntry& p : list) p.pts += shift;
  const std::size_t head = std::min<std::size_t>(list.size(), kCheckedAtStart);
  for (std::size_t i = 0; i < head; ++i) {
    if ((i > 0 && !read_for_check(read.get())) || !agrees(*read, list[i])) return false;
  }
  std::size_t next = head;
  if (next < list.size()) {
    // The last packets, from a seek to one of them (any sample, not only a keyframe).
    const std::size_t from = std::max(next, list.size() - kCheckedAtEnd);
    if (av_seek_frame(format.get(), stream_index, list[from].dts,
                      AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
      return false;
    }
    int lead_in = 0;
    do {
      if (!read_for_check(read.get()) || ++lead_in > kMostLeadIn) return false;
    } while (read->pos != list[from].pos);
    for (next = from; next < list.size(); ++next) {
      if ((next > from && !read_for_check(read.get())) || !agrees(*read, list[next])) return false;
    }
  }
  if (read_for_check(read.get())) return false;  // the file holds more than its table
  packets = std::move(list);
  map_positions();
  return true;
}

}  // namespace pathvane

// Numbering the frames from the container's own index (the sample table of an MP4 or
// QuickTime file, the index of an AVI file) instead of reading every packet: the index is
// taken only where it holds together and agrees, packet for packet, with what the file
// gives at its start and at its end; otherwise the caller reads the packets as before.
//
// In an AVI file each index entry is one frame time; the entry's chunk is taken as read
// whole when its 8-byte header stands at the entry's place, names a video chunk of the
// entry's size, and its data lies inside the file. What the index cannot tell is the kind
// of each picture, which an MPEG-4 Part 2 stream needs to put its pictures in the order
// shown: those are read from the start of each chunk (its first VOP), and a chunk that
// may pack a second picture (one followed by a tiny chunk, or a small one) is read whole,
// so that the B-picture the unpacking filter moves into the next chunk's place is put
// there as well. Anything else than a chunk of one picture, or one of two followed by one
// of one, and the file is read packet by packet.
#include "media/video_decoder_impl.h"

#include "media/mp4_sample_table.h"
#include "media/mpeg4_vops.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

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

// AVI: chunks compared with the index at the start and at the end of the file. Fewer than
// for a sample table: every chunk's header is read besides, and a chunk of a picture
// coded alone is large (reading 48 of them cost as much again as opening).
constexpr std::size_t kChunksCheckedAtStart = 8;
constexpr std::size_t kChunksCheckedAtEnd = 4;
// Bytes at the end of a chunk's data that tell whether it ends in a zeroed stretch.
constexpr std::size_t kZeroTail = 16;

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

// Reads size bytes at offset; false when the file does not hold them.
bool read_at(std::FILE* file, std::int64_t offset, unsigned char* into, std::size_t size) {
  if (offset < 0 || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(into, 1, size, file) == size;
}

std::uint32_t le32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The chunk at pos has a video chunk's header ("NNdc" or "NNdb") of this size, and its
// data lies inside the file.
bool chunk_whole(std::FILE* file, std::int64_t pos, std::int64_t size, std::int64_t file_size) {
  std::array<unsigned char, 8> header{};
  if (size <= 0 || pos < 0 || pos + 8 > file_size - size) return false;
  if (!read_at(file, pos, header.data(), header.size())) return false;
  const bool digits = header[0] >= '0' && header[0] <= '9' && header[1] >= '0' && header[1] <= '9';
  const bool video = header[2] == 'd' && (header[3] == 'c' || header[3] == 'b');
  return digits && video && le32(header.data() + 4) == static_cast<std::uint32_t>(size);
}

// The chunk's data ends in a run of zero bytes.
bool chunk_ends_in_zeros(std::FILE* file, std::int64_t pos, std::int64_t size) {
  if (size < static_cast<std::int64_t>(kZeroTail)) return false;
  std::array<unsigned char, kZeroTail> tail{};
  if (!read_at(file, pos + 8 + size - static_cast<std::int64_t>(kZeroTail), tail.data(),
               tail.size())) {
    return false;
  }
  for (unsigned char b : tail) {
    if (b != 0) return false;
  }
  return true;
}

// MPEG-4 Part 2 chunks: bytes read from the start of a chunk to find its first VOP, and
// the size up to which a chunk that follows a packed one (an empty, "not coded" VOP)
// is taken as tiny.
constexpr std::int64_t kVopHead = 256;
constexpr std::int64_t kTinyChunk = 32;

// The picture kind that the unpacking filter puts in each chunk's place, read from the
// chunks themselves: a chunk of two VOPs gives its first, and its second takes the place
// of the next chunk, which must hold one VOP. False when the chunks are of another shape
// (the filter would drop a picture or keep one back), or cannot be read.
bool mpeg4_kinds_from_chunks(std::FILE* file, std::vector<PacketEntry>& list,
                             long long& bytes_read) {
  std::vector<std::uint8_t> data;
  PictureKind held = PictureKind::Unknown;
  bool holding = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    PacketEntry& p = list[i];
    const bool next_tiny = i + 1 < list.size() && list[i + 1].size <= kTinyChunk;
    bool whole = p.size <= kVopHead || next_tiny;
    std::int64_t take = whole ? p.size : kVopHead;
    data.resize(static_cast<std::size_t>(take));
    if (!read_at(file, p.pos + 8, data.data(), data.size())) return false;
    bytes_read += take;
    PictureKind first = first_vop_kind(data.data(), data.size());
    if (first == PictureKind::Unknown && !whole) {
      // Headers longer than the start read: the whole chunk.
      take = p.size;
      whole = true;
      data.resize(static_cast<std::size_t>(take));
      if (!read_at(file, p.pos + 8, data.data(), data.size())) return false;
      bytes_read += take;
      first = first_vop_kind(data.data(), data.size());
    }
    const VopCount vops = count_vops(data.data(), data.size());
    if (vops.count >= 2) {
      if (holding || vops.count > 2) return false;
      p.picture = first_vop_kind(data.data(), vops.second);
      held = first_vop_kind(data.data() + vops.second, data.size() - vops.second);
      holding = true;
    } else if (holding) {
      // The filter gives the held picture in place of this chunk's one VOP; a chunk that
      // was not read whole might hold more.
      if (vops.count != 1 || !whole) return false;
      p.picture = held;
      holding = false;
    } else {
      p.picture = first;
    }
  }
  return !holding;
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

// The packet read is the index entry: its chunk, its size and key flag, and whole. The
// first such packet fixes where a packet's position lies from its entry's.
bool VideoDecoder::Impl::agrees_with_entry(const AVPacket& read, const IndexEntry& entry,
                                           bool first) {
  if (first) {
    if (read.pos == entry.pos + 8) {
      pos_offset = 8;
    } else if (read.pos == entry.pos) {
      pos_offset = 0;
    } else {
      return false;
    }
  }
  // Not its time: past a damaged stretch the reader counts on from the chunks it found.
  return read.pos == entry.pos + pos_offset && read.size == entry.size &&
         ((read.flags & AV_PKT_FLAG_KEY) != 0) == entry.key &&
         (read.flags & AV_PKT_FLAG_CORRUPT) == 0;
}

// The next packet of the video stream that holds data (an empty "drop" chunk is not in
// the index), read for a check.
bool VideoDecoder::Impl::read_chunk_for_check(AVPacket* into) {
  for (;;) {
    if (!read_for_check(into)) return false;
    if (into->size > 0) return true;
  }
}

bool VideoDecoder::Impl::packets_from_avi_index() {
  if (!avi || !options.container_index) return false;
  // MPEG-4 Part 2 without the unpacking filter: its packets tell the kinds as they stand.
  const bool mpeg4 = stream->codecpar->codec_id == AV_CODEC_ID_MPEG4;
  if (mpeg4 && !bsf) return false;
  if (static_cast<std::size_t>(stream_index) >= header_index.size()) return false;
  const std::vector<IndexEntry>& entries = header_index[static_cast<std::size_t>(stream_index)];
  if (entries.empty()) return false;
  std::error_code ec;
  const auto file_size = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
  if (ec) return false;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;

  std::vector<PacketEntry> list(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& e = entries[i];
    PacketEntry& p = list[i];
    p.pos = e.pos;
    p.dts = e.timestamp;
    p.key = e.key;
    p.size = e.size;
    p.readable = chunk_whole(file.get(), e.pos, e.size, file_size);
    counters.bytes_read_opening += 8;
    // MPEG-4 Part 2: every chunk whole, and one a frame time (no empty "drop" chunks,
    // which the reader gives as empty packets).
    const std::int64_t slot = i == 0 ? 0 : entries[i - 1].timestamp + 1;
    if (mpeg4 && (!p.readable || e.timestamp != slot)) {
      return false;
    }
  }
  if (mpeg4 && !mpeg4_kinds_from_chunks(file.get(), list, counters.bytes_read_opening)) {
    return false;
  }
  // Where a damaged stretch may have begun inside a chunk: before one that is not whole.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i].readable && !list[i + 1].readable) {
      list[i].zero_tail = chunk_ends_in_zeros(file.get(), list[i].pos, list[i].size);
    }
  }

  // The file gives the whole chunks of the first entries, then of the last ones from a
  // seek to one of them, and nothing else, just as the index and the headers say.
  av::PacketPtr read(av_packet_alloc());
  if (!read) return false;
  const auto check = [&](std::size_t from, std::size_t to, bool first) {
    for (std::size_t i = from; i < to; ++i) {
      if (!list[i].readable) continue;
      if (!read_chunk_for_check(read.get()) || !agrees_with_entry(*read, entries[i], first)) {
        return false;
      }
      first = false;
    }
    return true;
  };
  const std::size_t head = std::min(entries.size(), kChunksCheckedAtStart);
  if (!list.front().readable || !check(0, head, true)) return false;
  std::size_t from = std::max(head, entries.size() - std::min(entries.size(), kChunksCheckedAtEnd));
  while (from < entries.size() && !list[from].readable) ++from;
  if (from < entries.size()) {
    if (av_seek_frame(format.get(), stream_index, entries[from].timestamp,
                      AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
      return false;
    }
    int lead_in = 0;
    do {
      if (!read_chunk_for_check(read.get()) || ++lead_in > kMostLeadIn) return false;
    } while (read->pos != entries[from].pos + pos_offset);
    if (!agrees_with_entry(*read, entries[from], false) || !check(from + 1, entries.size(), false)) {
      return false;
    }
  }
  if (read_chunk_for_check(read.get())) return false;  // the file holds more than its index

  avi_index = entries;
  packets = std::move(list);
  index_by_pos.clear();
  for (std::size_t i = 0; i < packets.size(); ++i) index_by_pos.emplace(packets[i].pos, i);
  by_avi_index = true;
  return true;
}

}  // namespace pathvane

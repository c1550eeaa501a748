/*
 * Finds one track's sample count and composition offsets by reading only the file's top-level moov
 * box into memory and walking its nested boxes. read_moov steps over the top-level box headers by
 * seeking; children splits a byte range of that buffer into boxes; read_mp4_track descends trak,
 * tkhd, mdia, minf and stbl; read_table takes the count from stsz or stz2 and expands the
 * run-length ctts into one offset per sample. Any box that overruns its parent gives nothing
 * rather than a partial table.
 */
#include "media/mp4_sample_table.h"

#include <cstring>
#include <fstream>

#include "media/frame_index.h"

namespace pathvane {
namespace {

// The largest "moov" box read into memory: the tables of hours of video fit in it many
// times over.
constexpr std::uint64_t kMostMoovBytes = std::uint64_t{512} << 20;

using Bytes = std::vector<unsigned char>;

// Reads `bytes` bytes as an unsigned big-endian number: 4 for box sizes and fields, 8 for a 64-bit
// box size.
std::uint64_t big_endian(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// One box inside a buffer: its type and its contents [begin, end).
struct Box {
  char type[5] = {};
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The boxes laid one after another in bytes[from, to); nothing when they do not fit.
std::optional<std::vector<Box>> children(const Bytes& bytes, std::size_t from, std::size_t to) {
  std::vector<Box> boxes;
  std::size_t at = from;
  while (at < to) {
    if (to - at < 8) return std::nullopt;
    std::uint64_t size = big_endian(&bytes[at], 4);
    std::size_t header = 8;
    // Size 1 means a 64-bit size follows the type, making the header 16 bytes; size 0 means the
    // box runs to the end of the range.
    if (size == 1) {
      if (to - at < 16) return std::nullopt;
      size = big_endian(&bytes[at + 8], 8);
      header = 16;
    } else if (size == 0) {
      size = to - at;
    }
    // A size below its own header would not move `at` forward, and one beyond the rest would pass
    // `to`; either refuses the whole list.
    if (size < header || size > to - at) return std::nullopt;
    Box box;
    std::memcpy(box.type, &bytes[at + 4], 4);
    box.begin = at + header;
    box.end = at + static_cast<std::size_t>(size);
    boxes.push_back(box);
    // Boxes must fill [from, to) exactly: fewer than 8 trailing bytes are refused.
    at = box.end;
  }
  return boxes;
}

// The first box of that type, by its four bytes; the pointer stays valid while `boxes` lives.
const Box* find(const std::vector<Box>& boxes, const char* type) {
  for (const Box& b : boxes) {
    if (std::memcmp(b.type, type, 4) == 0) return &b;
  }
  return nullptr;
}

// The contents of the file's top-level "moov" box.
std::optional<Bytes> read_moov(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  file.seekg(0, std::ios::end);
  const auto length = static_cast<std::uint64_t>(file.tellg());
  std::uint64_t at = 0;
  // Only box headers are read while stepping over other top-level boxes, so a large media-data box
  // costs a seek, not a read.
  while (at + 8 <= length) {
    unsigned char head[16];
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(head), 8)) return std::nullopt;
    std::uint64_t size = big_endian(head, 4);
    std::uint64_t header = 8;
    if (size == 1) {
      if (!file.read(reinterpret_cast<char*>(head + 8), 8)) return std::nullopt;
      size = big_endian(head + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = length - at;
    }
    if (size < header || size > length - at) return std::nullopt;
    if (std::memcmp(head + 4, "moov", 4) == 0) {
      // The size is checked before allocating, so a header claiming gigabytes allocates nothing.
      if (size - header > kMostMoovBytes) return std::nullopt;
      // After the header reads, the stream stands at the box contents, so this read starts there.
      Bytes contents(static_cast<std::size_t>(size - header));
      if (!file.read(reinterpret_cast<char*>(contents.data()),
                     static_cast<std::streamsize>(contents.size()))) {
        return std::nullopt;
      }
      return contents;
    }
    at += size;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> track_id(const Bytes& bytes, const Box& tkhd) {
  if (tkhd.end - tkhd.begin < 4) return std::nullopt;
  const int version = bytes[tkhd.begin];
  // The box starts with a version byte and 3 flag bytes; version 1 has 8-byte creation and
  // modification times, version 0 has 4-byte ones, so the track id lies at 20 or 12.
  const std::size_t at = tkhd.begin + (version == 1 ? 20 : 12);
  if (at + 4 > tkhd.end) return std::nullopt;
  return static_cast<std::uint32_t>(big_endian(&bytes[at], 4));
}

std::optional<Mp4TrackTable> read_table(const Bytes& bytes, const Box& stbl) {
  const auto boxes = children(bytes, stbl.begin, stbl.end);
  if (!boxes) return std::nullopt;
  Mp4TrackTable table;
  if (const Box* stsz = find(*boxes, "stsz")) {
    // stsz holds version and flags, then the default sample size, then the count at 8; stz2 holds
    // 3 reserved bytes and a field size byte there instead, so its count is also at 8.
    if (stsz->end - stsz->begin < 12) return std::nullopt;
    table.samples = static_cast<std::int64_t>(big_endian(&bytes[stsz->begin + 8], 4));
  } else if (const Box* stz2 = find(*boxes, "stz2")) {
    if (stz2->end - stz2->begin < 12) return std::nullopt;
    table.samples = static_cast<std::int64_t>(big_endian(&bytes[stz2->begin + 8], 4));
  } else {
    return std::nullopt;
  }
  // The kMaxFrames bound also limits the reserve below.
  if (table.samples <= 0 || table.samples > kMaxFrames) return std::nullopt;
  const Box* ctts = find(*boxes, "ctts");
  if (!ctts) return table;
  if (ctts->end - ctts->begin < 8) return std::nullopt;
  const std::uint64_t entries = big_endian(&bytes[ctts->begin + 4], 4);
  // Each entry is 8 bytes after the 8-byte header, so bounding `entries` by the box keeps every
  // entry read inside it.
  if (entries > (ctts->end - ctts->begin - 8) / 8) return std::nullopt;
  table.composition_offsets.reserve(static_cast<std::size_t>(table.samples));
  for (std::uint64_t e = 0; e < entries; ++e) {
    const unsigned char* entry = &bytes[ctts->begin + 8 + 8 * e];
    const std::uint64_t count = big_endian(entry, 4);
    // Signed in both versions of the box, as writers use it.
    const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(big_endian(entry + 4, 4)));
    // A run may only cover samples not yet given an offset: with 10 samples, runs of 6 then 5 are
    // refused at the second, since 4 remain.
    if (count > static_cast<std::uint64_t>(table.samples) - table.composition_offsets.size()) {
      return std::nullopt;
    }
    // An entry (3, 512) appends the offset 512 three times.
    table.composition_offsets.insert(table.composition_offsets.end(), count, offset);
  }
  // Runs covering fewer samples than the count are refused too.
  if (static_cast<std::int64_t>(table.composition_offsets.size()) != table.samples) {
    return std::nullopt;
  }
  return table;
}

}  // namespace

std::optional<Mp4TrackTable> read_mp4_track(const std::string& path, std::uint32_t id) {
  const std::optional<Bytes> moov = read_moov(path);
  if (!moov) return std::nullopt;
  const auto top = children(*moov, 0, moov->size());
  // A file with mvex gives nothing, whatever its tracks.
  if (!top || find(*top, "mvex")) return std::nullopt;
  for (const Box& trak : *top) {
    if (std::memcmp(trak.type, "trak", 4) != 0) continue;
    const auto parts = children(*moov, trak.begin, trak.end);
    if (!parts) return std::nullopt;
    const Box* tkhd = find(*parts, "tkhd");
    // A trak without tkhd, or whose id cannot be read, compares unequal and is skipped.
    if (!tkhd || track_id(*moov, *tkhd) != id) continue;
    const Box* mdia = find(*parts, "mdia");
    // Once the id matches, a missing box gives nothing rather than trying later tracks.
    if (!mdia) return std::nullopt;
    const auto media = children(*moov, mdia->begin, mdia->end);
    const Box* minf = media ? find(*media, "minf") : nullptr;
    if (!minf) return std::nullopt;
    const auto info = children(*moov, minf->begin, minf->end);
    const Box* stbl = info ? find(*info, "stbl") : nullptr;
    if (!stbl) return std::nullopt;
    return read_table(*moov, *stbl);
  }
  return std::nullopt;
}

}  // namespace pathvane

#pragma once
// What an MP4 or QuickTime file's sample table says about one track that FFmpeg's demuxer
// does not hand out: how many samples the track has, and each sample's composition
// offset (how much later than its decoding time it is shown). Read from the file's
// "moov" box alone; no sample data is read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pathvane {

struct Mp4TrackTable {
  std::int64_t samples = 0;  // as the sample size box counts them
  // Per sample, in decoding order; empty when the track has no composition offsets (every
  // sample is shown at its decoding time).
  std::vector<std::int64_t> composition_offsets;
};

// The table of the track with this id (the "tkhd" track id). Nothing when the file is not
// an MP4/QuickTime file, has no such track, keeps its samples in fragments ("mvex": the
// table in "moov" is then not the whole story), or its boxes do not add up.
std::optional<Mp4TrackTable> read_mp4_track(const std::string& path, std::uint32_t track_id);

}  // namespace pathvane

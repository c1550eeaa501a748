#pragma once
// Which picture is on show at each frame number of a video, worked out from the table of
// its packets alone, without decoding anything.
//
// Frame N is the picture on show at time N / frame rate from the start of the stream. In
// an AVI file each chunk is one frame time, so frame N is the N-th chunk: an empty "drop"
// chunk (a gap in the chunk numbers, or an empty packet) repeats the picture before it,
// and a chunk whose data could not be read stays where it is and shows as missing. In
// other containers frame N is the N-th picture in presentation order, or, when the
// spacing of the pictures varies, the latest picture whose time at the average rate is
// at or before N.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pathvane {

// A timestamp the file does not give.
inline constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();
// The most frames (and packets) a video may have.
inline constexpr long long kMaxFrames = 20'000'000;

// The coding type of a picture where the packet shows it (MPEG-4 Part 2 VOP types).
enum class PictureKind { Unknown, Intra, Predicted, Bidirectional, Sprite };

// One packet of the video stream, in the order the file stores them (decoding order). For
// an AVI file with an index, one entry of that index, whether or not its data was read.
struct PacketEntry {
  std::int64_t pos = -1;  // position of its data in the file, -1 when unknown
  std::int64_t dts = kNoTime;
  std::int64_t pts = kNoTime;
  bool key = false;
  PictureKind picture = PictureKind::Unknown;
  std::int64_t size = 1;   // bytes of data; 0 for an empty "drop" packet
  bool readable = true;    // its data was read whole from the file
  bool zero_tail = false;  // its data ends in a run of zero bytes
};

// What the container and codec tell about the stream as a whole.
struct StreamFacts {
  bool avi = false;         // chunks are frame times: dts counts them
  bool reorders = false;    // AVI only: pictures are shown in another order than stored,
                            // told by their picture kinds (B-pictures)
  bool intra_only = false;  // every picture decodes on its own
  std::int64_t time_base_num = 1;  // seconds per timestamp tick, as a fraction
  std::int64_t time_base_den = 25;
  double rate = 25;                // frames per second
  long long announced_frames = 0;  // the frame count the file's header gives, 0 if none
};

enum class IndexProblem {
  None,
  NoPictures,       // not one packet holds a picture
  NothingReadable,  // every picture is damaged
  BadTiming,        // timestamps that overflow, run backwards or leave huge gaps
  SharedTimes,      // pictures that carry the same timestamp: which is which frame
                    // cannot be told (outside AVI)
};

// Frames first..last, both included.
struct FrameRange {
  long long first = 0;
  long long last = 0;
  bool operator==(const FrameRange&) const = default;
};

struct FrameIndex {
  IndexProblem problem = IndexProblem::None;
  // SharedTimes: the pictures that carry the timestamp of another picture.
  long long shared_times = 0;
  long long frames = 0;
  // Per packet: the frame at which its picture is first shown; -1 for an empty packet.
  std::vector<long long> slot;
  // Per packet: its picture decodes as it should (its data, and that of every picture it
  // may be predicted from, was read).
  std::vector<bool> intact;
  // Per frame: the packet whose picture is on show.
  std::vector<std::size_t> shown;
  bool variable_rate = false;
  // The frames whose picture cannot be shown, in ascending stretches.
  std::vector<FrameRange> damaged;
  // For the operator: variable frame rate, damaged frames, fewer frames than announced;
  // "" when there is nothing to say.
  std::string note;

  bool missing(long long frame) const { return !intact[shown[static_cast<std::size_t>(frame)]]; }
};

FrameIndex index_frames(const std::vector<PacketEntry>& packets, const StreamFacts& facts);

// "124-125, 275-278 and 428": at most `most` stretches, then "and N more stretches".
std::string describe_frames(const std::vector<FrameRange>& ranges, std::size_t most = 8);

}  // namespace pathvane

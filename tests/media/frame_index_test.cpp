// The frame numbering of a video from its packet table alone: each case is a packet table
// as a demuxer gives it (or as an AVI index lists it), and the packet on show at every
// frame.
#include "media/frame_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pathvane {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() + 1;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr int kMissing = -1;

PictureKind kind_of(char c) {
  switch (c) {
    case 'I':
      return PictureKind::Intra;
    case 'P':
      return PictureKind::Predicted;
    case 'B':
      return PictureKind::Bidirectional;
    default:
      return PictureKind::Unknown;
  }
}

// AVI chunks in file order, one letter each (I, P, B, or J for a picture that stands
// alone, '-' for an empty drop packet); chunk k has dts k unless given.
std::vector<PacketEntry> chunks(const std::string& kinds, std::vector<std::int64_t> dts = {}) {
  std::vector<PacketEntry> packets;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    PacketEntry p;
    p.pos = 1000 + 5000 * static_cast<std::int64_t>(k);
    p.dts = k < dts.size() ? dts[k] : static_cast<std::int64_t>(k);
    p.key = kinds[k] == 'I' || kinds[k] == 'J';
    p.picture = kind_of(kinds[k]);
    p.size = kinds[k] == '-' ? 0 : 4000;
    packets.push_back(p);
  }
  return packets;
}

// Packets of another container with these presentation times (decoding order as given).
std::vector<PacketEntry> timed(const std::vector<std::int64_t>& pts) {
  std::vector<PacketEntry> packets;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    PacketEntry p;
    p.pos = 500 + 700 * static_cast<std::int64_t>(k);
    p.pts = pts[k];
    p.key = k == 0;
    packets.push_back(p);
  }
  return packets;
}

std::vector<PacketEntry> unread(std::vector<PacketEntry> packets, std::vector<std::size_t> which) {
  for (std::size_t i : which) {
    packets[i].readable = false;
    packets[i].picture = PictureKind::Unknown;  // its data, which tells, was not read
  }
  return packets;
}

std::vector<PacketEntry> zero_tailed(std::vector<PacketEntry> packets,
                                     std::vector<std::size_t> which) {
  for (std::size_t i : which) packets[i].zero_tail = true;
  return packets;
}

StreamFacts avi(bool intra_only, bool reorders = false, long long announced = 0) {
  StreamFacts f;
  f.avi = true;
  f.intra_only = intra_only;
  f.reorders = reorders;
  f.announced_frames = announced;
  return f;
}

StreamFacts container(std::int64_t ticks_per_second = 1000, double rate = 25) {
  StreamFacts f;
  f.time_base_num = 1;
  f.time_base_den = ticks_per_second;
  f.rate = rate;
  return f;
}

struct Case {
  const char* name;
  std::vector<PacketEntry> packets;
  StreamFacts facts;
  std::vector<int> shows;  // per frame: the packet on show, or kMissing
  IndexProblem problem = IndexProblem::None;
  const char* note = "";   // a part of the note; "" when there must be none
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class FrameNumbering : public ::testing::TestWithParam<Case> {};

TEST_P(FrameNumbering, ShowsThePacketOfEachFrame) {
  const Case& c = GetParam();
  const FrameIndex index = index_frames(c.packets, c.facts);
  ASSERT_EQ(index.problem, c.problem);
  if (c.problem != IndexProblem::None) return;
  ASSERT_EQ(index.frames, static_cast<long long>(c.shows.size()));
  ASSERT_EQ(index.shown.size(), c.shows.size());
  std::vector<FrameRange> damaged;
  for (std::size_t n = 0; n < c.shows.size(); ++n) {
    const long long frame = static_cast<long long>(n);
    if (c.shows[n] == kMissing) {
      EXPECT_TRUE(index.missing(frame)) << "frame " << n;
      if (!damaged.empty() && damaged.back().last == frame - 1) {
        damaged.back().last = frame;
      } else {
        damaged.push_back({frame, frame});
      }
    } else {
      EXPECT_FALSE(index.missing(frame)) << "frame " << n;
      EXPECT_EQ(index.shown[n], static_cast<std::size_t>(c.shows[n])) << "frame " << n;
    }
  }
  EXPECT_EQ(index.damaged, damaged);
  // Every picture shown at a frame of its own is first shown there.
  for (std::size_t n = 0; n < c.shows.size(); ++n) {
    const std::size_t p = index.shown[n];
    EXPECT_LE(index.slot[p], static_cast<long long>(n));
  }
  if (std::string(c.note).empty()) {
    EXPECT_EQ(index.note, "");
  } else {
    EXPECT_NE(index.note.find(c.note), std::string::npos) << index.note;
  }
}

const Case kCases[] = {
    {"AviPicturesInChunkOrder", chunks("JJJJJ"), avi(true), {0, 1, 2, 3, 4}},
    // Drop chunks leave gaps in the chunk numbers; each repeats the picture before it.
    {"AviDropChunksRepeatThePictureBefore",
     chunks("JJJJJ", {0, 1, 2, 5, 6}),
     avi(true),
     {0, 1, 2, 2, 2, 3, 4}},
    {"AviEmptyPacketsRepeatThePictureBefore", chunks("JJ-J-J"), avi(true), {0, 1, 1, 3, 3, 5}},
    // MPEG-4 in AVI, decoded I0 P3 B1 B2 P6 B4 B5: a reference is shown once the next one
    // is decoded, a B-picture at once.
    {"AviBFramesShownInTheirOrder",
     chunks("IPBBPBB"),
     avi(false, true),
     {0, 2, 3, 1, 5, 6, 4}},
    {"AviBFramesWithADropChunk",
     chunks("IPBBPBB", {0, 1, 2, 3, 5, 6, 7}),
     avi(false, true),
     {0, 2, 3, 1, 1, 5, 6, 4}},
    {"AviWithoutTimestampsInStoredOrder",
     chunks("JJJ", {kNoTime, kNoTime, kNoTime}),
     avi(true),
     {0, 1, 2}},
    {"PresentationOrder", timed({0, 120, 40, 80, 240, 160, 200}), container(), {0, 2, 3, 1, 5, 6, 4}},
    {"StartingLateStartsAtFrameZero", timed({4000, 4040, 4080}), container(), {0, 1, 2}},
    {"MissingTimestampsInStoredOrder",
     timed({0, 120, kNoTime, 80}),
     container(),
     {0, 1, 2, 3}},
    {"EmptyPacketsAreNoPictures", [] {
       auto p = timed({0, 40, 80, 120});
       p[2].size = 0;
       return p;
     }(),
     container(),
     {0, 1, 1, 3},
     IndexProblem::None,
     "variable frame rate"},
    // 40 ms apart, then 80 ms apart, at an average of 25 frames per second.
    {"VariableRateNumbersByTime",
     timed({0, 40, 80, 120, 200, 280, 360}),
     container(1000, 25),
     {0, 1, 2, 3, 3, 4, 4, 5, 5, 6},
     IndexProblem::None,
     "variable frame rate; its frame numbers follow the average rate of 25.000 frames"},
    {"VariableRateTwoPicturesOnOneFrameShowTheLater",
     timed({0, 40, 50, 80, 120}),
     container(1000, 25),
     {0, 2, 3, 4},
     IndexProblem::None,
     "variable frame rate"},
    // Stored I0 P3 B1 B2 P6 B4 B5 P9, cut before B7 and B8: the video ends at frame 6.
    {"CutInsideAnIntervalEndsBeforeTheLostPictures",
     timed({0, 120, 40, 80, 240, 160, 200, 360}),
     container(1000, 25),
     {0, 2, 3, 1, 5, 6, 4},
     IndexProblem::None,
     "The video file ends early (it may have been cut short): the pictures after frame 6 "
     "are lost."},
    // Irregular early on as well: a variable rate, numbered by time, not a cut.
    {"LongGapsBeforeTheEndAreAVariableRate",
     timed({0, 40, 160, 200, 240, 280, 320, 440}),
     container(1000, 25),
     {0, 1, 1, 1, 2, 3, 4, 5, 6, 6, 6, 7},
     IndexProblem::None,
     "variable frame rate"},
    // Every picture at time 0 (a broken recorder): no picture can be told from another.
    {"EveryPictureAtTimeZero", timed({0, 0, 0, 0, 0}), container(), {}, IndexProblem::SharedTimes},
    {"TwoPicturesAtOneTime", timed({0, 40, 40, 120}), container(), {}, IndexProblem::SharedTimes},
    {"OverflowingTimestamps", timed({kMin, 40, kMax}), container(), {}, IndexProblem::BadTiming},
    {"OverflowingAviChunks", chunks("JJ", {kMin, kMax}), avi(true), {}, IndexProblem::BadTiming},
    {"ChunkNumbersFarBeyondThePictures",
     chunks("JJJ", {0, 1, 100000}),
     avi(true),
     {},
     IndexProblem::BadTiming},
    {"NoPictures", chunks("---"), avi(true), {}, IndexProblem::NoPictures},
    {"FewerFramesThanAnnounced",
     chunks("JJJ"),
     avi(true, false, 10),
     {0, 1, 2},
     IndexProblem::None,
     "announces 10 frames but holds pictures up to frame 2 only"},
    // A damaged AVI: chunks 3 and 4 could not be read, and chunk 2's data ends in the
    // zeros of the same stretch. Chunk 7 ends in zeros too, but the chunk after it was
    // read: its zeros are its own.
    {"DamagedAviKeepsItsNumbering",
     zero_tailed(unread(chunks("JJJJJJJJJJ"), {3, 4}), {2, 7}),
     avi(true),
     {0, 1, kMissing, kMissing, kMissing, 5, 6, 7, 8, 9},
     IndexProblem::None,
     "The video file is damaged: frames 2-4 cannot be read."},
    {"DamagedAviDropChunkAfterAMissingPicture",
     unread(chunks("JJJJJ", {0, 1, 2, 4, 5}), {2}),
     avi(true),
     {0, 1, kMissing, kMissing, 3, 4},
     IndexProblem::None,
     "frames 2-3 cannot be read"},
    {"DamagedAviSeveralStretches",
     unread(chunks("JJJJJJJJ"), {1, 4, 5, 7}),
     avi(true),
     {0, kMissing, 2, 3, kMissing, kMissing, 6, kMissing},
     IndexProblem::None,
     "frames 1, 4-5 and 7 cannot be read"},
    // Predicted pictures after a lost one are spoilt up to the next keyframe.
    {"DamagedPredictedPicturesUpToTheKeyframe",
     unread(chunks("IPPPIPPP"), {2}),
     avi(false),
     {0, 1, kMissing, kMissing, 4, 5, 6, 7},
     IndexProblem::None,
     "frames 2-3 cannot be read"},
    // Decoded I0 P3 B1 B2 ?6 B4 B5 I9 B7 B8 P12 B10 B11: the lost ?6 leaves the frame of P3
    // uncertain, spoils everything up to I9, and B7 B8, which still refer to it.
    {"DamagedWithBFrames",
     unread(chunks("IPBBPBBIBBPBB"), {4}),
     avi(false, true),
     {0, 2, 3, kMissing, kMissing, kMissing, kMissing, kMissing, kMissing, 7, 11, 12, 10},
     IndexProblem::None,
     "frames 3-8 cannot be read"},
    {"NothingReadable", unread(chunks("JJJ"), {0, 1, 2}), avi(true), {}, IndexProblem::NothingReadable},
};

INSTANTIATE_TEST_SUITE_P(Tables, FrameNumbering, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(FrameNumbering, ADamagedStretchNamesItsFrames) {
  struct Example {
    std::vector<FrameRange> ranges;
    const char* text;
  };
  const Example examples[] = {
      {{{124, 124}}, "124"},
      {{{124, 125}, {275, 278}}, "124-125 and 275-278"},
      {{{124, 125}, {275, 278}, {428, 433}}, "124-125, 275-278 and 428-433"},
      {{{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {13, 13}, {15, 15}, {17, 17}, {19, 19}},
       "1, 3, 5, 7, 9, 11, 13, 15 and 2 more stretches"},
  };
  for (const Example& e : examples) EXPECT_EQ(describe_frames(e.ranges), e.text);
}

}  // namespace
}  // namespace pathvane

// Opening by the container's own index numbers every frame exactly as reading every
// packet does: the same packets, times, keyframes and frame numbers, and the same
// pictures; a file whose index cannot be trusted is read packet by packet.
#include "media/video_decoder.h"

#include "media/av_handles.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "decoder_test_support.h"
#include "support/fixture_video.h"
#include "support/standard_fixtures.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::FixtureKind;
using testing::FixtureOptions;

std::unique_ptr<VideoDecoder> open_video(const std::filesystem::path& file, bool by_index) {
  DecoderOptions options;
  options.container_index = by_index;
  std::string error;
  auto decoder = VideoDecoder::open(file.string(), error, options);
  EXPECT_NE(decoder, nullptr) << file.filename() << ": " << error;
  return decoder;
}

// Both ways of opening the file agree frame by frame.
void expect_same_numbering(const std::filesystem::path& file, bool index_expected) {
  SCOPED_TRACE(file.filename().string());
  auto indexed = open_video(file, true);
  auto scanned = open_video(file, false);
  ASSERT_TRUE(indexed && scanned);
  EXPECT_EQ(indexed->numbered_by_container_index(), index_expected);
  EXPECT_FALSE(scanned->numbered_by_container_index());

  ASSERT_EQ(indexed->frame_count(), scanned->frame_count());
  EXPECT_EQ(indexed->keyframe_interval(), scanned->keyframe_interval());
  EXPECT_EQ(indexed->warning(), scanned->warning());
  EXPECT_DOUBLE_EQ(indexed->frame_rate(), scanned->frame_rate());
  const auto& a = indexed->packet_table();
  const auto& b = scanned->packet_table();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("packet " + std::to_string(i));
    EXPECT_EQ(a[i].pos, b[i].pos);
    EXPECT_EQ(a[i].size, b[i].size);
    EXPECT_EQ(a[i].dts, b[i].dts);
    EXPECT_EQ(a[i].pts, b[i].pts);
    EXPECT_EQ(a[i].key, b[i].key);
    EXPECT_EQ(a[i].readable, b[i].readable);
  }
  EXPECT_EQ(indexed->packet_slots(), scanned->packet_slots());
  const long long last = scanned->frame_count() - 1;
  for (long long n : {0LL, 1LL, 2LL, 11LL, 12LL, 13LL, last / 2, last - 2, last - 1, last}) {
    if (n < 0 || n > last) continue;
    EXPECT_EQ(indexed->frame_missing(n), scanned->frame_missing(n)) << "frame " << n;
    if (scanned->frame_missing(n)) continue;
    RgbPicture p, q;
    std::string error;
    ASSERT_TRUE(indexed->picture(n, p, error)) << "frame " << n << ": " << error;
    ASSERT_TRUE(scanned->picture(n, q, error)) << "frame " << n << ": " << error;
    ASSERT_EQ(p.pixels.size(), q.pixels.size());
    EXPECT_TRUE(std::equal(p.pixels.data(), p.pixels.data() + p.pixels.size(), q.pixels.data()))
        << "frame " << n;
    EXPECT_EQ(testing::read_frame_number(p.pixels.data(), p.width, p.height, p.stride),
              testing::read_frame_number(q.pixels.data(), q.width, q.height, q.stride))
        << "frame " << n;
  }
}

// MP4 by its sample table, AVI by its index (MPEG-4 Part 2 too, its pictures' kinds read
// from its chunks); Matroska by its packets.
bool opens_by_index(FixtureKind kind) {
  const std::string extension = testing::fixture_extension(kind);
  return extension == ".mp4" || extension == ".avi";
}

class ContainerIndexStandard : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(ContainerIndexStandard, NumbersEveryFrameAsReadingThePacketsDoes) {
  expect_same_numbering(testing::standard_fixture(GetParam()).path, opens_by_index(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, ContainerIndexStandard,
    ::testing::Values(FixtureKind::MjpegAvi, FixtureKind::Mpeg4BframesAvi,
                      FixtureKind::Mpeg4PackedAvi, FixtureKind::MjpegDropsAvi,
                      FixtureKind::H264BframesMp4, FixtureKind::H264BframesMkv,
                      FixtureKind::Ffv1Avi, FixtureKind::HevcMp4),
    [](const ::testing::TestParamInfo<FixtureKind>& info) { return testing::fixture_name(info.param); });

// Files of other shapes than the standard ones: long keyframe intervals, a variable
// frame rate, a turned picture, a last interval cut short.
struct Shaped {
  const char* name;
  std::function<void(FixtureOptions&)> shape;
};

class ContainerIndexShapes : public ::testing::TestWithParam<Shaped> {};

TEST_P(ContainerIndexShapes, NumbersEveryFrameAsReadingThePacketsDoes) {
  for (FixtureKind kind : {FixtureKind::H264BframesMp4, FixtureKind::HevcMp4}) {
    testing::TempFolder folder;
    FixtureOptions options;
    options.kind = kind;
    GetParam().shape(options);
    const auto file = folder / (std::string(GetParam().name) + testing::fixture_extension(kind));
    testing::write_fixture_video(file, options);
    expect_same_numbering(file, true);
  }
}

const Shaped kShapes[] = {
    {"long_interval", [](FixtureOptions& o) { o.frames = 130; o.keyframe_interval = 50; }},
    {"interval_cut_short", [](FixtureOptions& o) { o.frames = 103; o.keyframe_interval = 25; }},
    {"variable_rate", [](FixtureOptions& o) { o.variable_rate = true; }},
    {"turned", [](FixtureOptions& o) { o.rotation = 90; o.frames = 40; }},
    {"one_frame", [](FixtureOptions& o) { o.frames = 1; }},
    {"every_picture_a_keyframe", [](FixtureOptions& o) { o.frames = 30; o.keyframe_interval = 1; }},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ContainerIndexShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shaped>& info) { return std::string(info.param.name); });

// Opening by the index reads a few packets at each end of the file; reading the packets
// reads every one of them.
TEST(ContainerIndexWork, ReadsOnlyTheEndsOfTheFile) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = FixtureKind::H264BframesMp4;
  options.frames = 400;
  options.keyframe_interval = 50;
  const auto file = folder / "long.mp4";
  testing::write_fixture_video(file, options);
  auto indexed = open_video(file, true);
  auto scanned = open_video(file, false);
  ASSERT_TRUE(indexed && scanned);
  EXPECT_EQ(indexed->frame_count(), 400);
  EXPECT_EQ(scanned->counters().packets_read_opening, 400);
  EXPECT_LE(indexed->counters().packets_read_opening, 100);
}

TEST(ContainerIndexWork, ReadsOnlyTheEndsOfAnAviFile) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = FixtureKind::MjpegAvi;
  options.frames = 400;
  const auto file = folder / "long.avi";
  testing::write_fixture_video(file, options);
  auto indexed = open_video(file, true);
  auto scanned = open_video(file, false);
  ASSERT_TRUE(indexed && scanned);
  EXPECT_EQ(indexed->frame_count(), 400);
  EXPECT_EQ(scanned->counters().packets_read_opening, 400);
  EXPECT_LE(indexed->counters().packets_read_opening, 100);
}

// An MPEG-4 Part 2 AVI file opened by its index reads the start of each chunk besides the
// few packets at its ends, and whole only the chunks that may pack two pictures (those
// before a tiny chunk, and small ones): a tenth of the file where no chunk is packed; where
// every P-picture carries a B-picture, nearly all of it (but no packets past the ends).
struct Mpeg4Work {
  FixtureKind kind;
  long long most_bytes_per_thousand;  // of the file's size
};

class ContainerIndexMpeg4Work : public ::testing::TestWithParam<Mpeg4Work> {};

TEST_P(ContainerIndexMpeg4Work, ReadsTheStartOfEachChunk) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = GetParam().kind;
  options.frames = 400;
  options.width = 320;
  options.height = 240;
  options.texture = true;
  const auto file = folder / "long.avi";
  testing::write_fixture_video(file, options);
  expect_same_numbering(file, true);
  auto indexed = open_video(file, true);
  auto scanned = open_video(file, false);
  ASSERT_TRUE(indexed && scanned);
  EXPECT_EQ(indexed->frame_count(), 400);
  EXPECT_EQ(scanned->counters().packets_read_opening, 400);
  EXPECT_EQ(scanned->counters().bytes_read_opening, 0);
  EXPECT_LE(indexed->counters().packets_read_opening, 100);
  const auto file_size = static_cast<long long>(std::filesystem::file_size(file));
  EXPECT_GT(indexed->counters().bytes_read_opening, 0);
  EXPECT_LE(indexed->counters().bytes_read_opening * 1000,
            file_size * GetParam().most_bytes_per_thousand)
      << indexed->counters().bytes_read_opening << " of " << file_size << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Mpeg4, ContainerIndexMpeg4Work,
                         ::testing::Values(Mpeg4Work{FixtureKind::Mpeg4BframesAvi, 100},
                                           Mpeg4Work{FixtureKind::Mpeg4PackedAvi, 1000}),
                         [](const ::testing::TestParamInfo<Mpeg4Work>& info) {
                           return testing::fixture_name(info.param.kind);
                         });

// AVI files whose chunks or index are not as written: damaged stretches in the middle (the
// chunks there are not whole, one is cut inside its data), a last chunk whose header is
// lost (the index then lists a chunk the file does not give), and no index at all. Either
// way of opening numbers the frames alike; the index is used only where it holds.
struct AviDamage {
  const char* name;
  FixtureKind kind;
  std::function<void(std::string& bytes, const std::vector<AviChunk>& chunks)> damage;
  bool index_used;
};

void zero_stretches(std::string& bytes, const std::vector<AviChunk>& chunks) {
  for (std::size_t k : {40u, 80u, 120u}) {
    const std::size_t from = chunks[k].pos + 8 + chunks[k].size / 2;
    const std::size_t to = std::min(from + 64 * 1024, chunks[k + 8].pos);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
              bytes.begin() + static_cast<std::ptrdiff_t>(to), '\0');
  }
}

void lose_last_header(std::string& bytes, const std::vector<AviChunk>& chunks) {
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(chunks.back().pos), 8, '\0');
}

// The tiny chunks after packed ones lose their VOP start code: the unpacking filter then
// holds a packed B-picture back past them, which the index cannot follow.
void lose_not_coded_vops(std::string& bytes, const std::vector<AviChunk>& chunks) {
  const std::string vop("\0\0\1\xB6", 4);
  for (std::size_t k = 40; k < chunks.size(); ++k) {
    if (chunks[k].size > 32) continue;
    const auto at = bytes.find(vop, chunks[k].pos + 8);
    if (at >= chunks[k].pos + 8 + chunks[k].size) continue;
    bytes[at + 3] = '\xB2';
    return;
  }
  ADD_FAILURE() << "no tiny chunk with a VOP";
}

// Every index list renamed to one the reader skips.
void lose_index(std::string& bytes, const std::vector<AviChunk>&) {
  for (const char* tag : {"idx1", "indx", "ix00"}) {
    for (auto at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 4)) {
      bytes.replace(at, 4, "JUNK");
    }
  }
}

class ContainerIndexAviDamage : public ::testing::TestWithParam<AviDamage> {};

TEST_P(ContainerIndexAviDamage, NumbersEveryFrameAsReadingThePacketsDoes) {
  testing::TempFolder folder;
  FixtureOptions options;
  options.kind = GetParam().kind;
  options.width = 320;
  options.height = 240;
  options.frames = 160;
  options.texture = true;  // chunks of some 10-30 KiB
  const auto video = testing::write_fixture_video(folder / "whole.avi", options);
  std::string bytes = testing::file_bytes(video.path);
  const std::vector<AviChunk> chunks = avi_video_chunks(bytes);
  ASSERT_EQ(chunks.size(), 160u);
  GetParam().damage(bytes, chunks);
  const auto file = folder / (std::string(GetParam().name) + ".avi");
  std::ofstream(file, std::ios::binary) << bytes;
  expect_same_numbering(file, GetParam().index_used);
  auto indexed = open_video(file, true);
  auto scanned = open_video(file, false);
  ASSERT_TRUE(indexed && scanned);
  ASSERT_EQ(indexed->frame_count(), scanned->frame_count());
  for (long long n = 0; n < scanned->frame_count(); ++n) {
    EXPECT_EQ(indexed->frame_missing(n), scanned->frame_missing(n)) << "frame " << n;
  }
}

const AviDamage kAviDamage[] = {
    {"mjpeg_damaged", FixtureKind::MjpegAvi, zero_stretches, true},
    {"mpeg4_damaged", FixtureKind::Mpeg4BframesAvi, zero_stretches, false},
    {"mpeg4_not_coded_vop_lost", FixtureKind::Mpeg4PackedAvi, lose_not_coded_vops, false},
    {"ffv1_damaged", FixtureKind::Ffv1Avi, zero_stretches, true},
    {"last_header_lost", FixtureKind::MjpegAvi, lose_last_header, true},
    {"no_index", FixtureKind::MjpegAvi, lose_index, false},
};

INSTANTIATE_TEST_SUITE_P(Damage, ContainerIndexAviDamage, ::testing::ValuesIn(kAviDamage),
                         [](const ::testing::TestParamInfo<AviDamage>& info) {
                           return std::string(info.param.name);
                         });

// Copies the MP4 file with its table moved before its data, as a file prepared for
// streaming has it.
void table_first_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  AVFormatContext* raw = nullptr;
  ASSERT_GE(avformat_open_input(&raw, from.c_str(), nullptr, nullptr), 0);
  av::InputPtr input(raw);
  ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
  AVFormatContext* made = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&made, nullptr, "mp4", to.c_str()), 0);
  av::OutputPtr output(made);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* s = avformat_new_stream(output.get(), nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(avcodec_parameters_copy(s->codecpar, input->streams[i]->codecpar), 0);
    s->time_base = input->streams[i]->time_base;
  }
  ASSERT_GE(avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE), 0);
  AVDictionary* raw_options = nullptr;
  av_dict_set(&raw_options, "movflags", "faststart", 0);
  const int header = avformat_write_header(output.get(), &raw_options);
  av_dict_free(&raw_options);
  ASSERT_GE(header, 0);
  av::PacketPtr packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    const AVStream* in = input->streams[packet->stream_index];
    av_packet_rescale_ts(packet.get(), in->time_base, output->streams[packet->stream_index]->time_base);
    packet->pos = -1;
    ASSERT_GE(av_interleaved_write_frame(output.get(), packet.get()), 0);
  }
  ASSERT_GE(av_write_trailer(output.get()), 0);
}

// A file cut short while its table still lists every sample: the table lies, the packets
// are read, and the file is refused or opened exactly as reading them finds it.
TEST(ContainerIndexTrust, ATableThatListsMoreThanTheFileHoldsIsNotUsed) {
  testing::TempFolder folder;
  const auto whole = folder / "whole.mp4";
  table_first_copy(testing::standard_fixture(FixtureKind::H264BframesMp4).path, whole);
  expect_same_numbering(whole, true);
  const std::string bytes = testing::file_bytes(whole);
  const auto moov = bytes.find("moov");
  const auto mdat = bytes.find("mdat");
  ASSERT_NE(moov, std::string::npos);
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_LT(moov, mdat) << "the table must come before the data for this test";
  const auto cut = folder / "cut.mp4";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, mdat + (bytes.size() - mdat) * 2 / 3);
  std::string by_index_error, scanned_error;
  DecoderOptions options;
  auto indexed = VideoDecoder::open(cut.string(), by_index_error, options);
  options.container_index = false;
  auto scanned = VideoDecoder::open(cut.string(), scanned_error, options);
  EXPECT_EQ(by_index_error, scanned_error);
  ASSERT_EQ(indexed == nullptr, scanned == nullptr);
  if (indexed) {
    EXPECT_FALSE(indexed->numbered_by_container_index());
    EXPECT_EQ(indexed->frame_count(), scanned->frame_count());
  }
}

}  // namespace
}  // namespace pathvane

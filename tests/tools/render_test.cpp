/*
 * Tests the pass renderer end to end. Option parsing must reject bad values with an error that
 * starts with the option's name, and passes that cannot be drawn must fail without leaving any
 * file behind. Rendered videos are decoded back through FFmpeg to luma frames, and the pylon's
 * dark pixels in them are compared with the per-frame truth CSV, whose columns are found by header
 * name. Further tests check that rendering is byte-for-byte repeatable, the buoy verdict file, the
 * setup file's calibration, and the HD sizes, aspects and tower camera, which are also read back
 * through the program's own VideoDecoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/setup_file.h"
#include "media/video_decoder.h"
#include "render_pass/output.h"
#include "render_pass/scene.h"
#include "support/temp_folder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace pathvane::render {
namespace {

using pathvane::testing::file_bytes;
using pathvane::testing::TempFolder;

// Every frame of a video as 8-bit luma, rows top to bottom.
struct Decoded {
  int width = 0, height = 0;
  // Each frame holds width*height bytes packed with a stride of exactly width, whatever padding
  // the decoder used.
  std::vector<std::vector<std::uint8_t>> frames;
};

// Returns an empty Decoded with width 0 if the file cannot be opened or has no video stream, so
// the callers' size asserts fail instead of indexing missing frames.
Decoded decode(const std::filesystem::path& file) {
  Decoded out;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return out;
  // The custom deleter closes the input on every early return; avformat_close_input wants a
  // pointer to the pointer, hence the lambda.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(
      raw, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return out;
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return out;
  const AVCodecParameters* par = input->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  // The stream's parameters (size, pixel format, extradata) must be copied in before
  // avcodec_open2, or the decoder cannot start.
  avcodec_parameters_to_context(ctx.get(), par);
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return out;
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  // Taken from the stream parameters, not from each frame, so every decoded frame is assumed to be
  // this size.
  out.width = par->width;
  out.height = par->height;
  // Drains every frame the decoder has ready. avcodec_receive_frame returns a negative code both
  // when it needs more input and after the flush is done, and either ends the loop.
  auto take = [&] {
    while (avcodec_receive_frame(ctx.get(), frame.get()) >= 0) {
      // The first plane of every format written is luma.
      std::vector<std::uint8_t> luma(static_cast<std::size_t>(out.width) * out.height);
      for (int y = 0; y < out.height; ++y) {
        // linesize can exceed width because of row padding, so each row is copied from its own
        // stride; with width 320 and linesize 384, row y is read at y*384 and written at y*320.
        std::copy_n(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0], out.width,
                    luma.data() + static_cast<std::size_t>(y) * out.width);
      }
      // Limited-range luma reads 16..235; bring it to 0..255 like full range.
      if (frame->format != AV_PIX_FMT_YUVJ420P) {
        for (std::uint8_t& v : luma) {
          // Worked values: 16 gives 0, 235 gives 219*255/219 = 255, and 126 gives 110*255/219 =
          // 128 in integer division. Values under 16 go negative and clamp to 0, and values over
          // 235 clamp to 255.
          v = static_cast<std::uint8_t>(std::clamp((v - 16) * 255 / 219, 0, 255));
        }
      }
      out.frames.push_back(std::move(luma));
    }
  };
  // Packets from other streams are skipped, but every packet is unreferenced so its buffer is
  // released before av_read_frame fills it again.
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      avcodec_send_packet(ctx.get(), packet.get());
      take();
    }
    av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining mode, so codecs that hold frames back, such as
  // H.264 and HEVC with reordering, give out their last frames; without it the frame-count checks
  // would come up short.
  avcodec_send_packet(ctx.get(), nullptr);
  take();
  return out;
}

using Csv = std::vector<std::vector<std::string>>;

// Splits on newlines, then on commas, with no quoting; a trailing CR is removed so CRLF files read
// the same. getline keeps inner empty fields but drops a trailing one: "1,,3" gives three fields
// while "1,2," gives two.
Csv read_csv(const std::filesystem::path& file) {
  Csv rows;
  std::istringstream in(file_bytes(file));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream fields_in(line);
    std::string field;
    while (std::getline(fields_in, field, ',')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// Looks the name up in the header row; csv.at(0) throws on an empty file. A missing name records a
// non-fatal failure and returns 0, so the test goes on reading column 0.
std::size_t column(const Csv& csv, const std::string& name) {
  for (std::size_t i = 0; i < csv.at(0).size(); ++i) {
    if (csv[0][i] == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

ParsedOptions parse(std::vector<std::string> args) {
  return parse_options(args);
}

// A small, quick pass of 320x240 at 6 fps with short lead-in and lead-out and no skier; the codec
// defaults to MJPEG.
PassOptions small_pass(const std::filesystem::path& output, Codec codec = Codec::mjpeg) {
  PassOptions o;
  o.output = output;
  o.codec = codec;
  o.width = 320;
  o.height = 240;
  o.fps = 6;
  o.lead_in = 3;
  o.lead_out = 3;
  o.skier = false;
  return o;
}

// Searches subfolders too and keeps only the names of regular files, so a leftover file anywhere
// under the folder is counted while empty folders are not.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(RenderOptions, BadValuesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* option;
  };
  const std::vector<Case> cases{
      {{"--speed", "-5"}, "--speed"},
      {{"--speed", "0"}, "--speed"},
      {{"--speed", "fast"}, "--speed"},
      {{"--camera", "1.25,-459,-1"}, "--camera"},
      {{"--camera", "1.25,-459,0"}, "--camera"},
      {{"--camera", "1.25,-100,5"}, "--camera"},
      {{"--camera", "1.25,-459"}, "--camera"},
      {{"--aim", "1.25,-459,2.8"}, "--aim"},
      {{"--size", "721x480"}, "--size"},
      {{"--size", "720"}, "--size"},
      {{"--size", "3842x2160"}, "--size"},
      {{"--size", "4096x2160"}, "--size"},
      {{"--size", "3840x2162"}, "--size"},
      {{"--aspect", "16x9"}, "--aspect"},
      {{"--aspect", "0:9"}, "--aspect"},
      {{"--aspect", "16:1"}, "--aspect"},
      {{"--camera", "crane"}, "--camera"},
      {{"--codec", "hevc", "--output", "x.avi"}, "--output"},
      {{"--fps", "0"}, "--fps"},
      {{"--fps", "29.97"}, "--fps"},
      {{"--codec", "theora"}, "--codec"},
      {{"--direction", "sideways"}, "--direction"},
      {{"--line", "11"}, "--line"},
      {{"--lead-in", "-1"}, "--lead-in"},
      {{"--path", "0:0,10"}, "--path"},
      {{"--path", "50:0,20:0.1"}, "--path"},
      {{"--path", "0:25"}, "--path"},
      {{"--fov", "nan"}, "--fov"},
      {{"--still", "12"}, "--still"},
      {{"--codec", "h264", "--output", "x.avi"}, "--output"},
      {{"--frames", "10"}, "--frames"},
      {{"--speed"}, "--speed"},
      {{"--lens", "0.3"}, "--lens"},
      {{"--lens", "barrel"}, "--lens"},
      {{"--sway", "1"}, "--sway"},
      {{"--sway", "11,0"}, "--sway"},
      {{"--sway", "1,1,2"}, "--sway"},
      {{"--sway", "1,1,0,0"}, "--sway"},
      {{"--noise", "-1"}, "--noise"},
      {{"--noise", "41"}, "--noise"},
      {{"--spray", "2.5"}, "--spray"},
      {{"--spray", "-3"}, "--spray"},
  };
  // rfind(prefix, 0) can only match at position 0, so comparing it with 0 is a starts-with test
  // for "option: ".
  for (const Case& c : cases) {
    const ParsedOptions p = parse(c.args);
    EXPECT_EQ(p.error.rfind(std::string(c.option) + ": ", 0), 0u)
        << c.args[0] << " gave \"" << p.error << "\"";
  }
  // A valid set: h264 is given without --output, so the default name must take the .mp4 extension.
  const ParsedOptions good = parse({"--speed", "55", "--line", "16", "--direction", "away",
                                    "--codec", "h264", "--path", "0:0,100:0.2"});
  EXPECT_TRUE(good.error.empty()) << good.error;
  EXPECT_EQ(good.options.output, "SamplePass.mp4");
  EXPECT_EQ(good.options.line.reach, 16.0);
}

// Each case parses cleanly but cannot be rendered. render_pass must fail with an error naming the
// option or options at fault, and the folder must stay empty, with no partial video, truth or
// setup file.
TEST(RenderOptions, ImpossiblePassesLeaveNoFile) {
  struct Case {
    std::vector<std::string> args;
    const char* option;
  };
  TempFolder folder;
  const std::string out = (folder / "pass.avi").string();
  const std::vector<Case> cases{
      {{"--path", "0:3"}, "--path"},                       // 3 m to the side: out of the picture
      {{"--aim", "30,-118,0"}, "--camera, --aim, --fov"},  // gate buoys off the picture
      {{"--still", "100000:a.png"}, "--still"},
      {{"--speed", "0.001"}, "--speed"},  // a pass of millions of frames
      {{"--still", "10:" + (folder / "missing" / "a.png").string()}, "--still"},  // fails late
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Appends the four options with their values to each case so that every output lands in the
    // temp folder. The comma operator does both push_backs in one statement, and the chained
    // conditional picks the value, for example "--fps" gets "4" and "--setup-file" gets s.ipt.
    for (const char* extra : {"--output", "--size", "--fps", "--setup-file"})
      args.push_back(extra),
          args.push_back(std::string(extra) == "--output" ? out
                         : std::string(extra) == "--size" ? "160x120"
                         : std::string(extra) == "--fps"  ? "4"
                                                          : (folder / "s.ipt").string());
    const ParsedOptions p = parse(args);
    ASSERT_TRUE(p.error.empty()) << p.error;
    const RenderResult r = render_pass(p.options);
    EXPECT_FALSE(r.ok) << c.args[0];
    EXPECT_EQ(r.error.rfind(std::string(c.option) + ": ", 0), 0u) << r.error;
    // The message is streamed only when the expectation fails, and then the list is non-empty, so
    // at(0) has an element to return.
    EXPECT_TRUE(files_in(folder.path()).empty())
        << c.args[0] << ": " << files_in(folder.path()).at(0);
  }
}

// The pylon's dark pixels on a frame: how many, the sum of their columns' centres and
// their highest row.
struct Pylon {
  int count = 0;
  double column_sum = 0;
  // Starts far below any row index so the first dark pixel replaces it; "highest" is the smallest
  // row number, the top of the pylon, and stays at this value when nothing is dark.
  int highest = 1 << 30;
};
// Counts every pixel of the whole frame whose rescaled luma is under 50. Using the column centre x
// + 0.5 lets the mean be compared with sub-pixel truth: dark pixels in columns 10 and 11 average
// (10.5 + 11.5) / 2 = 11.0.
Pylon pylon_in(const Decoded& decoded, int f) {
  Pylon p;
  const auto& luma = decoded.frames.at(static_cast<std::size_t>(f));
  for (int y = 0; y < decoded.height; ++y) {
    for (int x = 0; x < decoded.width; ++x) {
      if (luma[static_cast<std::size_t>(y) * decoded.width + x] < 50) {
        p.column_sum += x + 0.5;
        ++p.count;
        p.highest = std::min(p.highest, y);
      }
    }
  }
  return p;
}

TEST(RenderPass, VideoAndTruthAgreeOnThePylon) {
  // For each codec the decoded size and frame count are checked, and at the pass's start, middle
  // and end frames the pylon's mean column and top row must lie within 1 pixel of the truth.
  for (Codec codec : {Codec::mjpeg, Codec::mpeg4, Codec::h264, Codec::hevc}) {
    TempFolder folder;
    const auto video = folder / (std::string("pass") + container_extension(codec));
    const PassOptions o = small_pass(video, codec);
    const RenderResult r = render_pass(o);
    ASSERT_TRUE(r.ok) << r.error;
    const Csv truth = read_csv(frames_file(video));
    const Decoded decoded = decode(video);
    ASSERT_EQ(decoded.width, 320);
    ASSERT_EQ(decoded.height, 240);
    // The truth file has one header row above one row per frame, hence the + 1.
    ASSERT_EQ(decoded.frames.size() + 1, truth.size()) << "one row per frame after the header";
    const std::size_t vx = column(truth, "video_x");
    const std::size_t top_y = column(truth, "pylon_top_y");
    const std::size_t top_x = column(truth, "pylon_top_x");
    const Pass pass(o);
    for (int f :
         {pass.start_frame(), (pass.start_frame() + pass.end_frame()) / 2, pass.end_frame()}) {
      const auto& row = truth.at(static_cast<std::size_t>(f) + 1);
      // Data row f + 1 must describe frame f, which also checks that the first column is the frame
      // number.
      ASSERT_EQ(std::stoi(row[0]), f);
      const double x = std::stod(row[vx]);
      const double y_top = std::stod(row[top_y]);
      const Pylon pylon = pylon_in(decoded, f);
      const double sum = pylon.column_sum;
      const int count = pylon.count;
      const int highest = pylon.highest;
      // At least five dark pixels, so the mean column is not decided by one or two noisy pixels.
      ASSERT_GT(count, 4) << "frame " << f;
      EXPECT_NEAR(sum / count, x, 1.0) << "frame " << f << " codec " << static_cast<int>(codec);
      EXPECT_NEAR(std::stod(row[top_x]), x, 0.5);
      // highest + 0.5 is the centre of the topmost dark row, the same convention as the column
      // centres.
      EXPECT_NEAR(highest + 0.5, y_top, 1.0)
          << "frame " << f << " codec " << static_cast<int>(codec);
    }
  }
}

// Renders the same pass twice, once still and once with camera motion. The moving video must still
// agree with its own truth, its camera_dx column must equal make_motion's shift, and its pylon
// must move more than 2 pixels away from the still pass, so the 1-pixel checks cannot pass while
// the motion is ignored.
TEST(RenderPass, ThroughALensFromASwayingTowerTheTruthStandsWhereThePictureShowsThePylon) {
  TempFolder folder;
  PassOptions still = small_pass(folder / "still.avi");
  PassOptions moving = small_pass(folder / "moving.avi");
  moving.motion = {-0.08, 3.0, -2.0, 0.2};
  ASSERT_TRUE(render_pass(still).ok);
  const RenderResult r = render_pass(moving);
  ASSERT_TRUE(r.ok) << r.error;
  const Csv still_truth = read_csv(frames_file(still.output));
  const Csv truth = read_csv(frames_file(moving.output));
  const Decoded decoded = decode(moving.output);
  const std::size_t vx = column(truth, "video_x"), top_y = column(truth, "pylon_top_y");
  const std::size_t dx = column(truth, "camera_dx");
  const Pass pass(moving);
  const CameraMotion motion = make_motion(pass, make_camera(moving));
  // An exact comparison: the first data row must carry no shift at all.
  EXPECT_EQ(std::stod(truth.at(1)[dx]), 0.0) << "the first frame is the camera's rest";
  double largest_move = 0;
  for (int f :
       {pass.start_frame(), (pass.start_frame() + pass.end_frame()) / 2, pass.end_frame()}) {
    const auto& row = truth.at(static_cast<std::size_t>(f) + 1);
    const Pylon pylon = pylon_in(decoded, f);
    ASSERT_GT(pylon.count, 4) << "frame " << f;
    EXPECT_NEAR(pylon.column_sum / pylon.count, std::stod(row[vx]), 1.0) << "frame " << f;
    EXPECT_NEAR(pylon.highest + 0.5, std::stod(row[top_y]), 1.0) << "frame " << f;
    EXPECT_NEAR(std::stod(row[dx]), motion.shift_at(f).dx, 1e-6);
    largest_move = std::max(
        largest_move, std::abs(std::stod(row[vx]) -
                               std::stod(still_truth.at(static_cast<std::size_t>(f) + 1)[vx])));
  }
  // The lens and the sway moved the pylon by more than the tolerance above.
  EXPECT_GT(largest_move, 2.0);
}

// At 2 fps with a long lead-out the last frames put the boat behind the camera. Its truth row must
// then leave the picture and twips positions empty, yet a frame must still be written for every
// truth row.
TEST(RenderPass, BoatDrivingPastTheCameraLeavesThePictureCleanly) {
  TempFolder folder;
  PassOptions o = small_pass(folder / "p.avi");
  o.fps = 2;
  o.lead_out = 40;  // 320 m past the near gate: 120 m behind the camera
  o.skier = true;
  const RenderResult r = render_pass(o);
  ASSERT_TRUE(r.ok) << r.error;
  const Csv truth = read_csv(frames_file(o.output));
  const auto& last = truth.back();
  EXPECT_LT(std::stod(last[column(truth, "course_y")]), -459.0);
  EXPECT_TRUE(last.at(column(truth, "video_x")).empty()) << "no picture position behind the camera";
  EXPECT_TRUE(last.at(column(truth, "twips_x")).empty());
  EXPECT_EQ(decode(o.output).frames.size() + 1, truth.size());
}

// Two renders into separate folders must give identical video and frames-file bytes; the size
// check keeps two empty or near-empty files from passing as equal.
TEST(RenderPass, SameOptionsGiveTheSameBytes) {
  for (Codec codec : {Codec::mjpeg, Codec::h264, Codec::hevc}) {
    TempFolder a, b;
    const std::string name = std::string("p") + container_extension(codec);
    ASSERT_TRUE(render_pass(small_pass(a / name, codec)).ok);
    ASSERT_TRUE(render_pass(small_pass(b / name, codec)).ok);
    const std::string bytes = file_bytes(a / name);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(bytes == file_bytes(b / name)) << name;
    EXPECT_EQ(file_bytes(frames_file(a / name)), file_bytes(frames_file(b / name)));
  }
}

// The buoy file must have the fixed header plus one row per buoy, 7 rows in all.
TEST(RenderPass, BuoyTruthFileCarriesTheVerdict) {
  TempFolder folder;
  PassOptions o = small_pass(folder / "p.avi");
  o.fps = 30;  // the default pass's timing
  o.width = 160;
  o.height = 120;
  ASSERT_TRUE(render_pass(o).ok);
  const Csv buoys = read_csv(buoys_file(o.output));
  ASSERT_EQ(buoys.size(), 7u);
  const std::vector<std::string> header{"buoy",
                                        "buoy_x",
                                        "buoy_y",
                                        "window_start_m",
                                        "window_end_m",
                                        "start_frame",
                                        "end_frame",
                                        "first_frame",
                                        "last_frame",
                                        "window_mean_offset_m",
                                        "frames_mean_offset_m",
                                        "deviation_m",
                                        "cumulative_m",
                                        "buoy_warning",
                                        "cumulative_warning"};
  EXPECT_EQ(buoys[0], header);
  const char* deviation[6] = {"0.030", "0.020", "0.250", "-0.150", "0.260", "-0.050"};
  const char* warning[6] = {"0", "0", "1", "0", "1", "0"};
  // Indexes 11, 13 and 14 are deviation_m, buoy_warning and cumulative_warning in the header
  // above. The deviations are compared as text, so the three-decimal formatting is part of the
  // check.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(buoys[i + 1][11], deviation[i]) << "buoy " << i + 1;
    EXPECT_EQ(buoys[i + 1][13], warning[i]) << "buoy " << i + 1;
    EXPECT_EQ(buoys[i + 1][14], "0") << "buoy " << i + 1;
  }
}

// render_pass writes the setup file; it is read back and checked against the course geometry and
// the camera's projection.
TEST(StandardSetupFile, MapsEveryBuoyOfTheCourse) {
  TempFolder folder;
  PassOptions o = small_pass(folder / "p.avi");
  o.setup_file = folder / "SlalomOK.ipt";
  ASSERT_TRUE(render_pass(o).ok);
  const SetupFileRead read = read_setup_file(*o.setup_file);
  ASSERT_TRUE(read.setup) << read.error;
  const SetupFile& setup = *read.setup;
  EXPECT_EQ(setup.last_values, (std::array<double, 3>{10, 2, 1}));

  // The same file for the default 720 x 480 video: twips do not depend on the video size.
  const Camera camera = make_camera(PassOptions{});
  // The file written for a 320x240 pass must equal the one built for default options, so the video
  // size does not change it.
  EXPECT_EQ(file_bytes(*o.setup_file),
            format_setup_file(standard_setup(PassOptions{}, o.setup_file->string())));

  const std::array<Point2, 5> gates = gate_buoys();
  for (int k = 1; k <= 4; ++k) {
    // Points 1 to 4 line up with gate_buoys()[1..4]; index 0 of both is not checked here.
    const CalibrationPoint& p = setup.points[static_cast<std::size_t>(k)];
    EXPECT_EQ(p.survey_x, gates[k].x);
    EXPECT_EQ(p.survey_y, gates[k].y);
    // screen_to_course returns an optional that may be empty, hence the assert before
    // dereferencing; the round trip must land within 1 mm of the surveyed buoy.
    const auto course = screen_to_course(setup.coefficients, p.screen_x, p.screen_y);
    ASSERT_TRUE(course);
    EXPECT_NEAR(course->x, gates[k].x, 0.001) << "point " << k;
    EXPECT_NEAR(course->y, gates[k].y, 0.001) << "point " << k;
    // The twips are those of the buoy's water-line centre in the capture.
    const auto seen = camera.project({gates[k].x, gates[k].y, 0});
    const Twips t = camera.to_twips(seen->x, seen->y);
    EXPECT_NEAR(p.screen_x, t.x, 1e-4);
    EXPECT_NEAR(p.screen_y, t.y, 1e-4);
  }
  // A pinhole camera maps the water plane projectively, so the boat-guide buoys land
  // where the calibration puts them.
  for (const Point2& g : guide_buoys()) {
    const auto seen = camera.project({g.x, g.y, 0});
    const Twips t = camera.to_twips(seen->x, seen->y);
    const auto mapped = course_to_screen(setup.coefficients, g.x, g.y);
    ASSERT_TRUE(mapped);
    EXPECT_NEAR(mapped->x, t.x, 0.01);
    EXPECT_NEAR(mapped->y, t.y, 0.01);
  }
  // The far gate spans more than a sixth of a 1280-pixel screen, so loading the file gives
  // no view-ratio warning there.
  const double back = std::abs(setup.points[1].screen_x - setup.points[3].screen_x);
  // Converts the twips span to a percentage of a 1280-pixel width at 15 twips per pixel: a span of
  // 4000 twips is about 266.7 pixels, 20.8 percent, which clears 100/6 = 16.7 percent.
  EXPECT_GT(back * 100 / (1280 * 15), 100.0 / 6);
}

}  // namespace
}  // namespace pathvane::render

namespace pathvane::render {
namespace {

// HD and 4K passes: the sizes and rates filmed today, H.264 and HEVC, and a camera on an
// end-course tower.
TEST(RenderHd, SizesRatesAndCodecsAreAccepted) {
  // Every combination of four sizes, four rates and four codecs must parse, the default output's
  // extension must follow the codec, and codec_name must give back the string that was passed.
  for (const char* size : {"1280x720", "1920x1080", "3840x2160", "720x480"}) {
    for (const char* fps : {"25", "30", "50", "60"}) {
      for (const char* codec : {"mjpeg", "mpeg4", "h264", "hevc"}) {
        const ParsedOptions p = parse_options({"--size", size, "--fps", fps, "--codec", codec});
        ASSERT_TRUE(p.error.empty()) << size << " " << fps << " " << codec << ": " << p.error;
        EXPECT_EQ(p.options.output.extension(), container_extension(p.options.codec));
        EXPECT_EQ(codec_name(p.options.codec), std::string(codec));
      }
    }
  }
  const ParsedOptions hevc = parse_options({"--codec", "hevc"});
  EXPECT_EQ(hevc.options.output, "SamplePass.mp4");
}

// A 16:9 picture has square pixels unless told otherwise; everything else is seen at 4:3.
TEST(RenderHd, TheDisplayAspectFollowsThePictureShape) {
  struct Case {
    std::vector<std::string> args;
    std::pair<int, int> aspect;
  } cases[] = {
      {{"--size", "1920x1080"}, {16, 9}},
      {{"--size", "3840x2160"}, {16, 9}},
      {{"--size", "1280x720"}, {16, 9}},
      {{"--size", "720x480"}, {4, 3}},
      {{"--size", "640x480"}, {4, 3}},
      {{"--size", "1920x1080", "--aspect", "4:3"}, {4, 3}},
      {{"--size", "720x480", "--aspect", "16:9"}, {16, 9}},
  };
  // An explicit --aspect overrides the size-based default either way, as the last two cases show.
  for (const Case& c : cases) {
    const ParsedOptions p = parse_options(c.args);
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(display_aspect(p.options), c.aspect) << c.args[1];
  }
  // Square pixels: equal focal lengths across and down.
  const Camera hd = make_camera(parse_options({"--size", "1920x1080"}).options);
  EXPECT_NEAR(hd.focal_x(), hd.focal_y(), 1e-9);
  const Camera sd = make_camera(PassOptions{});
  // 720x480 is 1.5 wide per unit of height but is shown at 4:3, so each pixel is (4/3)/1.5 = 8/9
  // as wide as it is tall, and that ratio shows up in the focal lengths.
  EXPECT_NEAR(sd.focal_y() / sd.focal_x(), 8.0 / 9.0, 1e-12);
}

TEST(RenderHd, TheTowerCameraStandsBehindTheNearGateAndSeesBothGates) {
  const ParsedOptions tower = parse_options({"--camera", "tower"});
  ASSERT_TRUE(tower.error.empty()) << tower.error;
  const Vec3 at = tower.options.camera;
  EXPECT_GE(-kCourseLength - at.y, 20.0);  // tens of metres behind the near gate
  EXPECT_LE(-kCourseLength - at.y, 90.0);
  EXPECT_GE(at.z, 3.0);  // several metres up
  EXPECT_LE(at.z, 12.0);
  EXPECT_EQ(tower.options.fov_degrees, kTowerFov);
  // --aim and --fov win over the preset, before or after it.
  const ParsedOptions narrower =
      parse_options({"--fov", "12", "--camera", "tower", "--aim", "1.25,-200,0"});
  ASSERT_TRUE(narrower.error.empty()) << narrower.error;
  EXPECT_EQ(narrower.options.fov_degrees, 12.0);
  EXPECT_EQ(narrower.options.aim.y, -200.0);
  EXPECT_EQ(narrower.options.camera.y, kTowerCamera.y);

  // Every size the tower films: both gates and the boat in the course stay in the picture.
  for (const char* size : {"1280x720", "1920x1080", "3840x2160", "720x480"}) {
    for (const char* direction : {"toward", "away"}) {
      const ParsedOptions p =
          parse_options({"--camera", "tower", "--size", size, "--direction", direction});
      ASSERT_TRUE(p.error.empty()) << p.error;
      const Pass pass(p.options);
      // check_pass returns an empty string when nothing the pass needs leaves the picture.
      EXPECT_EQ(check_pass(pass, make_camera(p.options)), "") << size << " " << direction;
    }
  }
}

// The setup file of a 16:9 tower pass puts each gate buoy where it lies in the 800 x 600
// capture of that video: the video squeezed edge to edge.
TEST(RenderHd, TheSetupFileMatchesTheCaptureOfAWidePicture) {
  TempFolder folder;
  PassOptions o = small_pass(folder / "tower.mp4", Codec::h264);
  // 384/216 = 16/9, so with square pixels the picture is shown at 16:9 and the file's description
  // must say so.
  o.width = 384;  // 16:9, square pixels
  o.height = 216;
  o.camera = kTowerCamera;
  o.aim = kTowerAim;
  o.fov_degrees = kTowerFov;
  o.setup_file = folder / "Tower.ipt";
  const RenderResult r = render_pass(o);
  ASSERT_TRUE(r.ok) << r.error;
  const SetupFileRead read = read_setup_file(*o.setup_file);
  ASSERT_TRUE(read.setup) << read.error;
  EXPECT_NE(read.setup->description.find("tower camera (seen at 16:9)"), std::string::npos)
      << read.setup->description;
  const Camera video = make_camera(o);
  const std::array<Point2, 5> gates = gate_buoys();
  for (int k = 1; k <= 4; ++k) {
    const auto seen = video.project({gates[k].x, gates[k].y, 0});
    ASSERT_TRUE(seen);
    const Twips t = video.to_twips(seen->x, seen->y);
    EXPECT_NEAR(read.setup->points[static_cast<std::size_t>(k)].screen_x, t.x, 2e-4) << k;
    EXPECT_NEAR(read.setup->points[static_cast<std::size_t>(k)].screen_y, t.y, 2e-4) << k;
  }
  // The same 16:9 picture at any size gives the same file.
  PassOptions bigger = o;
  bigger.width = 1920;
  bigger.height = 1080;
  EXPECT_EQ(file_bytes(*o.setup_file),
            format_setup_file(standard_setup(bigger, o.setup_file->string())));
  // Unlike the 4:3 picture of the same camera.
  PassOptions narrow = o;
  narrow.width = 320;
  narrow.height = 240;
  EXPECT_NE(file_bytes(*o.setup_file),
            format_setup_file(standard_setup(narrow, o.setup_file->string())));

  // The program's decoder opens the video and numbers its frames as the truth does.
  std::string error;
  // The program's decoder must count as many frames as the Pass, report square samples, and
  // display at the coded width.
  const auto decoder = VideoDecoder::open(o.output.string(), error);
  ASSERT_TRUE(decoder) << error;
  const Pass pass(o);
  EXPECT_EQ(decoder->frame_count(), pass.frame_count());
  EXPECT_EQ(decoder->sample_aspect_num(), 1);
  EXPECT_EQ(decoder->sample_aspect_den(), 1);
  EXPECT_EQ(decoder->display_width(), 384);
}

// A few frames at the real sizes: the program's decoder opens them, at their size and
// shape, with every frame numbered.
TEST(RenderHd, FullSizeFramesOpenInTheProgramsDecoder) {
  struct Case {
    Codec codec;
    int width, height, fps;
  } cases[] = {{Codec::h264, 1920, 1080, 60},
               {Codec::hevc, 3840, 2160, 25},
               {Codec::hevc, 1280, 720, 50},
               {Codec::mjpeg, 1920, 1080, 30}};
  for (const Case& c : cases) {
    TempFolder folder;
    PassOptions o;
    o.codec = c.codec;
    o.width = c.width;
    o.height = c.height;
    o.fps = c.fps;
    o.camera = kTowerCamera;
    o.aim = kTowerAim;
    o.fov_degrees = kTowerFov;
    const Pass pass(o);
    const Camera camera = make_camera(o);
    const Scene scene(pass, camera);
    const int mid = (pass.start_frame() + pass.end_frame()) / 2;
    const auto file = folder / (std::string("hd") + container_extension(c.codec));
    {
      VideoWriter writer(file, c.codec, c.width, c.height, c.fps, 16, 9);
      ASSERT_TRUE(writer.ok()) << writer.error();
      std::vector<std::uint8_t> rgb;
      for (int f : {mid, mid + 1, mid + 2}) {
        scene.render(f, rgb);
        ASSERT_TRUE(writer.add(rgb)) << writer.error();
      }
      ASSERT_TRUE(writer.finish()) << writer.error();
    }
    std::string error;
    const auto decoder = VideoDecoder::open(file.string(), error);
    ASSERT_TRUE(decoder) << codec_name(c.codec) << " " << c.width << ": " << error;
    EXPECT_EQ(decoder->frame_count(), 3);
    EXPECT_EQ(decoder->width(), c.width);
    EXPECT_EQ(decoder->height(), c.height);
    EXPECT_EQ(decoder->display_width(), c.width);
    EXPECT_DOUBLE_EQ(decoder->frame_rate(), c.fps);
    EXPECT_EQ(decoder->warning(), "");
    // The pylon is where the truth puts it, in the last frame.
    RgbPicture picture;
    // Picture 2 is the third frame written, frame mid + 2, which is the frame the boat state is
    // taken from.
    ASSERT_TRUE(decoder->picture(2, picture, error)) << error;
    const BoatState boat = pass.boat(mid + 2);
    const auto foot = camera.project(boat.centre);
    const auto top = camera.project(boat.centre + Vec3{0, 0, kPylonHeight});
    ASSERT_TRUE(foot && top);
    double sum = 0;
    int count = 0;
    // Samples a band from 30 to 40 percent of the way from the pylon's top to its foot, within 40
    // pixels of the foot's column. With the top at row 100 and the foot at row 300, rows 160 to
    // 180 are searched.
    const int y0 = static_cast<int>(top->y + 0.3 * (foot->y - top->y));
    const int y1 = static_cast<int>(top->y + 0.4 * (foot->y - top->y));
    for (int y = y0; y <= y1; ++y) {
      for (int x = static_cast<int>(foot->x) - 40; x < static_cast<int>(foot->x) + 40; ++x) {
        const std::uint8_t* p = picture.row(y) + static_cast<std::size_t>(x) * 3;
        // The comma operator adds the pixel's column centre and counts it only when all three
        // channels are dark.
        if (p[0] < 50 && p[1] < 50 && p[2] < 50) sum += x + 0.5, ++count;
      }
    }
    ASSERT_GT(count, 3) << codec_name(c.codec) << " " << c.width;
    EXPECT_NEAR(sum / count, foot->x, 1.0) << codec_name(c.codec) << " " << c.width;
  }
}

}  // namespace
}  // namespace pathvane::render

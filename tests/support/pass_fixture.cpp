/*
 * Builds a fixed run state and pass record for tests: a solved course calibration, twelve planned
 * samples two per buoy, of which the first `recorded` are measured, a video description, and small
 * JPEG pictures for the setup frame and each recorded buoy. sample_pass_state fills the state,
 * running each measured sample through the course coefficients and MeasurementResults.
 * sample_pass_record copies its samples, pictures and video into a MeasurementSoFar and hands both
 * to make_pass_record with fixed times.
 */
#include "support/pass_fixture.h"

#include <cmath>

#include "core/projective.h"
#include "core/sequence_logic.h"

namespace pathvane::testing {
namespace {

constexpr LocalTime kSaved{2026, 3, 7, 9, 5, 0};
// The measurement time lies half a minute before the save time.
constexpr LocalTime kMeasured{2026, 3, 7, 9, 4, 30};

// A JPEG file of 16 x 12 pixels in shades of blue.
const char kTinyJpeg[] =
    "\xFF\xD8\xFF\xE0\x00\x10\x4A\x46\x49\x46\x00\x01\x01\x01\x00\x60\x00\x60\x00\x00\xFF\xDB\x00\x43"
    "\x00\x10\x0B\x0C\x0E\x0C\x0A\x10\x0E\x0D\x0E\x12\x11\x10\x13\x18\x28\x1A\x18\x16\x16\x18\x31\x23"
    "\x25\x1D\x28\x3A\x33\x3D\x3C\x39\x33\x38\x37\x40\x48\x5C\x4E\x40\x44\x57\x45\x37\x38\x50\x6D\x51"
    "\x57\x5F\x62\x67\x68\x67\x3E\x4D\x71\x79\x70\x64\x78\x5C\x65\x67\x63\xFF\xDB\x00\x43\x01\x11\x12"
    "\x12\x18\x15\x18\x2F\x1A\x1A\x2F\x63\x42\x38\x42\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\xFF\xC0\x00\x11\x08\x00\x0C\x00\x10\x03"
    "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xC4\x00\x1F\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4\x00\xB5\x10\x00"
    "\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7D\x01\x02\x03\x00\x04\x11\x05\x12\x21"
    "\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xA1\x08\x23\x42\xB1\xC1\x15\x52\xD1\xF0\x24"
    "\x33\x62\x72\x82\x09\x0A\x16\x17\x18\x19\x1A\x25\x26\x27\x28\x29\x2A\x34\x35\x36\x37\x38\x39\x3A"
    "\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65\x66\x67\x68\x69\x6A"
    "\x73\x74\x75\x76\x77\x78\x79\x7A\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93\x94\x95\x96\x97\x98\x99"
    "\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xC2\xC3\xC4\xC5\xC6"
    "\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xF1"
    "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xC4\x00\x1F\x01\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01"
    "\x01\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\xFF\xC4\x00\xB5\x11\x00"
    "\x02\x01\x02\x04\x04\x03\x04\x07\x05\x04\x04\x00\x01\x02\x77\x00\x01\x02\x03\x11\x04\x05\x21\x31"
    "\x06\x12\x41\x51\x07\x61\x71\x13\x22\x32\x81\x08\x14\x42\x91\xA1\xB1\xC1\x09\x23\x33\x52\xF0\x15"
    "\x62\x72\xD1\x0A\x16\x24\x34\xE1\x25\xF1\x17\x18\x19\x1A\x26\x27\x28\x29\x2A\x35\x36\x37\x38\x39"
    "\x3A\x43\x44\x45\x46\x47\x48\x49\x4A\x53\x54\x55\x56\x57\x58\x59\x5A\x63\x64\x65\x66\x67\x68\x69"
    "\x6A\x73\x74\x75\x76\x77\x78\x79\x7A\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x92\x93\x94\x95\x96\x97"
    "\x98\x99\x9A\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xC2\xC3\xC4"
    "\xC5\xC6\xC7\xC8\xC9\xCA\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA"
    "\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00\xA5"
    "\x1C\x75\x66\x38\xE9\x63\x51\x56\x63\x51\x5D\x53\x99\x86\x1E\x6C\xFF\xD9";

}  // namespace

std::string stand_in_jpeg(int seed) {
  // The picture with a comment naming the seed after its start marker, so that pictures of
  // different seeds differ.
  const std::string picture(kTinyJpeg, sizeof kTinyJpeg - 1);
  const std::string comment = "seed " + std::to_string(seed);
  // The JPEG comment segment length counts its own two bytes: seed 7 gives "seed 7", 6 + 2 = 8,
  // written big-endian as 00 08.
  const std::size_t length = comment.size() + 2;
  std::string bytes = picture.substr(0, 2);
  // FF FE is the JPEG comment marker, placed right after the two start bytes.
  bytes += "\xFF\xFE";
  bytes.push_back(static_cast<char>(length >> 8));
  bytes.push_back(static_cast<char>(length & 0xFF));
  bytes += comment;
  bytes += picture.substr(2);
  return bytes;
}

RunState sample_pass_state(int recorded) {
  RunState s;
  s.details.skier_name = "Ada Lindqvist";
  s.details.tournament = "Autumn Open";
  s.details.boat = "Tow 1";
  s.details.video_file = "/videos/pass 7.avi";
  s.details.line_length_text = "11.25";
  s.details.effective_line_length = 12.5;
  s.frames.setup = 1;
  s.frames.start = 45;
  s.frames.end = 527;
  s.frames.selected = 527;
  // 527 - 45 + 1 = 483 frames from start to end inclusive.
  s.pass_frame_count = 483;
  // The standard survey frame seen from behind the near gate.
  Calibration& c = s.calibration;
  c.points[1] = {6000, 2000, 2.5, 0};
  c.points[2] = {9000, 6000, 2.5, -259};
  c.points[3] = {4000, 2000, 0, 0};
  c.points[4] = {1000, 6000, 0, -259};
  // Grid 1 below gets a copy of the same points and coefficients.
  const SolveResult solved = solve_calibration(c.points);
  c.coefficients = solved.coefficients;
  c.complete = true;
  c.grid1_set = true;
  c.grids[1].file_name = "/setups/SlalomOK.ipt";
  c.grids[1].description = "Standard course";
  c.grids[1].points = c.points;
  c.grids[1].coefficients = c.coefficients;
  // Two frames a buoy, at 30, 70, 110, 150, 190 and 230 m.
  MeasurementResults results;
  for (int k = 1; k <= 12; ++k) {
    // k = 1 and 2 give buoy 1, and k = 11 and 12 give buoy 6; even k lies one metre further on, so
    // k = 3 is at 70 m and k = 4 at 71 m.
    const int buoy = (k + 1) / 2;
    const double distance = 30.0 + 40.0 * (buoy - 1) + (k % 2 == 0 ? 1.0 : 0.0);
    // Frames 110, 120, ... 220.
    const long long frame = 100 + 10 * k;
    s.sample_frame.set(k, static_cast<double>(frame));
    s.sample_distance.set(k, distance);
    s.sample_count = k;
    // All twelve planned frames and distances are set and sample_count ends at 12, whatever
    // recorded is; only the first `recorded` samples are measured.
    if (k > recorded) continue;
    Sample sample;
    sample.number = k;
    sample.frame = frame;
    sample.distance = distance;
    // Odd buoys sit at +0.11 and even ones at -0.07, plus 0.01 for odd k: k = 1 gives 0.12 and k =
    // 4 gives -0.07.
    const double offset = (buoy % 2 == 0 ? -0.07 : 0.11) + 0.01 * (k % 2);
    sample.course_x = 1.25 + offset;
    sample.course_y = -distance;
    const auto at = course_to_screen(c.coefficients, sample.course_x, sample.course_y);
    // Screen coordinates stay 0 when course_to_screen gives no point.
    sample.line_x = at ? at->x : 0;
    sample.guide_y = at ? at->y : 0;
    sample.deviation_exact = offset;
    sample.deviation = stored_deviation(sample.course_x);
    // The returned buoy number indexes the picture array below.
    sample.buoy = results.store_record_sample(k, sample.deviation, distance, true);
    s.samples.push_back(sample);
  }
  s.buoys = results.buoys;
  s.sample_deviation = results.sample_deviation;
  s.current_buoy = results.current_buoy;
  s.video = {"/videos/pass 7.avi", 18418672, 573, 30,
             "f4f076b92715e64efaf2a3d52600ab9c876e34132fa1dda234b4939487fcc385"};
  s.pictures.setup = {stand_in_jpeg(0), 1, 0};
  for (const Sample& sample : s.samples) {
    // Pictures are indexed by buoy - 1, so the later sample of a buoy replaces the earlier one's
    // picture.
    s.pictures.buoys[static_cast<std::size_t>(sample.buoy - 1)] =
        {stand_in_jpeg(sample.number), sample.frame, sample.number};
  }
  return s;
}

PassRecord sample_pass_record(bool complete, int recorded) {
  RunState s = sample_pass_state(recorded);
  MeasurementSoFar so_far;
  so_far.samples = s.samples;
  so_far.buoy_pictures = s.pictures.buoys;
  so_far.video = s.video;
  // An incomplete record gets no measurement time.
  return make_pass_record(s, so_far,
                          complete ? std::optional<LocalTime>(kMeasured) : std::nullopt, kSaved,
                          "0.1");
}

}  // namespace pathvane::testing

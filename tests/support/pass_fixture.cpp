#include "support/pass_fixture.h"

#include <cmath>

#include "core/projective.h"
#include "core/sequence_logic.h"

namespace pathvane::testing {
namespace {

constexpr LocalTime kSaved{2026, 3, 7, 9, 5, 0};
constexpr LocalTime kMeasured{2026, 3, 7, 9, 4, 30};

}  // namespace

std::string stand_in_jpeg(int seed) {
  std::string bytes = "\xFF\xD8\xFF\xE0";
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>((seed * 31 + i * 7) & 0xFF));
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
  s.pass_frame_count = 483;
  // The standard survey frame seen from behind the near gate.
  Calibration& c = s.calibration;
  c.points[1] = {6000, 2000, 2.5, 0};
  c.points[2] = {9000, 6000, 2.5, -259};
  c.points[3] = {4000, 2000, 0, 0};
  c.points[4] = {1000, 6000, 0, -259};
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
    const int buoy = (k + 1) / 2;
    const double distance = 30.0 + 40.0 * (buoy - 1) + (k % 2 == 0 ? 1.0 : 0.0);
    const long long frame = 100 + 10 * k;
    s.sample_frame.set(k, static_cast<double>(frame));
    s.sample_distance.set(k, distance);
    s.sample_count = k;
    if (k > recorded) continue;
    Sample sample;
    sample.number = k;
    sample.frame = frame;
    sample.distance = distance;
    const double offset = (buoy % 2 == 0 ? -0.07 : 0.11) + 0.01 * (k % 2);
    sample.course_x = 1.25 + offset;
    sample.course_y = -distance;
    const auto at = course_to_screen(c.coefficients, sample.course_x, sample.course_y);
    sample.line_x = at ? at->x : 0;
    sample.guide_y = at ? at->y : 0;
    sample.deviation_exact = offset;
    sample.deviation = stored_deviation(sample.course_x);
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
  return make_pass_record(s, so_far,
                          complete ? std::optional<LocalTime>(kMeasured) : std::nullopt, kSaved,
                          "0.1");
}

}  // namespace pathvane::testing

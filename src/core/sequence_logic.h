#pragma once
// The arithmetic of the measuring cycle: where the start and guide lines go, which buoy a
// recorded sample belongs to, the frames of a full-path run and its summary, the text of
// the shown numbers and the two listings. Plain C++, no screen code.
#include <optional>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/projective.h"

namespace pathvane {

inline constexpr double kGuideHalfLength = 200;  // half-length of the guide line, twips

// The deviation as the measurement screen shows it: course x - 1.25 rounded to whole
// centimetres, halves up (Int((x - 1.25) * 100 + 0.5) / 100), in general form.
std::string deviation_text(double course_x);
// The deviation stored for a sample: the same whole centimetres, as a number.
double stored_deviation(double course_x);

// A distance as shown on the measurement screen: rounded to one decimal, halves up.
std::string distance_text(double distance);

// The position band (1..6) that holds an along-course position P, 0 for none.
// Bands: 5-47, 48-88, 89-129, 130-170, 171-211, 212-252 metres, ends included.
int position_band(double p);

// The skier buoy of a band: the band itself when the boat comes toward the camera, the
// band counted from the other end when it goes away.
int buoy_of_band(int band, bool towards_camera);

// Course y of the start line: the gate where the boat enters the course.
double start_line_course_y(bool towards_camera, double sign);
// Course y of the guide line for a boat that has travelled distance metres.
double guide_line_course_y(bool towards_camera, double sign, double distance);

// The results one measurement builds up. A run works on its own copy and hands it to the
// run state only when the operator has recorded every frame.
struct MeasurementResults {
  Indexed<kMaxSamples> sample_deviation;
  int current_buoy = 0;
  BuoySamples buoys;
  int unattributed = 0;  // samples before any buoy: outside every band, no buoy yet
  int overflow = 0;      // samples refused because their buoy was full

  // Record path: keeps the deviation of sample k and files it under the buoy whose band
  // holds P; a P in no band joins the buoy of the previous sample. Returns the buoy the
  // sample was filed under, 0 when none took it.
  int store_record_sample(int k, double deviation, double p, bool towards_camera);
};

// The frames a full-path run measures: s, s + n, ... while not above e. Call it only for a
// run that full_path_refusal() lets start: it builds every frame number.
std::vector<int> full_path_frames(int start, int end, int interval);
// The nominal distance of frame f of a full-path run from s to e.
double full_path_distance(int frame, int start, int end);

struct PathSummary {
  double mean_absolute = 0;
  double largest = 0;  // largest absolute deviation
  int frame = 0;       // first frame where it occurs; 0 when every deviation is 0
};
PathSummary summarize_full_path(const std::vector<int>& frames,
                                const Indexed<kMaxSamples>& deviation_by_frame);

// Lines of "deviation.txt": one per stored sample of buoys 1..6.
std::vector<std::string> deviation_listing(const BuoySamples& buoys);
// The three lines appended to "boatpath.txt".
std::vector<std::string> boatpath_lines(const PathSummary& summary);

// Why a record-path run cannot start, or nothing when it can: an empty plan, a plan
// over 700 samples, or a buoy window over 50 frames.
std::optional<std::string> record_plan_refusal(const RunState& state);
// Why a full-path run from frame start to frame end (whole numbers, as rounded from the
// frame fields) every interval frames cannot start, or nothing when it can: it must
// measure at least one frame, and every frame it measures must lie in 1..700. Worked
// out from the three numbers alone, without building the list of frames, so any numbers
// at all (huge, negative, not finite) are answered at once. When it can start, start and
// end fit an int.
std::optional<std::string> full_path_refusal(double start, double end, int interval);

// The completion message of a record-path run.
std::string completion_message(const MeasurementResults& results);

}  // namespace pathvane

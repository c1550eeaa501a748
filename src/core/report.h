#pragma once
// The pass report: the deviation of the boat at each skier buoy, signed so that positive
// means towards the buoy, the running cumulative deviation, and the warnings against the
// record limits. Plain text, every line ending in CR LF.
//
// All comparisons are made on whole millimetres, the values the report prints: a
// deviation printed as 0.2 never warns and one printed as 0.201 always does, and a
// cumulative deviation is the exact sum of the printed buoy deviations.
#include <array>
#include <optional>
#include <string>

#include "core/pass_details.h"
#include "core/run_state.h"

namespace pathvane {

// Limits in millimetres: towards any one buoy, and cumulative up to buoy b (index b-1).
inline constexpr long long kBuoyLimitMm = 200;
inline constexpr std::array<long long, kBuoyCount> kCumulativeLimitMm{200, 280, 350, 400, 450, 490};

inline constexpr const char* kBuoyWarning = "WARNING! BUOY DEVIATION EXCEEDS MAXIMUM OF 20 cm";

// The evaluation of one buoy.
struct BuoyVerdict {
  bool has_sample = false;      // false: no usable sample stored for the buoy
  long long deviation_mm = 0;   // dev(b): the rounded mean, signed towards the buoy
  long long cumulative_mm = 0;  // cum(b): dev(1) + ... + dev(b) over the buoys with samples
  bool buoy_warning = false;
  bool cumulative_warning = false;
};

// +1 where a buoy's mean deviation (course x - 1.25) already points towards buoy b
// (1..6), -1 where the report negates it: odd buoys when the boat goes away from the
// camera, even buoys when it comes toward it.
int towards_buoy_sign(int buoy, bool towards_camera);

// Mean of the buoy's samples rounded to whole millimetres, halves upwards; the decimal
// value is taken as written, so 0.0305 rounds to 31 mm although its nearest double lies
// just below. Nothing when the buoy holds no sample or the mean is not a usable number.
std::optional<long long> rounded_mean_mm(const BuoySamples& samples, int buoy);

// dev(b) of each buoy 1..6 (index 0..5) for the given direction.
std::array<BuoyVerdict, kBuoyCount> evaluate_buoys(const BuoySamples& samples, bool towards_camera);

// The cumulative warning line of buoy b (1..6).
std::string cumulative_warning(int buoy);

// The whole report for the run's details, its samples and the date of measurement
// (mm-dd-yyyy).
std::string build_report(const PassDetails& details, const BuoySamples& samples,
                         const std::string& measurement_date);

struct PassUncertainty;

// The report with the precision of its figures: the report above and, after a record
// check, one line per buoy with the uncertainty of its deviation and the pass's verdict
// as the last line. A full-path report stays as above.
std::string build_report(const PassDetails& details, const BuoySamples& samples,
                         const std::string& measurement_date, const PassUncertainty& uncertainty);

}  // namespace pathvane

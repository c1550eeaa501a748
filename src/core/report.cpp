/*
 * Builds the pass report text. rounded_mean_mm reduces each buoy's samples to whole millimetres.
 * evaluate_buoys signs them towards the buoy, keeps the running total and sets warnings from the
 * limit tables. build_report prints the header and then, for a record check, one block per buoy
 * from those verdicts. The four-argument build_report appends the uncertainty and verdict lines,
 * computing the verdicts a second time from the same samples.
 */
#include "core/report.h"

#include <cmath>

#include "core/number_text.h"
#include "core/verdict.h"

namespace pathvane {
namespace {

constexpr const char* kEol = "\r\n";

// Means beyond this many metres are not a boat path; they are left out of the verdict
// rather than turned into nonsense millimetres.
constexpr double kLargestUsableMean = 1e6;

// Metres as the report prints them: the whole millimetres in shortest general form.
std::string metres_text(long long millimetres) {
  return general_form(static_cast<double>(millimetres) / 1000.0);
}

// The line-length option's caption as the report shows it: five columns wide, "m" added.
std::string line_length_text(const std::string& caption) {
  if (caption.empty()) return caption;
  std::string text = caption;
  // Example: caption "13" becomes "   13m"; a caption of five or more characters is only given the
  // "m".
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text + "m";
}

}  // namespace

int towards_buoy_sign(int buoy, bool towards_camera) {
  const bool odd = buoy % 2 == 1;
  // Example: going away, buoy 3 is odd and gets -1. Coming toward the camera, buoy 2 is even and
  // gets -1.
  return (towards_camera ? !odd : odd) ? -1 : 1;
}

std::optional<long long> rounded_mean_mm(const BuoySamples& samples, int buoy) {
  const int n = samples.count(buoy);
  if (n <= 0) return std::nullopt;
  double sum = 0;
  for (int c = 1; c <= n; ++c) sum += samples.deviation(buoy, c);
  const double mean = sum / n;
  // The 1e6 m bound keeps mean*1e12 at most 1e18 below, under the long long limit of about 9.2e18.
  if (!std::isfinite(mean) || std::fabs(mean) > kLargestUsableMean) return std::nullopt;
  // Millimetres, with the binary noise below a nanometre removed so that a half written
  // in decimals stays a half.
  const double scaled = std::round(mean * 1000.0 * 1e9) / 1e9;
  // floor(x + 0.5) sends halves upward for negative means as well: -30.5 mm becomes -30.
  return static_cast<long long>(std::floor(scaled + 0.5));
}

std::array<BuoyVerdict, kBuoyCount> evaluate_buoys(const BuoySamples& samples,
                                                   bool towards_camera) {
  std::array<BuoyVerdict, kBuoyCount> verdicts{};
  long long cumulative = 0;
  for (int b = 1; b <= kBuoyCount; ++b) {
    BuoyVerdict& v = verdicts[static_cast<std::size_t>(b - 1)];
    const std::optional<long long> mean = rounded_mean_mm(samples, b);
    // A buoy without a usable mean keeps deviation 0 and no warnings, but still carries the
    // running total.
    if (mean) {
      v.has_sample = true;
      v.deviation_mm = towards_buoy_sign(b, towards_camera) * *mean;
      cumulative += v.deviation_mm;
      // The limit itself does not warn: 200 mm is allowed and 201 mm warns.
      v.buoy_warning = v.deviation_mm > kBuoyLimitMm;
      v.cumulative_warning = cumulative > kCumulativeLimitMm[static_cast<std::size_t>(b - 1)];
    }
    v.cumulative_mm = cumulative;
  }
  return verdicts;
}

std::string cumulative_warning(int buoy) {
  if (buoy < 1 || buoy > kBuoyCount) return {};
  // Example: buoy 2's limit of 280 mm prints as 28 cm.
  const long long cm = kCumulativeLimitMm[static_cast<std::size_t>(buoy - 1)] / 10;
  return "WARNING! CUMULATIVE DEVIATION EXCEEDS MAXIMUM OF " + std::to_string(cm) + " cm";
}

std::string build_report(const PassDetails& details, const BuoySamples& samples,
                         const std::string& measurement_date) {
  std::string report;
  const auto line = [&report](const std::string& text) {
    report += text;
    report += kEol;
  };
  line("Slalom Pass Results");
  line("Skier Name: " + details.skier_name);
  line("Tournament: " + details.tournament);
  line("Location: " + details.location);
  line("Date: " + details.date);
  line("Driver: " + details.driver);
  line("Date of Measurement: " + measurement_date);
  line("Line Length: " + line_length_text(details.line_length_text));
  line(details.towards_camera ? "Boat is coming toward the camera"
                              : "Boat is going away from camera");
  line("File used: ");
  line(details.video_file);
  line("");
  // A full-path report ends after the header, with no buoy lines.
  if (details.all_frames) {
    line("Full Path Deviation Measurement");
    return report;
  }
  line("Record Check Measurement");
  line("+ is towards buoy, - is away");
  line("");

  const std::array<BuoyVerdict, kBuoyCount> verdicts =
      evaluate_buoys(samples, details.towards_camera);
  for (int b = 1; b <= kBuoyCount; ++b) {
    const BuoyVerdict& v = verdicts[static_cast<std::size_t>(b - 1)];
    const std::string buoy = "Buoy " + std::to_string(b);
    // Only the deviation can read "no sample"; the cumulative figure is always printed.
    line(buoy + " Deviation: " + (v.has_sample ? metres_text(v.deviation_mm) : "no sample"));
    line(buoy + " Cumulative Deviation: " + metres_text(v.cumulative_mm));
    if (v.buoy_warning) line(kBuoyWarning);
    if (v.cumulative_warning) line(cumulative_warning(b));
    line("");
  }
  return report;
}

std::string build_report(const PassDetails& details, const BuoySamples& samples,
                         const std::string& measurement_date, const PassUncertainty& uncertainty) {
  std::string report = build_report(details, samples, measurement_date);
  if (details.all_frames) return report;
  // Same samples and direction as the base report, so these verdicts match the printed figures.
  const std::array<BuoyVerdict, kBuoyCount> buoys = evaluate_buoys(samples, details.towards_camera);
  return report + verdict_lines(buoys, judge_pass(buoys, uncertainty));
}

}  // namespace pathvane

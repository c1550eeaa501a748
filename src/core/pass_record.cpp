/*
 * Builds pass records from the run state, loads them back, and checks whether a stopped
 * measurement may go on. For a finished pass, make_pass_record loads the new record into a fresh
 * RunState through load_pass and works out the results from that, so saving and reopening file the
 * samples the same way. pass_results turns a loaded state into the report and the per-buoy
 * figures.
 */
#include "core/pass_record.h"

#include <cmath>
#include <cstdio>

#include "core/line_keys.h"
#include "core/report.h"
#include "core/sequence_logic.h"
#include "core/text_file.h"
#include "core/uncertainty.h"
#include "core/verdict.h"

namespace pathvane {
namespace {

// A year divisible by 100 but not by 400 is not a leap year.
bool leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12 because it indexes kDays; parse_iso_time checks that range before calling.
int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && leap_year(year)) return 29;
  return kDays[month - 1];
}

std::string whole(long long value) {
  return std::to_string(value);
}

// Six significant digits with trailing zeros dropped: 29.97002997 prints as "29.97".
std::string rate_text(double rate) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", rate);
  return buffer;
}

}  // namespace

PassRecord make_pass_record(const RunState& state, const MeasurementSoFar& so_far,
                            std::optional<LocalTime> measured, const LocalTime& saved,
                            const std::string& program_version) {
  PassRecord r;
  r.program_version = program_version;
  r.saved = saved;
  r.measured = measured;
  r.details = state.details;
  r.video = so_far.video;
  r.frames = state.frames;
  r.pass_frame_count = state.pass_frame_count;
  // The state's sample arrays start at 1 while the record's plan starts at 0; at most kMaxSamples
  // entries are copied.
  for (int k = 1; k <= state.sample_count && k <= kMaxSamples; ++k) {
    r.plan.push_back({state.sample_frame[k], state.sample_distance[k]});
  }
  r.calibration = state.calibration;
  r.cross_size = state.cross_size;
  r.samples = so_far.samples;
  r.skipped_frames = so_far.skipped_frames;
  r.pictures.setup = state.pictures.setup;
  r.pictures.buoys = so_far.buoy_pictures;
  if (measured) {
    // Results come from a freshly loaded copy rather than from state, so the saved figures are the
    // ones a reopened pass shows.
    RunState reopened;
    load_pass(r, reopened);
    r.results = pass_results(reopened, date_mm_dd_yyyy(*measured));
  }
  return r;
}

PassRecord state_pass_record(const RunState& state, const LocalTime& saved,
                             const std::string& program_version) {
  MeasurementSoFar so_far;
  // Everything comes from state itself; whether the record is complete depends only on
  // measured_at.
  so_far.samples = state.samples;
  so_far.skipped_frames = state.skipped_frames;
  so_far.buoy_pictures = state.pictures.buoys;
  so_far.video = state.video;
  return make_pass_record(state, so_far, state.measured_at, saved, program_version);
}

void load_pass(const PassRecord& record, RunState& state) {
  state.details = record.details;
  state.frames = record.frames;
  state.pass_frame_count = record.pass_frame_count;
  state.sample_count = 0;
  for (const PlannedSample& p : record.plan) {
    const int k = state.sample_count + 1;
    // Loading stops at the first plan entry that sample_frame refuses, so sample_count counts only
    // the entries actually stored.
    if (!state.sample_frame.set(k, p.frame)) break;
    state.sample_distance.set(k, p.distance);
    state.sample_count = k;
  }
  state.calibration = record.calibration;
  state.cross_size = record.cross_size;
  state.video = record.video;
  state.pictures = record.pictures;

  // The samples are filed again as the measurement filed them.
  MeasurementResults results;
  std::vector<Sample> samples = record.samples;
  for (Sample& s : samples) {
    // In a full-path run each sample is filed by its frame number, is left out of the table when
    // that frame lies outside 1 to kMaxSamples, and keeps no buoy.
    if (record.details.all_frames) {
      if (s.frame >= 1 && s.frame <= kMaxSamples) {
        results.sample_deviation.set(static_cast<int>(s.frame), s.deviation);
      }
      s.buoy = 0;
    } else {
      // Record samples are filed again in recorded order, and the buoy each one lands on is
      // written back into the copied sample.
      s.buoy = results.store_record_sample(s.number, s.deviation, std::fabs(s.course_y),
                                           record.details.towards_camera);
    }
  }
  state.sample_deviation = results.sample_deviation;
  state.buoys = results.buoys;
  state.current_buoy = results.current_buoy;
  state.samples = std::move(samples);
  state.skipped_frames = record.skipped_frames;
  state.measured_at = record.measured;
  // A full-path run never counts as measured, even when its record is complete.
  state.pass_measured = record.complete() && !record.details.all_frames;
}

std::string measurement_date(const RunState& state, const LocalTime& today) {
  return date_mm_dd_yyyy(state.measured_at.value_or(today));
}

PassResults pass_results(const RunState& state, const std::string& date_of_measurement) {
  PassResults results;
  // The line is placed in the steps of the arrow keys, the gate marks in whole pixels.
  const PassUncertainty uncertainty = pass_uncertainty(state, LineKeys::kStepTwips);
  results.report = build_report(state.details, state.buoys, date_of_measurement, uncertainty);
  // A full-path run gets only its report: verdict stays empty and every BuoyResult keeps its
  // defaults.
  if (state.details.all_frames) return results;
  const std::array<BuoyVerdict, kBuoyCount> buoys =
      evaluate_buoys(state.buoys, state.details.towards_camera);
  const PassVerdict verdict = judge_pass(buoys, uncertainty);
  results.verdict = verdict_text(verdict);
  for (int b = 1; b <= kBuoyCount; ++b) {
    const auto i = static_cast<std::size_t>(b - 1);
    BuoyResult& r = results.buoys[i];
    r.samples = state.buoys.count(b);
    // Millimetres become metres, so a deviation_mm of 153 gives 0.153. A buoy without a sample
    // leaves deviation empty but still gets a cumulative figure.
    if (buoys[i].has_sample) r.deviation = static_cast<double>(buoys[i].deviation_mm) / 1000.0;
    r.cumulative = static_cast<double>(buoys[i].cumulative_mm) / 1000.0;
    if (buoys[i].has_sample && verdict.buoys[i].uncertainty_mm) {
      r.uncertainty = static_cast<double>(*verdict.buoys[i].uncertainty_mm) / 1000.0;
    }
    r.buoy_warning = buoys[i].buoy_warning;
    r.cumulative_warning = buoys[i].cumulative_warning;
  }
  return results;
}

std::string iso_time(const LocalTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return buffer;
}

std::optional<LocalTime> parse_iso_time(const std::string& text) {
  // YYYY-MM-DDTHH:MM:SS, every digit in its place.
  static constexpr const char* kForm = "dddd-dd-ddTdd:dd:dd";
  // The length check comes first, so every index into kForm below stays in range.
  if (text.size() != 19) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char want = kForm[i];
    const char c = text[i];
    if (want == 'd' ? (c < '0' || c > '9') : c != want) return std::nullopt;
  }
  const auto number = [&text](std::size_t at, std::size_t n) {
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  LocalTime t{number(0, 4), number(5, 2), number(8, 2),
              number(11, 2), number(14, 2), number(17, 2)};
  // After the digit check no field can be negative, so only upper bounds are tested. The month
  // test comes before days_in_month, which needs a valid month.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

std::vector<std::string> video_differences(const VideoFacts& measured,
                                           const std::optional<VideoFacts>& found) {
  // With no file found, the only sentence is that the video is missing, and nothing else is
  // compared.
  if (!found) {
    return {"the video \"" + shown_file_name(measured.file) + "\" it was measured on is not there"};
  }
  std::vector<std::string> differences;
  // Size is always compared. decide_after_hash copies the recorded size into found, so in that
  // call only the hash can differ.
  if (found->size != measured.size) {
    differences.push_back("the video \"" + shown_file_name(found->file) + "\" holds " +
                          std::to_string(found->size) + " bytes, the video measured held " +
                          std::to_string(measured.size));
  }
  if (found->frame_count > 0 && measured.frame_count > 0 &&
      found->frame_count != measured.frame_count) {
    differences.push_back("it has " + whole(found->frame_count) +
                          " frames, the video measured had " + whole(measured.frame_count));
  }
  // The tolerance is relative: a rate of 25 allows a difference of up to 2.5e-8.
  if (found->frame_rate > 0 && measured.frame_rate > 0 &&
      std::fabs(found->frame_rate - measured.frame_rate) > 1e-9 * measured.frame_rate) {
    differences.push_back("it runs at " + rate_text(found->frame_rate) +
                          " frames a second, the video measured at " +
                          rate_text(measured.frame_rate));
  }
  if (!found->sha256.empty() && !measured.sha256.empty() && found->sha256 != measured.sha256) {
    differences.push_back("its SHA-256 is " + found->sha256 + ", the video measured had " +
                          measured.sha256);
  }
  return differences;
}

ResumePoint resume_point(const std::vector<PlannedStep>& steps, const std::vector<Sample>& samples,
                         const std::vector<long long>& skipped_frames) {
  ResumePoint point;
  std::size_t s = 0, k = 0;
  std::size_t i = 0;
  // Each step is matched first against the next unused sample and then against the next skipped
  // frame. The walk stops at the first step that matches neither, or once both lists are used up.
  // With frames 10, 12 and 14, sample 1 at frame 10 and skipped frame 12 use up steps 0 and 1,
  // giving next 2 and no problem.
  for (; i < steps.size() && (s < samples.size() || k < skipped_frames.size()); ++i) {
    const PlannedStep& step = steps[i];
    if (s < samples.size() && samples[s].frame == step.frame &&
        samples[s].number == step.sample) {
      ++s;
    } else if (k < skipped_frames.size() && skipped_frames[k] == step.frame) {
      ++k;
    } else {
      break;
    }
  }
  point.next = i;
  // Anything left unused means the lists do not follow the plan. A leftover sample is reported
  // before a leftover skipped frame, and s + 1 is its one-based position.
  if (s < samples.size()) {
    const Sample& stray = samples[s];
    point.problem = "its sample " + std::to_string(s + 1) + " (frame " + whole(stray.frame) + ")" +
                    (i < steps.size() ? " is not the next frame of its plan (frame " +
                                            whole(steps[i].frame) + ")"
                                      : " lies past the end of its plan");
  } else if (k < skipped_frames.size()) {
    point.problem = "its skipped frame " + whole(skipped_frames[k]) +
                    (i < steps.size() ? " is not the next frame of its plan (frame " +
                                            whole(steps[i].frame) + ")"
                                      : " lies past the end of its plan");
  }
  return point;
}

}  // namespace pathvane

/*
 * Tests the pass record functions. load_pass fills a RunState from a record, and pass_results
 * rebuilds the results the record stores. It also covers measurement_date and the ISO time
 * helpers, video_differences, which lists how a found video differs from the one measured, and
 * resume_point, which finds where an unfinished pass goes on. The fixture gives a measured run
 * state and a record expected to match it.
 */
#include "core/pass_record.h"

#include <gtest/gtest.h>

#include "core/report.h"
#include "core/text_file.h"
#include "core/uncertainty.h"
#include "support/pass_fixture.h"

namespace pathvane {
namespace {

using testing::sample_pass_record;
using testing::sample_pass_state;

// Reopening a record gives the run state the measurement left: the same buoys, samples and
// report.
TEST(PassRecord, LoadingARecordGivesTheRunStateTheMeasurementLeft) {
  const RunState measured = sample_pass_state();
  const PassRecord record = sample_pass_record();
  RunState reopened;
  // The working folder is set before loading and checked afterwards, showing that load_pass leaves
  // the folders as they were.
  reopened.folders.working = "/kept";
  load_pass(record, reopened);
  EXPECT_EQ(reopened.folders.working, "/kept");
  EXPECT_EQ(reopened.details, measured.details);
  EXPECT_EQ(reopened.frames, measured.frames);
  EXPECT_EQ(reopened.calibration, measured.calibration);
  EXPECT_EQ(reopened.samples, measured.samples);
  EXPECT_EQ(reopened.sample_count, 12);
  EXPECT_EQ(reopened.sample_frame[12], measured.sample_frame[12]);
  EXPECT_EQ(reopened.sample_distance[7], measured.sample_distance[7]);
  // Every buoy holds two readings in the complete record, and each one is compared.
  for (int b = 1; b <= kBuoyCount; ++b) {
    ASSERT_EQ(reopened.buoys.count(b), 2) << "buoy " << b;
    for (int c = 1; c <= 2; ++c) {
      EXPECT_EQ(reopened.buoys.deviation(b, c), measured.buoys.deviation(b, c));
      EXPECT_EQ(reopened.buoys.position(b, c), measured.buoys.position(b, c));
    }
  }
  EXPECT_TRUE(reopened.pass_measured);
  ASSERT_TRUE(reopened.measured_at.has_value());
  EXPECT_EQ(*reopened.measured_at, *record.measured);
  EXPECT_EQ(reopened.video, measured.video);
  EXPECT_EQ(reopened.pictures, measured.pictures);
}

TEST(PassRecord, TheResultsKeptAreTheReportTheReopenedPassShows) {
  const PassRecord record = sample_pass_record();
  ASSERT_TRUE(record.results.has_value());
  RunState reopened;
  load_pass(record, reopened);
  // The results rebuilt from the reopened state for the given date must equal those the record
  // keeps.
  EXPECT_EQ(pass_results(reopened, "03-07-2026"), *record.results);
  // And that is the report of the measured state, dated the day the measurement ended.
  const RunState measured = sample_pass_state();
  const std::string report = build_report(measured.details, measured.buoys, "03-07-2026",
                                          pass_uncertainty(measured, 15));
  EXPECT_EQ(record.results->report, report);
  // The verdict is the last line of the report.
  EXPECT_EQ(record.results->verdict, split_lines(report).back());
  // Buoy 1: samples 0.12 and 0.11 (towards buoy 1 coming toward the camera).
  EXPECT_EQ(record.results->buoys[0].samples, 2);
  ASSERT_TRUE(record.results->buoys[0].deviation.has_value());
  // 0.115 is the mean of the two samples: (0.12 + 0.11) / 2.
  EXPECT_DOUBLE_EQ(*record.results->buoys[0].deviation, 0.115);
  EXPECT_TRUE(record.results->buoys[0].uncertainty.has_value());
}

TEST(PassRecord, AnIncompleteRecordHasNoResultsAndIsNotMeasured) {
  // The record has five samples against a 12-step plan and no measured time. The samples reach
  // buoys 1 to 3 only, so buoy 3 has one reading and buoy 4 none.
  const PassRecord record = sample_pass_record(false, 5);
  EXPECT_FALSE(record.complete());
  EXPECT_FALSE(record.results.has_value());
  EXPECT_EQ(record.samples.size(), 5u);
  EXPECT_EQ(record.plan.size(), 12u);
  RunState reopened;
  load_pass(record, reopened);
  EXPECT_FALSE(reopened.pass_measured);
  EXPECT_FALSE(reopened.measured_at.has_value());
  EXPECT_EQ(reopened.buoys.count(1), 2);
  EXPECT_EQ(reopened.buoys.count(3), 1);
  EXPECT_EQ(reopened.buoys.count(4), 0);
}

TEST(PassRecord, AFullPathRecordKeepsEachDeviationUnderItsFrame) {
  PassRecord record = sample_pass_record(false, 3);
  // In a full-path record each sample is numbered 0. load_pass files its deviation under its frame
  // in sample_deviation and gives it no buoy.
  record.details.all_frames = true;
  record.details.record_path = false;
  for (Sample& s : record.samples) s.number = 0;
  record.samples[0].frame = 45;
  record.samples[1].frame = 51;
  record.samples[2].frame = 900;  // past the frames a full path keeps: left out
  // Even with a measured time set, a full-path record stays unmeasured (checked below).
  record.measured = LocalTime{2026, 3, 7, 10, 0, 0};
  RunState reopened;
  load_pass(record, reopened);
  EXPECT_EQ(reopened.sample_deviation[45], record.samples[0].deviation);
  EXPECT_EQ(reopened.sample_deviation[51], record.samples[1].deviation);
  for (int b = 1; b <= kBuoyCount; ++b) EXPECT_EQ(reopened.buoys.count(b), 0);
  for (const Sample& s : reopened.samples) EXPECT_EQ(s.buoy, 0);
  EXPECT_FALSE(reopened.pass_measured);  // a full path is never a measured record pass
}

TEST(PassRecord, TheDateOfMeasurementIsTheDayTheMeasurementEnded) {
  RunState state;
  const LocalTime today{2026, 5, 1, 8, 0, 0};
  // With no measured_at the given day is used; otherwise the day of measured_at is used. The date
  // is written month-day-year.
  EXPECT_EQ(measurement_date(state, today), "05-01-2026");
  state.measured_at = LocalTime{2025, 12, 31, 23, 59, 59};
  EXPECT_EQ(measurement_date(state, today), "12-31-2025");
}

TEST(PassRecord, TimesAreWrittenAndReadInOneFormOnly) {
  EXPECT_EQ(iso_time({2026, 3, 7, 9, 5, 0}), "2026-03-07T09:05:00");
  EXPECT_EQ(parse_iso_time("2026-03-07T09:05:00"), (LocalTime{2026, 3, 7, 9, 5, 0}));
  EXPECT_EQ(parse_iso_time("2024-02-29T23:59:59"), (LocalTime{2024, 2, 29, 23, 59, 59}));
  // Rejected inputs include 29 February in 2026 (2024 is accepted above), months 0 and 13, 31
  // April, hour 24, minute 60, a space instead of T, a one-digit month, a trailing Z, year 0, an
  // empty text and a non-digit.
  for (const char* bad : {"2026-02-29T00:00:00", "2026-13-01T00:00:00", "2026-00-10T00:00:00",
                          "2026-04-31T00:00:00", "2026-03-07T24:00:00", "2026-03-07T09:60:00",
                          "2026-03-07 09:05:00", "2026-3-07T09:05:00", "2026-03-07T09:05:00Z",
                          "0000-01-01T00:00:00", "", "2026-03-07T09:05:0x"}) {
    EXPECT_FALSE(parse_iso_time(bad).has_value()) << bad;
  }
}

TEST(VideoDifferences, NameWhatDiffers) {
  // The fields are the file, its size in bytes, the frame count, the frame rate and the SHA-256.
  const VideoFacts measured{"/v/pass.avi", 1000, 573, 30, std::string(64, 'a')};
  struct Case {
    const char* name;
    std::optional<VideoFacts> found;
    std::vector<std::string> expected;
  };
  VideoFacts same = measured;
  same.file = "/elsewhere/pass.avi";
  VideoFacts smaller = measured;
  smaller.size = 999;
  VideoFacts other_hash = measured;
  other_hash.sha256 = std::string(64, 'b');
  VideoFacts unknown_hash = measured;
  unknown_hash.sha256.clear();
  unknown_hash.frame_count = 0;
  unknown_hash.frame_rate = 0;
  VideoFacts other_frames = measured;
  other_frames.frame_count = 600;
  other_frames.frame_rate = 25;
  // A different path alone is no difference. An empty hash and a zero frame count and rate in the
  // found facts count as not yet known and are not compared. A frame count difference and a rate
  // difference each give a line of their own.
  const std::vector<Case> cases{
      {"identical", same, {}},
      {"missing", std::nullopt, {"the video \"/v/pass.avi\" it was measured on is not there"}},
      {"size", smaller, {"the video \"/v/pass.avi\" holds 999 bytes, the video measured held 1000"}},
      {"hash",
       other_hash,
       {"its SHA-256 is " + std::string(64, 'b') + ", the video measured had " +
        std::string(64, 'a')}},
      {"not yet known", unknown_hash, {}},
      {"frames and rate",
       other_frames,
       {"it has 600 frames, the video measured had 573",
        "it runs at 25 frames a second, the video measured at 30"}},
  };
  for (const Case& c : cases) EXPECT_EQ(video_differences(measured, c.found), c.expected) << c.name;
}

TEST(ResumePoint, GoesOnAfterTheStepsRecordedOrSkipped) {
  // Each step pairs a sample number with the frame it is taken from.
  const std::vector<PlannedStep> steps{{1, 10}, {2, 11}, {3, 12}, {4, 20}, {5, 21}};
  const auto sample = [](int number, long long frame) {
    Sample s;
    s.number = number;
    s.frame = frame;
    return s;
  };
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    std::vector<long long> skipped;
    std::size_t next;
    std::string problem;
  };
  // Samples and skipped frames are matched against the plan in order, and next is the index of the
  // first step that is neither recorded nor skipped. For example, frames 10 and 12 recorded with
  // 11 skipped give 3. In a problem message, "sample N" counts the samples from 1 in list order,
  // so sample(7, 10) is reported as sample 1.
  const std::vector<Case> cases{
      {"nothing yet", {}, {}, 0, ""},
      {"three recorded", {sample(1, 10), sample(2, 11), sample(3, 12)}, {}, 3, ""},
      {"one skipped between", {sample(1, 10), sample(3, 12)}, {11}, 3, ""},
      {"skipped first", {sample(2, 11)}, {10}, 2, ""},
      {"all done", {sample(1, 10), sample(2, 11), sample(3, 12), sample(4, 20), sample(5, 21)},
       {}, 5, ""},
      {"a frame of another plan", {sample(1, 10), sample(2, 13)}, {}, 1,
       "its sample 2 (frame 13) is not the next frame of its plan (frame 11)"},
      {"a sample number of another plan", {sample(7, 10)}, {}, 0,
       "its sample 1 (frame 10) is not the next frame of its plan (frame 10)"},
      {"out of order", {sample(2, 11), sample(1, 10)}, {}, 0,
       "its sample 1 (frame 11) is not the next frame of its plan (frame 10)"},
      {"a skipped frame not planned", {sample(1, 10)}, {99}, 1,
       "its skipped frame 99 is not the next frame of its plan (frame 11)"},
      {"past the end",
       {sample(1, 10), sample(2, 11), sample(3, 12), sample(4, 20), sample(5, 21), sample(6, 22)},
       {}, 5, "its sample 6 (frame 22) lies past the end of its plan"},
  };
  for (const Case& c : cases) {
    const ResumePoint point = resume_point(steps, c.samples, c.skipped);
    EXPECT_EQ(point.problem, c.problem) << c.name;
    // When there is a problem, next is not checked.
    if (c.problem.empty()) {
      EXPECT_EQ(point.next, c.next) << c.name;
    }
  }
  // A full-path run numbers no samples.
  const std::vector<PlannedStep> every_sixth{{0, 45}, {0, 51}, {0, 57}};
  // With every sample numbered 0 only frames are matched, so one sample at frame 45 resumes at
  // step 1.
  EXPECT_EQ(resume_point(every_sixth, {sample(0, 45)}, {}).next, 1u);
}

}  // namespace
}  // namespace pathvane

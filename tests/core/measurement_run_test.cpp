/*
 * Drives MeasurementRun through scripted event sequences. It checks what the run tells its view,
 * which samples and skipped frames it keeps, and what reaches the RunState and the working folder.
 * ScriptedView plays the screen's part: each land_on leaves a landing open until the test answers
 * it with frame_shown or frame_not_shown; examine hands back FrameLook results queued per frame;
 * and ask pops queued answers. The fixture builds a three-frame plan on a solved gate set-up, and
 * play feeds operator and decoder events in order while checking which ones the run takes. In the
 * tests shown, only a completed run writes its samples, skipped frames and listing into the state
 * and folder.
 */
#include "core/measurement_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/projective.h"
#include "core/text_file.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::file_bytes;
using testing::TempFolder;

// A view that writes down what it is told, answers questions from a queue and leaves each
// landing open until the test says how it ends (or ends it at once when asked to).
class ScriptedView final : public MeasurementRunView {
 public:
  void begin_measurement(double line_x) override {
    start_line_x = line_x;
    log.push_back("begin");
  }
  // With answer_at_once set, the landing is answered from inside land_on, so frame_shown runs
  // before land_on returns. pending is cleared first so play never sees that landing as open.
  void land_on(long long frame) override {
    log.push_back("land " + std::to_string(frame));
    pending = frame;
    if (run && answer_at_once) {
      pending.reset();
      run->frame_shown(frame);
    }
  }
  void prepare(long long frame) override { detail.push_back("prepare " + std::to_string(frame)); }
  // Looks queued for a frame are used one per examination, in order. A frame with no queue, or
  // whose queue is used up, gets a default FrameLook.
  FrameLook examine(const RunStep& step) override {
    detail.push_back("examine " + std::to_string(step.frame));
    auto found = looks.find(step.frame);
    if (found == looks.end() || found->second.empty()) return {};
    FrameLook look = found->second.front();
    found->second.pop_front();
    return look;
  }
  // back_allowed shows in the log as " back". The expected logs have it only while a recorded
  // sample exists to take back.
  void present(const RunStep& step, bool back_allowed) override {
    log.push_back("present " + std::to_string(step.frame) + (back_allowed ? " back" : ""));
    presented.push_back(step);
  }
  void hold() override { ++holds; }
  void sample_taken(const Sample& sample) override {
    log.push_back("recorded " + std::to_string(sample.frame));
  }
  void sample_taken_back(const Sample& sample) override {
    log.push_back("removed " + std::to_string(sample.frame));
  }
  void leave_measurement() override { detail.push_back("leave"); }
  void measurement_ended(bool completed) override {
    log.push_back(completed ? "completed" : "abandoned");
  }
  void tell(const std::string& text, bool warning) override {
    log.push_back(warning ? "warn" : "tell");
    told.push_back(text);
  }
  // The logged kind of question tells whether Ignore was offered. An unexpected question fails the
  // test and answers Abort so the run still ends.
  RunAnswer ask(const std::string& text, bool ignore_offered) override {
    log.push_back(ignore_offered ? "ask retry/ignore/abort" : "ask retry/abort");
    asked.push_back(text);
    EXPECT_FALSE(answers.empty()) << "an unexpected question: " << text;
    if (answers.empty()) return RunAnswer::Abort;
    const RunAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // Set by the fixture so that land_on can call back into the run under test.
  MeasurementRun* run = nullptr;
  bool answer_at_once = false;
  std::optional<long long> pending;  // the landing not yet answered
  std::vector<std::string> log;      // what the operator would see, in order
  std::vector<std::string> detail;   // preparations, examinations, leaving
  std::vector<std::string> told, asked;
  std::vector<RunStep> presented;
  std::deque<RunAnswer> answers;
  // Per frame, the examination results to hand out in turn.
  std::map<long long, std::deque<FrameLook>> looks;
  double start_line_x = 0;
  int holds = 0;
};

// The plan of the tests: three frames before the first skier buoy.
constexpr long long kFrames[] = {100, 101, 102};
// Paired index by index with kFrames: the course distances of plan samples 1 to 3.
constexpr double kDistances[] = {20, 22, 24};

class MeasurementRunTest : public ::testing::Test {
 protected:
  // The four gate marks tie picture points to the course corners 0 and 2.5 across, and 0 and -259
  // along. The plan arrays are filled through set(k, ...) from k = 1, matching 1-based sample
  // numbers. view_.run is set here because run_ is already built by the time SetUp runs.
  void SetUp() override {
    state_.folders.working = folder_.str();
    std::array<CalibrationPoint, 5> p{};
    p[1] = {6000, 2000, 2.5, 0};
    p[2] = {9000, 6000, 2.5, -259};
    p[3] = {4000, 2000, 0, 0};
    p[4] = {1000, 6000, 0, -259};
    const SolveResult solved = solve_calibration(p);
    ASSERT_TRUE(solved.solved);
    state_.calibration.coefficients = solved.coefficients;
    state_.calibration.points = p;
    state_.calibration.complete = true;
    state_.details.towards_camera = true;
    for (int k = 1; k <= 3; ++k) {
      state_.sample_frame.set(k, static_cast<double>(kFrames[k - 1]));
      state_.sample_distance.set(k, kDistances[k - 1]);
    }
    state_.sample_count = 3;
    view_.run = &run_;
  }

  // The line as the operator records it on the frame on show: centimetres off the
  // reference line by the frame's last digit, at the frame's distance.
  LineRecord line_on_show() const {
    // With no step on show, an empty LineRecord is returned.
    const RunStep* step = run_.current_step();
    LineRecord line;
    if (!step) return line;
    // Tying line_x to the frame lets a test tell samples apart by their line; frame 102 gives
    // 1102.
    line.line_x = 1000 + static_cast<double>(step->frame);
    line.guide_y = step->guide.y;
    // 1.25 is the middle of the 2.5 m gate, so frame 101 gives 1.26 and a deviation of 0.01, and
    // frame 100 gives 0. The course runs towards negative y, so the plan distance is negated.
    line.course_x = 1.25 + static_cast<double>(step->frame % 10) / 100;
    line.course_y = -step->distance;
    return line;
  }

  // Plays the events: shown / fail end the open landing, record / back / abandon are the
  // operator's. Each event must be taken where the sequence expects it ("!" before an
  // event expects it refused).
  void play(const std::vector<std::string>& events) {
    for (std::string event : events) {
      // A leading '!' turns the expectation into a refusal and is stripped before the event is
      // dispatched.
      const bool refused = !event.empty() && event[0] == '!';
      if (refused) event.erase(0, 1);
      bool taken = true;
      // shown and fail need an open landing. They close it before calling the run, so a landing
      // opened by that call is seen as a new one.
      if (event == "shown" || event == "fail") {
        ASSERT_TRUE(view_.pending) << "no landing is open for " << event;
        const long long frame = *view_.pending;
        view_.pending.reset();
        if (event == "shown") {
          run_.frame_shown(frame);
        } else {
          run_.frame_not_shown(frame, "Frame " + std::to_string(frame) + " is damaged.");
        }
      } else if (event == "record") {
        taken = run_.record(line_on_show());
      } else if (event == "back") {
        taken = run_.back();
      } else if (event == "abandon") {
        // abandon returns nothing, so it always counts as taken.
        run_.abandon();
      } else {
        FAIL() << "no such event: " << event;
      }
      EXPECT_EQ(taken, !refused) << event;
    }
  }

  // Frames are joined with a trailing space to match the RunCase strings, e.g. "100 101 102 ".
  static std::string frames_of(const std::vector<Sample>& samples) {
    std::ostringstream out;
    for (const Sample& s : samples) out << s.frame << ' ';
    return out.str();
  }
  static std::string frames_of(const std::vector<long long>& frames) {
    std::ostringstream out;
    for (long long f : frames) out << f << ' ';
    return out.str();
  }

  // Members are built in declaration order. run_ is declared last so the references it takes to
  // state_ and view_ point at objects that already exist.
  TempFolder folder_;
  RunState state_;
  ScriptedView view_;
  MeasurementRun run_{state_, view_};
};

struct RunCase {
  const char* name;
  std::vector<RunAnswer> answers;
  std::vector<std::string> events;
  std::vector<std::string> log;  // after "begin"
  const char* samples;           // frames recorded, in order
  const char* skipped;
};

// Each case lists the queued answers, the events, the log expected after "begin", and the frames
// expected as samples and as skipped.
TEST_F(MeasurementRunTest, EventSequencesTellTheViewWhatToShow) {
  using A = RunAnswer;
  const RunCase cases[] = {
      {"every frame recorded",
       {},
       {"shown", "record", "shown", "record", "shown", "record"},
       {"land 100", "present 100", "recorded 100", "land 101", "present 101 back", "recorded 101",
        "land 102", "present 102 back", "recorded 102", "tell", "completed"},
       "100 101 102 ",
       ""},
      {"back takes the last sample and shows its frame again",
       {},
       {"shown", "record", "shown", "back", "shown", "record", "shown", "record", "shown",
        "record"},
       {"land 100", "present 100", "recorded 100", "land 101", "present 101 back", "removed 100",
        "land 100", "present 100", "recorded 100", "land 101", "present 101 back", "recorded 101",
        "land 102", "present 102 back", "recorded 102", "tell", "completed"},
       "100 101 102 ",
       ""},
      {"back on the first frame and twice in a row",
       {},
       {"shown", "!back", "record", "shown", "record", "shown", "back", "shown", "back", "shown",
        "!back", "abandon"},
       {"land 100", "present 100", "recorded 100", "land 101", "present 101 back", "recorded 101",
        "land 102", "present 102 back", "removed 101", "land 101", "present 101 back",
        "removed 100", "land 100", "present 100", "abandoned"},
       "",
       ""},
      {"a frame that cannot be shown, shown on retry",
       {A::Retry},
       {"shown", "record", "fail", "shown", "record", "shown", "record"},
       {"land 100", "present 100", "recorded 100", "land 101", "ask retry/ignore/abort", "land 101",
        "present 101 back", "recorded 101", "land 102", "present 102 back", "recorded 102", "tell",
        "completed"},
       "100 101 102 ",
       ""},
      {"a frame that cannot be shown, ignored",
       {A::Ignore},
       {"shown", "record", "fail", "shown", "record"},
       {"land 100", "present 100", "recorded 100", "land 101", "ask retry/ignore/abort", "land 102",
        "present 102 back", "recorded 102", "tell", "completed"},
       "100 102 ",
       "101 "},
      {"a frame that cannot be shown, abort",
       {A::Abort},
       {"shown", "record", "fail"},
       {"land 100", "present 100", "recorded 100", "land 101", "ask retry/ignore/abort",
        "abandoned"},
       "100 ",
       ""},
      {"the last frame ignored finishes the measurement",
       {A::Ignore},
       {"shown", "record", "shown", "record", "fail"},
       {"land 100", "present 100", "recorded 100", "land 101", "present 101 back", "recorded 101",
        "land 102", "ask retry/ignore/abort", "tell", "completed"},
       "100 101 ",
       "102 "},
      {"a frame skipped after the sample taken back is offered again",
       {A::Ignore},
       {"shown", "record", "fail", "shown", "back", "shown", "record", "shown", "record", "shown",
        "record"},
       {"land 100", "present 100", "recorded 100", "land 101", "ask retry/ignore/abort", "land 102",
        "present 102 back", "removed 100", "land 100", "present 100", "recorded 100", "land 101",
        "present 101 back", "recorded 101", "land 102", "present 102 back", "recorded 102", "tell",
        "completed"},
       "100 101 102 ",
       ""},
      {"abandoned while the operator works a frame",
       {},
       {"shown", "record", "shown", "abandon", "!record"},
       {"land 100", "present 100", "recorded 100", "land 101", "present 101 back", "abandoned"},
       "100 ",
       ""},
      {"abandoned while a frame decodes: nothing more is shown",
       {},
       {"shown", "record", "abandon", "shown"},
       {"land 100", "present 100", "recorded 100", "land 101", "abandoned"},
       "100 ",
       ""},
      {"record and back are not taken while a frame decodes",
       {},
       {"shown", "record", "!record", "!back", "shown", "record", "shown", "record"},
       {"land 100", "present 100", "recorded 100", "land 101", "present 101 back", "recorded 101",
        "land 102", "present 102 back", "recorded 102", "tell", "completed"},
       "100 101 102 ",
       ""},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // state_ and view_ are reset by assignment, not rebuilt, because run_ keeps references to
    // them. SetUp points the working folder at folder_, so it is then moved to this case's own
    // folder to keep the deviation.txt check to this case.
    state_ = RunState{};
    SetUp();
    state_.folders.working = folder.str();
    view_ = ScriptedView{};
    view_.run = &run_;
    view_.answers.assign(c.answers.begin(), c.answers.end());
    // Every case must leave the run stopped (checked below) so that run_ can start again for the
    // next case.
    ASSERT_TRUE(run_.start(std::nullopt));
    play(c.events);
    std::vector<std::string> expected{"begin"};
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(view_.log, expected);
    EXPECT_EQ(frames_of(run_.samples()), c.samples);
    EXPECT_EQ(frames_of(run_.skipped_frames()), c.skipped);
    EXPECT_FALSE(run_.running());
    // Every queued answer must have been asked for.
    EXPECT_TRUE(view_.answers.empty()) << "questions not asked";
    // The log's last entry tells whether this case completed.
    const bool completed = view_.log.back() == "completed";
    // Only a finished measurement reaches the run state.
    EXPECT_EQ(state_.pass_measured, completed);
    EXPECT_EQ(frames_of(state_.samples), completed ? c.samples : "");
    EXPECT_EQ(frames_of(state_.skipped_frames), completed ? c.skipped : "");
    // Neither an abandoned run nor a refused one leaves a listing behind.
    EXPECT_EQ(std::filesystem::exists(folder / "deviation.txt"), completed);
  }
}

// Each landing is answered at once, so every record call finds a frame on show and three calls
// finish the plan.
TEST_F(MeasurementRunTest, ALandingAnsweredAtOnceRunsToTheEnd) {
  view_.answer_at_once = true;
  ASSERT_TRUE(run_.start(std::nullopt));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run_.record(line_on_show()));
  EXPECT_EQ(view_.log,
            (std::vector<std::string>{"begin", "land 100", "present 100", "recorded 100",
                                      "land 101", "present 101 back", "recorded 101", "land 102",
                                      "present 102 back", "recorded 102", "tell", "completed"}));
  // The next frame is prepared before the current one is examined. Nothing is prepared after frame
  // 102; leave follows its examination.
  EXPECT_EQ(view_.detail, (std::vector<std::string>{"prepare 101", "examine 100", "prepare 102",
                                                    "examine 101", "examine 102", "leave"}));
}

TEST_F(MeasurementRunTest, RecordedSamplesAreFiledAndListedAsTheyGo) {
  // With towards_camera false every sample is filed under buoy 6 rather than buoy 1, and "Boat
  // pos" carries the plan distance.
  state_.details.towards_camera = false;  // the boat goes away: its distances read backwards
  std::filesystem::path listing = folder_ / "deviation.txt";
  ASSERT_TRUE(replace_lines(listing, {"an earlier pass"}).ok);
  ASSERT_TRUE(run_.start(std::nullopt));
  // Starting empties the earlier pass's listing.
  EXPECT_EQ(file_bytes(listing), "") << "the listing starts with no sample";
  play({"shown", "record", "shown"});
  // A sample's line is in the file once it is recorded; back, followed by the landing, removes it
  // again.
  EXPECT_EQ(file_bytes(listing), "Buoy 6 Sample 1 Deviation 0 Boat pos: 20\r\n");
  play({"back", "shown"});
  EXPECT_EQ(file_bytes(listing), "");
  play({"record", "shown", "record", "shown", "record"});
  EXPECT_EQ(file_bytes(listing),
            "Buoy 6 Sample 1 Deviation 0 Boat pos: 20\r\n"
            "Buoy 6 Sample 2 Deviation 0.01 Boat pos: 22\r\n"
            "Buoy 6 Sample 3 Deviation 0.02 Boat pos: 24\r\n");
  EXPECT_EQ(state_.buoys.count(6), 3);
  // Frame 102's line at 1.27 against the gate middle of 1.25 gives the 0.02 deviation.
  EXPECT_EQ(state_.buoys.deviation(6, 3), 0.02);
  ASSERT_EQ(state_.samples.size(), 3u);
  EXPECT_EQ(state_.samples[2].line_x, 1102);
  EXPECT_EQ(state_.samples[2].buoy, 6);
  EXPECT_NEAR(state_.samples[2].deviation_exact, 0.02, 1e-12);
}

TEST_F(MeasurementRunTest, AnAbandonedMeasurementPutsThePreviousListingBack) {
  std::filesystem::path listing = folder_ / "deviation.txt";
  ASSERT_TRUE(replace_lines(listing, {"an earlier pass"}).ok);
  const std::string before = file_bytes(listing);
  state_.pass_measured = true;
  ASSERT_TRUE(run_.start(std::nullopt));
  play({"shown", "record", "shown", "abandon"});
  // Abandoning puts back the earlier listing byte for byte and leaves pass_measured and the stored
  // samples as they were.
  EXPECT_EQ(file_bytes(listing), before);
  EXPECT_TRUE(state_.pass_measured);
  EXPECT_TRUE(state_.samples.empty());
}

TEST_F(MeasurementRunTest, AFrameThatCannotBeCapturedIsLandedAgainOrAbandoned) {
  // Two NotCaptured looks for frame 101 force two retries before its third examination passes.
  view_.looks[101] = {{FrameLook::Kind::NotCaptured, ""}, {FrameLook::Kind::NotCaptured, ""}};
  view_.answers = {RunAnswer::Retry, RunAnswer::Retry};
  ASSERT_TRUE(run_.start(std::nullopt));
  play({"shown", "record", "shown", "shown", "shown"});
  // A frame that cannot be captured is offered only retry and abort. Each retry lands the same
  // frame again.
  EXPECT_EQ(view_.log,
            (std::vector<std::string>{"begin", "land 100", "present 100", "recorded 100",
                                      "land 101", "ask retry/abort", "land 101", "ask retry/abort",
                                      "land 101", "present 101 back"}));
  // Captured again, the frame is not prepared for again.
  EXPECT_EQ(view_.detail, (std::vector<std::string>{"prepare 101", "examine 100", "prepare 102",
                                                    "examine 101", "examine 101", "examine 101"}));
  // A frame that cannot be shown again for its capture ends the measurement.
  view_.looks[102] = {{FrameLook::Kind::NotCaptured, ""}};
  view_.answers = {RunAnswer::Retry};
  // Frame 102's capture fails once and the retry lands it again. A decoder failure on that landing
  // ends the run, and the decoder's reason is added to the message.
  play({"record", "shown", "fail"});
  EXPECT_EQ(view_.log.back(), "abandoned");
  EXPECT_EQ(view_.told.back(), "Frame 102 cannot be shown again: Frame 102 is damaged.");
  EXPECT_FALSE(run_.running());
}

// A look whose camera move is not measured is also offered Ignore. The first Retry lands 101
// again; the Ignore moves on to 102 and leaves 101 among the skipped frames.
TEST_F(MeasurementRunTest, AFrameWhoseCameraMoveIsNotMeasuredIsAskedAbout) {
  const FrameLook unmeasured{FrameLook::Kind::CameraNotMeasured, "the shore is hidden"};
  view_.looks[101] = {unmeasured, unmeasured};
  view_.answers = {RunAnswer::Retry, RunAnswer::Ignore};
  ASSERT_TRUE(run_.start(std::nullopt));
  play({"shown", "record", "shown", "shown", "shown", "record"});
  EXPECT_EQ(view_.log, (std::vector<std::string>{
                           "begin", "land 100", "present 100", "recorded 100", "land 101",
                           "ask retry/ignore/abort", "land 101", "ask retry/ignore/abort",
                           "land 102", "present 102 back", "recorded 102", "tell", "completed"}));
  EXPECT_NE(view_.asked[0].find("frame 101 of the plan could not be measured against the "
                                "set-up frame, so it cannot be measured: the shore is hidden."),
            std::string::npos)
      << view_.asked[0];
  EXPECT_EQ(state_.skipped_frames, std::vector<long long>{101});
}

TEST_F(MeasurementRunTest, ResumeGoesOnAfterWhatWasDoneOrRefusesAnotherPlan) {
  Sample first;
  first.number = 1;
  first.frame = 100;
  first.line_x = 4321;
  first.course_y = -20;
  // Resuming after sample 100 and skipped frame 101 lands 102 directly. begin_measurement receives
  // the last sample's line_x.
  ASSERT_TRUE(run_.resume({first}, {101}, std::nullopt));
  EXPECT_EQ(view_.start_line_x, 4321) << "the line starts where the last sample left it";
  play({"shown", "record"});
  EXPECT_EQ(view_.log, (std::vector<std::string>{"begin", "land 102", "present 102 back",
                                                 "recorded 102", "tell", "completed"}));
  EXPECT_EQ(frames_of(state_.samples), "100 102 ");
  EXPECT_EQ(frames_of(state_.skipped_frames), "101 ");

  ScriptedView other;
  // A second run on the same state, with its own view, refuses a sample whose frame is not in the
  // plan; it only warns and does not start.
  MeasurementRun refused(state_, other);
  first.frame = 99;  // not a frame of this plan
  EXPECT_FALSE(refused.resume({first}, {}, std::nullopt));
  ASSERT_EQ(other.log.size(), 1u);
  EXPECT_EQ(other.log[0], "warn");
  EXPECT_FALSE(refused.running());
}

TEST_F(MeasurementRunTest, StartIsRefusedBeforeAnythingChanges) {
  const struct {
    const char* name;
    void (*spoil)(RunState&);
    std::optional<long long> last_frame;
    const char* told;
  } cases[] = {
      {"no set-up", [](RunState& s) { s.calibration.complete = false; }, std::nullopt,
       "The setup must be OK to proceed.  Return to the setup screen and create a valid setup"},
      {"no plan", [](RunState& s) { s.sample_count = 0; }, std::nullopt,
       "There are no frames to measure. Select the start and end frames of the pass on this "
       "screen first."},
      {"a video too short", [](RunState&) {}, 101,
       "Frame 102 is to be measured, but the open video has frames 0 to 101 only. Select the "
       "start and end frames of the pass in this video again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a copy, so the fixture's valid state is left for the two starts after the
    // loop.
    RunState state = state_;
    c.spoil(state);
    ScriptedView view;
    MeasurementRun run(state, view);
    EXPECT_FALSE(run.start(c.last_frame));
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_EQ(view.told[0], c.told);
    // A refused start tells one message and does nothing else; in particular it writes no listing.
    EXPECT_EQ(view.log.size(), 1u) << "nothing but the refusal";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "deviation.txt"));
  }
  // The video's last frame itself is a frame to measure.
  EXPECT_TRUE(run_.start(102));
  // One measurement at a time.
  EXPECT_FALSE(run_.start(std::nullopt));
}

TEST_F(MeasurementRunTest, FullPathFilesByFrameAndSummarisesWithoutTheSkipped) {
  // all_frames measures every frame_interval-th frame from frames.start to frames.selected instead
  // of the plan's frames, here 10, 16 and 22.
  state_.details.all_frames = true;
  state_.frames.start = 10;
  state_.frames.selected = 22;
  state_.details.frame_interval = 6;  // frames 10, 16, 22
  view_.answers = {RunAnswer::Ignore};
  ASSERT_TRUE(run_.start(std::nullopt));
  play({"shown", "record", "fail", "shown", "record"});
  EXPECT_EQ(view_.log,
            (std::vector<std::string>{"begin", "land 10", "present 10", "recorded 10", "land 16",
                                      "ask retry/ignore/abort", "land 22", "present 22 back",
                                      "recorded 22", "warn", "completed"}));
  // Deviations are filed by frame number. The summary's mean, (0 + 0.02) / 2 = 0.01, counts only
  // the two recorded frames and leaves skipped frame 16 out.
  EXPECT_EQ(state_.sample_deviation[22], 0.02);
  EXPECT_EQ(file_bytes(folder_ / "boatpath.txt"),
            "Boat Path Deviation\r\nMean Absolute Deviation: 0.01\r\n"
            "Max deviation of 0.02 at frame 22\r\n");
  // This mode writes boatpath.txt, not deviation.txt, ends with a warning rather than a plain
  // message, and leaves pass_measured false.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "deviation.txt"));
  EXPECT_FALSE(state_.pass_measured);
}

}  // namespace
}  // namespace pathvane

#include "video/sequencer.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <vector>

#include "app/number_text.h"
#include "app/program.h"
#include "app/start_screen.h"
#include "calibration/calibration_state.h"
#include "measure/measure_line.h"
#include "measure/measure_screen.h"
#include "platform/operator_dialogs.h"
#include "platform/player_widget.h"
#include "platform/text_file.h"
#include "video/sequence_logic.h"
#include "video/video_screen.h"

namespace pathvane {
namespace {

// The video screen as the cycle sees it.
class VideoScreenCycle final : public CycleVideo {
 public:
  explicit VideoScreenCycle(VideoScreen& screen) : screen_(screen) {}

  QString start_frame_text() override { return field_text("txtStartFrame"); }
  QString end_frame_text() override { return field_text("txtEndFrame"); }

  std::optional<std::string> position_on(long long frame) override {
    PlayerWidget& player = screen_.player();
    const QString reply =
        player.SendMCIString(QStringLiteral("play from %1 to %2 wait").arg(frame + 2).arg(frame));
    if (reply.startsWith(QStringLiteral("error: "))) return reply.mid(7).toStdString();
    // A frame past the end of the video is clamped to its last frame, without an error.
    if (player.position() != frame) {
      return "The player shows frame " + std::to_string(player.position()) + " instead.";
    }
    return std::nullopt;
  }

  std::optional<long long> frame_on_screen() override {
    const PlayerWidget& p = screen_.player();
    if (p.FileName().isEmpty() || p.frame_count() <= 0) return std::nullopt;
    return p.position();
  }

  std::optional<long long> last_frame() override {
    const PlayerWidget& p = screen_.player();
    if (p.FileName().isEmpty() || p.frame_count() <= 0) return std::nullopt;
    return p.frame_count() - 1;
  }

  bool capture() override { return screen_.Capture_Desktop(); }

  void prepare(long long frame) override { screen_.player().prepare(static_cast<double>(frame)); }

  QWidget& screen() override { return screen_; }

 private:
  QString field_text(const char* name) const {
    const QObject* field = screen_.findChild<QObject*>(name);
    return field ? field->property("text").toString() : QString();
  }

  VideoScreen& screen_;
};

// One frame to measure.
struct Step {
  int sample = 0;  // sample number k (record path); 0 in full path
  long long frame = 0;
  double distance = 0;  // metres from the start gate
};

QString qtext(const std::string& s) {
  return QString::fromStdString(s);
}

enum class Wait { Recorded, Abandoned };

// Yields to the event loop until the operator records or abandons the sample.
Wait wait_for_operator(Program& program, MeasureScreen& measure) {
  QEventLoop loop;
  bool abandoned = false;
  QObject::connect(&measure, &MeasureScreen::recorded, &loop, &QEventLoop::quit);
  QObject::connect(&measure, &MeasureScreen::abandon_requested, &loop, [&] {
    abandoned = true;
    loop.quit();
  });
  measure.set_waiting(true);
  measure.announce_sample_ready();
  if (program.state().deviation_recorded == 0 && !abandoned) loop.exec();
  measure.set_waiting(false);
  // Leaving the loop without a record (the program is ending) abandons the run too.
  if (abandoned || program.state().deviation_recorded == 0) return Wait::Abandoned;
  return Wait::Recorded;
}

// What the operator wants done about a planned frame that could not be shown.
enum class Landing { Shown, Skipped, Abandoned };

// Puts the video on the frame; while it cannot be shown, asks the operator what to do.
Landing land_on(CycleVideo& video, long long frame) {
  std::optional<std::string> failure = video.position_on(frame);
  while (failure) {
    const DialogAnswer answer = ask_abort_retry_ignore(
        "Frame " + std::to_string(frame) + " of the plan could not be shown, so it cannot be " +
            "measured. " + *failure +
            "\n\nRetry shows the frame again, Ignore goes on without a sample for this frame, "
            "Abort abandons the measurement and keeps the previous results.",
        DialogIcon::Exclamation);
    if (answer == DialogAnswer::Abort) return Landing::Abandoned;
    if (answer == DialogAnswer::Ignore) return Landing::Skipped;
    failure = video.position_on(frame);
  }
  return Landing::Shown;
}

// The frames that were skipped, as a sentence for the operator ("" when none).
std::string skipped_note(const std::vector<long long>& skipped) {
  if (skipped.empty()) return "";
  std::string frames;
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    if (i > 0) frames += ", ";
    frames += std::to_string(skipped[i]);
  }
  return skipped.size() == 1 ? "Frame " + frames + " could not be shown and has no sample."
                             : std::to_string(skipped.size()) +
                                   " frames could not be shown and have no sample: " + frames + ".";
}

bool running = false;

}  // namespace

void run_sequence(Program& program) {
  VideoScreenCycle video(program.video_screen());
  run_sequence(program, video);
}

void run_sequence(Program& program, CycleVideo& video) {
  if (running) return;  // one measurement at a time
  RunState& state = program.state();
  if (state.setup_complete == 0) {
    show_message(
        "The setup must be OK to proceed.  Return to the setup screen and create a valid setup");
    return;
  }
  const PassDetails details = program.start_screen().details();
  const bool towards = details.towards_camera;
  const bool full_path = details.all_frames;

  // The frames to measure, refused before anything changes when they do not fit.
  std::vector<Step> steps;
  if (full_path) {
    // The fields are checked as numbers before any frame list is made or any number is
    // turned into an integer.
    const double start = round_half_even(number_value(video.start_frame_text().toStdString()));
    const double end = round_half_even(number_value(video.end_frame_text().toStdString()));
    if (auto refusal = full_path_refusal(start, end, details.frame_interval)) {
      show_message(*refusal, DialogIcon::Exclamation);
      return;
    }
    const int path_start = static_cast<int>(start);
    const int path_end = static_cast<int>(end);
    for (int f : full_path_frames(path_start, path_end, details.frame_interval)) {
      steps.push_back({0, f, full_path_distance(f, path_start, path_end)});
    }
  } else {
    if (auto refusal = record_plan_refusal(state)) {
      show_message(*refusal, DialogIcon::Exclamation);
      return;
    }
    const int count = static_cast<int>(state.sample_count);
    for (int k = 1; k <= count; ++k) {
      steps.push_back({k, static_cast<long long>(state.sample_frame[k]), state.sample_distance[k]});
    }
  }

  // Every frame to measure must be a frame of the open video.
  if (const std::optional<long long> last = video.last_frame()) {
    for (const Step& step : steps) {
      if (step.frame < 0 || step.frame > *last) {
        show_message("Frame " + std::to_string(step.frame) +
                         " is to be measured, but the open video has frames 0 to " +
                         std::to_string(*last) +
                         " only. Select the start and end frames of the pass in this video "
                         "again.",
                     DialogIcon::Exclamation);
        return;
      }
    }
  }

  // Every line the cycle will place must have an image on the picture.
  const Coefficients coefficients = current_coefficients(state);
  const double sign = course_y_sign(state.point_survey_y);
  const auto start_line =
      course_to_screen(coefficients, kReferenceLineX, start_line_course_y(towards, sign));
  if (!start_line) {
    show_message(
        "The set-up cannot place the measurement line at the start gate on the picture: the "
        "calibration has no image there. Check the setup and press Complete again.",
        DialogIcon::Exclamation);
    return;
  }
  std::vector<MappedPoint> guides;
  for (const Step& step : steps) {
    const auto guide = course_to_screen(coefficients, kReferenceLineX,
                                        guide_line_course_y(towards, sign, step.distance));
    if (!guide) {
      show_message("The set-up cannot place the guide line for frame " +
                       std::to_string(step.frame) + " (" + distance_text(step.distance) +
                       " m from the start gate) on the picture: the calibration has no image "
                       "there. Check the setup and press Complete again.",
                   DialogIcon::Exclamation);
      return;
    }
    guides.push_back(*guide);
  }

  running = true;
  QPointer<MeasureScreen> measure = &program.measure_screen();
  QPointer<QWidget> video_screen = &video.screen();

  // The measurement line starts at the start gate; the operator moves it from there.
  state.course_x = kReferenceLineX;
  state.course_y = start_line_course_y(towards, sign);
  state.map_denominator = start_line->denominator;
  state.screen_x = start_line->x;
  state.screen_y = start_line->y;
  MeasureLine& line = measure->measure_line();
  line.set_ends(start_line->x, line.y1(), start_line->x, line.y2());

  // The measurement works on its own copy of the results; the run state takes it only
  // when every frame has been recorded.
  MeasurementResults results;
  results.sample_deviation = state.sample_deviation;
  results.buoys = state.buoys;
  results.buoys.clear_counts();
  results.current_buoy = 0;

  bool abandoned = false;
  std::vector<long long> skipped;    // frames that could not be shown
  std::vector<int> measured_frames;  // full path: the frames with a sample
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const Landing landing = land_on(video, step.frame);
    if (landing == Landing::Abandoned) {
      abandoned = true;
      break;
    }
    if (landing == Landing::Skipped) {
      skipped.push_back(step.frame);
      continue;
    }
    // The next frame decodes in the background while this one is shown and measured.
    if (i + 1 < steps.size()) video.prepare(steps[i + 1].frame);
    if (!full_path) {
      QCoreApplication::processEvents();
      QApplication::clipboard()->clear();
    }
    video.capture();
    if (!measure) break;

    state.deviation_recorded = 0;
    measure->Timer2_Timer();  // the new frame at once, not at the next refresh
    if (!full_path) measure->set_sample_text(QString::number(step.sample));
    const auto shown = video.frame_on_screen();
    measure->set_frame_text(QString::number(shown ? *shown : step.frame));
    measure->set_distance_text(qtext(distance_text(step.distance)));
    const MappedPoint& guide = guides[i];
    state.course_x = kReferenceLineX;
    state.course_y = guide_line_course_y(towards, sign, step.distance);
    state.map_denominator = guide.denominator;
    state.screen_x = guide.x;
    state.screen_y = guide.y;
    measure->guide_line().set_ends(guide.x - kGuideHalfLength, guide.y, guide.x + kGuideHalfLength,
                                   guide.y);
    // The measurement screen stays up from the first frame to the last: each frame only
    // repaints its picture, lines and fields.
    if (!measure->isVisible()) {
      measure->show();
      measure->raise();
      measure->activateWindow();
    }
    if (video_screen && video_screen->isVisible()) video_screen->hide();
    QCoreApplication::processEvents();
    if (!measure) break;

    if (wait_for_operator(program, *measure) == Wait::Abandoned) {
      abandoned = true;
      break;
    }
    const double deviation = number_value(measure->deviation_text().toStdString());
    if (full_path) {
      results.sample_deviation.set(static_cast<int>(step.frame), deviation);
      measured_frames.push_back(static_cast<int>(step.frame));
    } else {
      results.store_record_sample(step.sample, deviation, std::fabs(state.course_y), towards);
    }
  }
  running = false;

  // Back to the video screen, shown before the measurement screen goes so that the
  // program never stands without a window (which would end it).
  if (video_screen) video_screen->show();
  if (measure) measure->hide();
  if (abandoned || !measure) return;

  state.sample_deviation = results.sample_deviation;
  if (full_path) {
    state.buoys.clear_counts();
    if (measured_frames.empty()) {
      // A summary of no frames would read as a perfect path.
      show_message("No frame of the boat path could be shown, so no summary was written. " +
                       skipped_note(skipped),
                   DialogIcon::Exclamation);
      return;
    }
    const auto written = append_lines(
        program.working_file("boatpath.txt"),
        boatpath_lines(summarize_full_path(measured_frames, results.sample_deviation)));
    if (!skipped.empty()) {
      show_message(
          "The boat path summary leaves out the frames that were skipped. " + skipped_note(skipped),
          DialogIcon::Exclamation);
    }
    if (!written.ok) {
      show_message("The boat path summary could not be written to boatpath.txt: " + written.error,
                   DialogIcon::Exclamation);
    }
    return;
  }
  state.buoys = results.buoys;
  state.current_buoy = results.current_buoy;
  std::string completion = completion_message(results);
  if (!skipped.empty()) completion += "\n\n" + skipped_note(skipped);
  show_message(completion);
  state.pass_measured = 1;
  const auto written =
      replace_lines(program.working_file("deviation.txt"), deviation_listing(results.buoys));
  if (!written.ok) {
    show_message("The deviations could not be written to deviation.txt: " + written.error,
                 DialogIcon::Exclamation);
  }
}

}  // namespace pathvane

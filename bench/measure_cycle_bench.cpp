// The measuring cycle on a whole pass: how long the operator waits from "Record
// Deviation" until the next frame stands on the measurement screen, against landings on
// the same frames, in the same order, in the same run:
//   bare libav   seek to the keyframe at or before the frame, decode to it, convert it
//                once (one thread): the floor any player stands on;
//   player       the player's land_on on the video screen: it returns once the frame is
//                decoded and painted in the player.
//
//   make build-release && build/release/bench/bench_measure_cycle [--pass sample|1080p|4k]
//
// The passes: the sample beside the program (720 x 480 MJPEG), and the tower passes the
// tests render (1920 x 1080 60 fps H.264, 3840 x 2160 HEVC): render them first with
//   cmake --build build/release --target pathvane_hd_passes
//
// Two pairs are measured:
//   first visit  the player keeps no decoded frame at the start, so every frame is decoded
//                when it is reached, as when a pass is measured once (the goal's figure);
//   revisit      every frame of the plan was decoded before and is kept: what is left is
//                converting, capturing and painting.
// At the end it prints the ratios and the process's peak memory (Linux: VmHWM).
//
// The cycle is driven as the operator drives it: the start screen's file and Next Screen,
// the video screen's Selected Frame, Stop and Select buttons, Proceed to Measure, and a
// scripted operator who presses Record Deviation as soon as each frame is shown.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/measuring_cycle.h"
#include "bare_libav.h"
#include "app/program.h"
#include "core/setup_file.h"
#include "media/ffmpeg_log.h"
#include "screens/measure_screen.h"
#include "platform/app_folders.h"
#include "platform/operator_dialogs.h"
#include "platform/player_widget.h"
#include "support/pass_truth.h"
#include "screens/video_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pass measured: its video and its setup file.
struct BenchPass {
  std::string label;
  std::filesystem::path video;
  std::filesystem::path setup;
};
BenchPass kPass;

// Answers every question with OK or Yes, so that nothing waits for a person.
class AgreeingDialogs final : public pathvane::OperatorDialogs {
 public:
  pathvane::DialogAnswer message(const pathvane::MessageRequest& request) override {
    last_message = request.text;
    if (request.text.rfind("Error number", 0) == 0) ++failed_captures;
    return request.buttons == pathvane::DialogButtons::YesNo ? pathvane::DialogAnswer::Yes
                                                             : pathvane::DialogAnswer::Ok;
  }
  std::optional<std::string> input(const pathvane::InputRequest&) override { return {}; }
  std::optional<std::string> choose_file(const pathvane::FileRequest&) override { return {}; }
  static inline std::string last_message;
  static inline int failed_captures = 0;
};

template <typename T>
T* child(const char* screen, const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == screen) return w->findChild<T*>(name);
  }
  return nullptr;
}

void click(const char* screen, const char* name) {
  if (auto* b = child<QAbstractButton>(screen, name)) b->click();
}

void go_to_frame(int frame) {
  child<QLineEdit>("fSelect", "Text1")->setText(QString::number(frame));
  click("fSelect", "cmdControl_1");
}

// One program, opened on the sample pass with the pass selected and the standard set-up.
struct Session {
  pathvane::Program* program = nullptr;
  std::vector<long long> frames;  // frames shown by the last cycle, in order
  bool ready = false;
  std::string error;

  Session() {
    pathvane::install_dialogs(std::make_unique<AgreeingDialogs>());
    const auto folder = std::filesystem::temp_directory_path() / "pathvane_bench_measure";
    std::filesystem::create_directories(folder);
    pathvane::set_program_folder(folder.string());
    program = &pathvane::start_program();
    int start = 0, end = 0;
    try {
      const pathvane::testing::PassTruth truth =
          pathvane::testing::read_pass_truth(kPass.video);
      if (truth.buoys.empty()) throw std::runtime_error("no buoys in the sample pass truth");
      start = truth.buoys.front().start_frame;
      end = truth.buoys.front().end_frame;
    } catch (const std::exception& e) {
      error = e.what();
      return;
    }
    child<QLineEdit>("Form1", "txtCapturedFiles")
        ->setText(QString::fromStdString(kPass.video.string()));
    click("Form1", "Command1");
    child<QAbstractButton>("fSelect", "cb800x600")->setChecked(true);
    go_to_frame(start);
    click("fSelect", "btnSelectStart");
    go_to_frame(end);
    click("fSelect", "btnSelectLast");
    const auto setup = pathvane::read_setup_file(kPass.setup);
    if (!setup.setup) {
      error = setup.error;
      return;
    }
    pathvane::RunState& s = program->state();
    s.calibration.coefficients = setup.setup->coefficients;
    s.calibration.points = setup.setup->points;
    s.calibration.complete = true;
    if (s.sample_count < 2) {
      error = "no measurement plan for the pass";
      return;
    }
    ready = true;
  }
  ~Session() {
    pathvane::stop_program();
    pathvane::install_dialogs(nullptr);
  }

  // Runs one whole measurement; returns the mean time from Record Deviation to the next
  // frame ready, in seconds. first_visit: the player starts with no decoded frames kept,
  // so that every frame is decoded as it is reached, as when a pass is measured once.
  double run_cycle(bool first_visit) {
    pathvane::MeasureScreen& measure = program->measure_screen();
    if (first_visit) program->video_screen().player().forget_decoded_frames();
    frames.clear();
    double total = 0;
    int intervals = 0;
    Clock::time_point recorded_at{};
    bool have_record = false;
    auto connection = QObject::connect(&measure, &pathvane::MeasureScreen::sample_ready, [&] {
      const auto ready_at = Clock::now();
      if (have_record) {
        total += std::chrono::duration<double>(ready_at - recorded_at).count();
        ++intervals;
      }
      frames.push_back(child<QLineEdit>("Measure", "txtFrame")->text().toLongLong());
      // The operator records once the event loop has run again (the frame is painted),
      // as a person does, and the time runs from the press of the button.
      QTimer::singleShot(0, &measure, [&] {
        recorded_at = Clock::now();
        have_record = true;
        click("Measure", "Command1");
      });
    });
    click("fSelect", "btnGoToMeasure");
    while (program->cycle().running()) QCoreApplication::processEvents();
    QObject::disconnect(connection);
    return intervals > 0 ? total / intervals : 0;
  }

  // The player alone on the video screen landing on the same frames in the same order:
  // each landing returns once the frame is decoded and painted. first_visit as for the
  // cycle.
  double run_landing(bool first_visit) {
    pathvane::VideoScreen& screen = program->video_screen();
    auto& player = screen.player();
    if (frames.size() < 2) return 0;
    screen.show();
    QCoreApplication::processEvents();  // on the screen, so that each landing paints
    if (first_visit) player.forget_decoded_frames();
    auto land = [&](long long f) { player.land_on(f); };
    land(frames.front());
    const auto t0 = Clock::now();
    for (std::size_t i = 1; i < frames.size(); ++i) land(frames[i]);
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    return total / static_cast<double>(frames.size() - 1);
  }

  // Bare libav landing on the same frames in the same order, each from its keyframe.
  double run_bare() {
    if (frames.size() < 2) return 0;
    pathvane::bench::BareDecoder bare(kPass.video);
    const auto t0 = Clock::now();
    for (const long long f : frames) bare.land(static_cast<int>(f));
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    return total / static_cast<double>(frames.size());
  }
};

Session* session = nullptr;

// Mean times of the last run of each kind, seconds.
struct Means {
  double cycle = 0;
  double landing = 0;
};
double bare_mean = 0;
Means first_visit_means;
Means revisit_means;

double mean_of(benchmark::State& state, const std::function<double()>& once) {
  double sum = 0;
  int n = 0;
  for (auto _ : state) {
    const double t = once();
    state.SetIterationTime(t);
    sum += t;
    ++n;
  }
  return n > 0 ? sum / n : 0;
}

bool cycle_can_run(benchmark::State& state) {
  if (!session->ready) {
    state.SkipWithError(session->error.c_str());
    return false;
  }
  if (!std::filesystem::exists(kPass.video)) {
    std::fprintf(stderr,
                 "bench_measure_cycle: %s is missing; render it first with\n"
                 "  cmake --build build/release --target pathvane_hd_passes\n",
                 kPass.video.string().c_str());
    return false;
  }
  return true;
}

bool landing_can_run(benchmark::State& state) {
  if (!session->ready || session->frames.size() < 2) {
    state.SkipWithError("the cycle did not run");
    return false;
  }
  return true;
}

void check_captures(benchmark::State& state, double& mean) {
  state.counters["frames"] = static_cast<double>(session->frames.size());
  if (AgreeingDialogs::failed_captures > 0) {
    // A capture that fails skips its cropping and scaling: the figure would flatter.
    state.SkipWithError("captures failed: the screen is too small for the player");
    mean = 0;
  }
}

void BM_CycleFirstVisit(benchmark::State& state) {
  if (!cycle_can_run(state)) return;
  first_visit_means.cycle = mean_of(state, [] { return session->run_cycle(true); });
  check_captures(state, first_visit_means.cycle);
}
BENCHMARK(BM_CycleFirstVisit)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LandingFirstVisit(benchmark::State& state) {
  if (!landing_can_run(state)) return;
  first_visit_means.landing = mean_of(state, [] { return session->run_landing(true); });
}
BENCHMARK(BM_LandingFirstVisit)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CycleRevisit(benchmark::State& state) {
  if (!cycle_can_run(state)) return;
  session->run_cycle(false);  // every frame of the plan decoded and kept
  revisit_means.cycle = mean_of(state, [] { return session->run_cycle(false); });
  check_captures(state, revisit_means.cycle);
}
BENCHMARK(BM_CycleRevisit)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LandingRevisit(benchmark::State& state) {
  if (!landing_can_run(state)) return;
  revisit_means.landing = mean_of(state, [] { return session->run_landing(false); });
}
BENCHMARK(BM_LandingRevisit)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BareLibavLanding(benchmark::State& state) {
  if (!landing_can_run(state)) return;
  try {
    bare_mean = mean_of(state, [] { return session->run_bare(); });
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}
BENCHMARK(BM_BareLibavLanding)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void print_ratio(const char* what, const Means& m, const char* goal) {
  if (m.cycle <= 0 || m.landing <= 0) return;
  std::printf("%s: Record Deviation to next frame %.2f ms; player's landing %.2f ms; ratio %.2f",
              what, m.cycle * 1e3, m.landing * 1e3, m.cycle / m.landing);
  if (bare_mean > 0) {
    std::printf("; bare libav landing %.2f ms; ratio %.2f%s", bare_mean * 1e3,
                m.cycle / bare_mean, goal);
  }
  std::printf("\n");
}

// The process's peak resident memory in MiB (Linux), or -1.
double peak_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

// --pass sample|1080p|4k, taken out of the arguments before the benchmark library reads
// them; false on a pass it does not know.
bool choose_pass(int& argc, char** argv, const std::filesystem::path& build) {
  std::string name = "sample";
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pass" && i + 1 < argc) {
      name = argv[++i];
    } else if (a.rfind("--pass=", 0) == 0) {
      name = a.substr(7);
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  if (name == "sample") {
    kPass = {"sample pass (720 x 480 MJPEG)", build / "samples" / "SamplePass.avi",
             build / "samples" / "SlalomOK.ipt"};
  } else if (name == "1080p") {
    kPass = {"tower pass (1920 x 1080 60 fps H.264)", build / "hd_passes" / "Tower1080.mp4",
             build / "hd_passes" / "Tower1080.ipt"};
  } else if (name == "4k") {
    kPass = {"tower pass (3840 x 2160 HEVC)", build / "hd_passes" / "Tower4K.mp4",
             build / "hd_passes" / "Tower4K.ipt"};
  } else {
    std::fprintf(stderr, "bench_measure_cycle: --pass takes sample, 1080p or 4k, not %s\n",
                 name.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // An offscreen desktop of 1280 x 1024, wide enough for the sample's player, so that
  // every capture crops and scales as it does for an operator.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" PATHVANE_OFFSCREEN_CONFIG);
  }
  pathvane::quiet_ffmpeg_log();
  // The working files of the runs go to a folder of their own, removed at the end: a bench
  // run never writes into the operator's data folder.
  QTemporaryDir data_folder;
  if (!data_folder.isValid()) {
    std::fprintf(stderr, "bench_measure_cycle: no temporary data folder\n");
    return 2;
  }
  qputenv(pathvane::kDataFolderVariable, data_folder.path().toLocal8Bit());
  QApplication app(argc, argv);
  const std::filesystem::path build =
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "..";
  if (!choose_pass(argc, argv, build)) return 2;
  std::printf("Measuring the %s: %s\n", kPass.label.c_str(), kPass.video.string().c_str());
  benchmark::Initialize(&argc, argv);
  Session s;
  session = &s;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratio("Frames met for the first time", first_visit_means, " (goal: at most 1.5)");
  print_ratio("Frames decoded before", revisit_means, "");
  std::printf("Peak memory of the process: %.0f MiB\n", peak_mib());
  session = nullptr;
  return 0;
}

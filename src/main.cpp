/*
 * Starts the program: answers --version and --help without a display, then builds the Qt
 * application, rejects arguments Qt left behind, and runs the event loop between start_program and
 * stop_program. With --quit-after-start, a zero-delay timer prints where the files are and exits
 * with report_start's status.
 */
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/program.h"
#include "media/ffmpeg_log.h"
#include "platform/app_folders.h"
#include "screens/start_screen.h"

namespace {

constexpr const char* kUsage =
    "Usage: pathvane [--version] [--help] [--quit-after-start]\n"
    "\n"
    "Video Slalom Pathvane measures the towboat's path in a water-ski slalom pass from a\n"
    "video filmed by a fixed camera.\n"
    "\n"
    "  --version           print the program's version and exit\n"
    "  --help              print this text and exit\n"
    "  --quit-after-start  start, show the start screen, say where the program's files and\n"
    "                      the working files are, and exit (0 when the sample pass is found)\n"
    "\n"
    "The working files (logs, listings, pass files) go to the folder named by the\n"
    "environment variable PATHVANE_DATA_DIR, else to the per-user data folder\n"
    "(~/.local/share/pathvane on Linux).\n";

// What start-up checks report once the start screen is shown; the exit status.
int report_start() {
  // No running program gives status 1, the same as a hidden screen or a missing sample.
  pathvane::Program* program = pathvane::running_program();
  if (!program) return 1;
  const std::filesystem::path sample = program->program_file("samples/SamplePass.avi");
  const bool shown = program->start_screen().isVisible();
  std::error_code ec;
  // With the error_code overload a filesystem failure does not throw and counts as missing.
  const bool found = std::filesystem::is_regular_file(sample, ec);
  std::printf("Start screen: %s\n", shown ? "shown" : "not shown");
  std::printf("Program files: %s\n", program->state().folders.program.c_str());
  std::printf("Working files: %s\n", program->state().folders.working.c_str());
  std::printf("Sample pass: %s (%s)\n", sample.string().c_str(), found ? "found" : "missing");
  std::fflush(stdout);
  return shown && found ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window system is asked for: these work without a display.
  bool quit_after_start = false;
  // Raw argv is scanned first: --version or --help exits at once, whichever comes first.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--version") {
      std::printf("pathvane %s\n", pathvane::Program::version().c_str());
      return 0;
    }
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--quit-after-start") quit_after_start = true;
  }

  pathvane::quiet_ffmpeg_log();
  // QApplication removes the options it handles from argc and argv, so the next loop sees only the
  // rest.
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Pathvane");
  QCoreApplication::setApplicationName("Video Slalom Pathvane");
  // What Qt did not take for itself.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--quit-after-start") {
      std::fprintf(stderr, "pathvane: unknown argument \"%s\"\n\n%s", argv[i], kUsage);
      // Status 2 marks bad usage, apart from report_start's 1.
      return 2;
    }
  }
  pathvane::start_program();
  if (quit_after_start) {
    // The timer fires inside the running event loop, after start_program.
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(report_start()); });
  }
  const int status = QApplication::exec();
  pathvane::stop_program();
  return status;
}

#include "app/program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "app/measured_video.h"
#include "app/measuring_cycle.h"
#include "app/pass_exports.h"
#include "app/pass_opener.h"
#include "app/pass_session.h"
#include "app/video_screen_cycle.h"
#include "app/working_folder.h"
#include "platform/file_hasher.h"
#include "platform/operator_dialogs.h"
#include "platform/player_widget.h"
#include "platform/stored_picture.h"
#include "screens/manual_screen.h"
#include "screens/measure_screen.h"
#include "screens/results_screen.h"
#include "screens/setup_screen.h"
#include "screens/start_screen.h"
#include "screens/video_screen.h"

namespace pathvane {
namespace {

void bring_up(QWidget& screen) {
  screen.show();
  screen.raise();
}

}  // namespace

Program::Program(std::string program_folder, std::string user_data_folder)
    : user_data_folder_(std::move(user_data_folder)), hasher_(std::make_unique<FileHasher>()) {
  state_.folders.program = std::move(program_folder);
  connect(hasher_.get(), &FileHasher::finished, this, &Program::on_hash);
  PassOpenerHandlers opened;
  opened.busy = [this](const QString& what) { start_screen().set_busy(what); };
  opened.idle = [this] {
    if (start_) start_->set_idle();
  };
  opened.view = [this](const PassRecord& record, const std::filesystem::path& file,
                       const std::string& note) { view_pass(record, file, note); };
  opened.resume = [this](PassRecord record, const std::filesystem::path& file,
                         const std::filesystem::path& video) {
    resume_pass(std::move(record), file, video);
  };
  opener_ = std::make_unique<PassOpener>(*hasher_, std::move(opened));
}

Program::~Program() {
  opener_.reset();
  hasher_.reset();
  cycle_.reset();
  cycle_video_.reset();
  results_.reset();
  unloaded_results_.reset();
  measure_.reset();
  setup_.reset();
  video_.reset();
  manual_.reset();
  start_.reset();
}

void Program::start() {
  choose_working_folder(state_.folders, user_data_folder_);
  session_ = std::make_unique<PassSession>(state_, opened_video_,
                                           spare_pass_folders(user_data_folder_));
  const QScreen* screen = QGuiApplication::primaryScreen();
  state_.screen_width_px = screen ? screen->geometry().width() : 0;
  StartScreen& start = start_screen();
  measure_screen();  // loaded hidden: its timers run from now on
  state_.pass_measured = false;
  start.show();
}

StartScreen& Program::start_screen() {
  if (!start_) {
    start_ = std::make_unique<StartScreen>(state_.details, state_.folders);
    connect(start_.get(), &StartScreen::next_requested, this, &Program::open_video);
    connect(start_.get(), &StartScreen::manual_requested, this, &Program::show_manual);
    connect(start_.get(), &StartScreen::exit_requested, this, &Program::end);
    connect(start_.get(), &StartScreen::open_pass_requested, this, &Program::open_pass);
  }
  return *start_;
}

ManualScreen& Program::manual_screen() {
  if (!manual_) manual_ = std::make_unique<ManualScreen>();
  return *manual_;
}

VideoScreen& Program::video_screen() {
  if (!video_) {
    video_ = std::make_unique<VideoScreen>(state_);
    VideoScreen* video = video_.get();
    video->set_setup_binding(&setup_binding_);
    connect(video, &VideoScreen::setup_requested, this, &Program::show_setup);
    connect(video, &VideoScreen::measure_requested, this, &Program::start_measurement);
    connect(video, &VideoScreen::video_opened, this, &Program::on_video_opened);
    connect(video, &VideoScreen::results_requested, this, &Program::show_results);
    connect(video, &VideoScreen::start_requested, this, &Program::show_start);
    connect(video, &VideoScreen::close_requested, this, &Program::end);
    // The frames of a pass opened from its file before the screen was made.
    const FrameSelection& f = state_.frames;
    if (f.setup || f.start || f.end) video->show_selection();
    // A video the screen opened as it was made is opened as far as the program is told.
    if (!video->player().FileName().isEmpty()) on_video_opened(video->player().FileName());
  }
  return *video_;
}

SetupScreen& Program::setup_screen() {
  if (!setup_) {
    setup_ = std::make_unique<SetupScreen>(state_);
    connect(setup_.get(), &SetupScreen::left, this, &Program::show_video);
    connect(setup_.get(), &SetupScreen::setup_completed, this,
            [this] { setup_binding_.bind(state_.calibration); });
  }
  return *setup_;
}

MeasureScreen& Program::measure_screen() {
  if (!measure_) {
    measure_ = std::make_unique<MeasureScreen>(state_);
    connect(measure_.get(), &MeasureScreen::left, this, &Program::show_video);
    connect(measure_.get(), &MeasureScreen::sample_ready, this, [this] {
      if (session_) session_->frame_shown();
    });
  }
  return *measure_;
}

ResultsScreen& Program::results_screen() {
  if (!results_) {
    results_ = std::make_unique<ResultsScreen>(state_);
    connect(results_.get(), &ResultsScreen::return_requested, this, &Program::leave_results);
    connect(results_.get(), &ResultsScreen::export_pdf_requested, this, &Program::export_pdf);
    connect(results_.get(), &ResultsScreen::export_csv_requested, this, &Program::export_csv);
  }
  return *results_;
}

MeasuringCycle& Program::cycle() {
  if (!cycle_) {
    cycle_video_ = std::make_unique<VideoScreenCycle>(video_screen());
    cycle_ = std::make_unique<MeasuringCycle>(state_, measure_screen(), *cycle_video_);
    session_->attach(*cycle_);
    connect(cycle_.get(), &MeasuringCycle::sample_recorded, this, [this](const Sample& sample) {
      session_->sample_recorded(sample, cycle_->current_capture().picture);
    });
    connect(cycle_.get(), &MeasuringCycle::sample_removed, session_.get(),
            [this](const Sample& sample) { session_->sample_removed(sample); });
    connect(cycle_.get(), &MeasuringCycle::finished, session_.get(),
            [this](bool completed) { session_->finished(completed); });
  }
  return *cycle_;
}

void Program::open_video(const QString& file) {
  VideoScreen& screen = video_screen();
  screen.open_from_start_screen(file.toStdString());
  // The video open now, however it came to be opened: the screen's first load opens the
  // file of the start screen before anything listens to it.
  setup_binding_.video_opened(state_.calibration, screen.player().FileName().toStdString());
  start_screen().hide();
}

void Program::show_setup(const CapturedFrame& setup_frame) {
  // The setup frame is kept with the pass, for its printed record.
  state_.pictures.setup = store_picture(setup_frame.picture, setup_frame.frame_number);
  video_screen().hide();
  // A set-up made on a picture of another size is not complete on this one.
  setup_binding_.picture_captured(state_.calibration,
                                  {setup_frame.picture.width(), setup_frame.picture.height()});
  SetupScreen& setup = setup_screen();
  setup.set_capture(setup_frame);
  // The camera's sway on the measured frames is measured against this frame.
  cycle().set_setup_frame(setup_frame);
  bring_up(setup);
}

void Program::show_results() {
  opened_.reset();  // the results of the pass measured here
  video_screen().hide();
  bring_up(results_screen());
}

void Program::show_start() {
  video_screen().hide();
  bring_up(start_screen());
}

void Program::show_video() {
  video_screen().show();
}

void Program::show_manual() {
  bring_up(manual_screen());
}

void Program::unload_results_screen() {
  if (!results_) return;
  results_->hide();
  results_->setObjectName(QString());  // the next screen found as "Results" is the new one
  // Return is clicked on the results screen itself, so it cannot be destroyed here. It
  // waits until control is back in the event loop (or until the next unload, by when
  // its own handler has long returned).
  unloaded_results_ = std::move(results_);
  QTimer::singleShot(0, this, [this] { unloaded_results_.reset(); });
}

void Program::leave_results() {
  unload_results_screen();
  if (opened_) {
    // A pass shown from its file has no video open here: back to the start screen.
    opened_.reset();
    bring_up(start_screen());
    if (video_) video_->hide();
    return;
  }
  show_video();
}

// ---------------------------------------------------------------------------------------
// The measurement and its pass file

std::string Program::version() {
  return PATHVANE_VERSION;
}

std::filesystem::path Program::pass_file() const {
  return session_ ? session_->file() : std::filesystem::path();
}

std::filesystem::path Program::pass_file_written() const {
  return session_ ? session_->target() : std::filesystem::path();
}

void Program::start_measurement() {
  MeasuringCycle& measuring = cycle();
  if (measuring.running()) return;
  PlayerVideo player;
  if (video_) {
    const PlayerWidget& p = video_->player();
    player.file = p.FileName().toStdString();
    player.frame_count = p.frame_count();
    player.frame_rate = p.frame_rate();
  }
  session_->begin(
      measured_video_facts(player, opened_video_, *hasher_, !opener_->checking_video()));
  measuring.start();
}

void Program::on_video_opened(const QString& file) {
  const std::filesystem::path path = file.toStdString();
  opened_video_.opened(path);
  // The set-up of another video is kept, but not complete on this one.
  setup_binding_.video_opened(state_.calibration, path.string());
  // A pass being opened has its own video checked; that video is opened after the check.
  if (opener_->checking_video()) return;
  if (hasher_->known(path) || hasher_->busy_with() == path) return;
  hasher_->start(path);
}

void Program::on_hash(const QString& file, const QString& sha256, const QString& error) {
  const std::string name = file.toStdString();
  const std::string sha = sha256.toStdString();
  if (opener_->hash_finished(name, sha, error.toStdString())) return;
  if (sha.empty()) return;
  // A hash of another file than the one the player opened is not the video's.
  if (opened_video_.file() == std::filesystem::path(name) &&
      hasher_->known_identity(name) != opened_video_.identity()) {
    opened_video_.tell_if_changed();
    return;
  }
  if (session_) session_->hash_known(name, sha);
  if (state_.video.file == name && state_.video.sha256.empty()) state_.video.sha256 = sha;
}

// ---------------------------------------------------------------------------------------
// Opening a pass file

bool Program::checking_pass() const { return opener_ && opener_->busy(); }

void Program::open_pass() {
  if (checking_pass()) return;
  if (cycle_ && cycle_->running()) {
    show_message("A measurement is running: finish or abandon it before opening a pass file.",
                 DialogIcon::Exclamation);
    return;
  }
  opener_->open(state_.folders.working);
}

void Program::show_opened_setup(const PassRecord& record) {
  CapturedFrame setup_picture;
  setup_picture.picture = picture_of(record.pictures.setup);
  setup_picture.frame_number = record.pictures.setup.frame;
  setup_screen().show_opened_setup(setup_picture);
}

void Program::view_pass(const PassRecord& record, const std::filesystem::path& file,
                        const std::string& note) {
  load_pass(record, state_);
  start_screen().show_details(state_.details);
  if (video_) {
    video_->show_selection();
    video_->hide();
  }
  show_opened_setup(record);
  unload_results_screen();
  opened_ = record;
  opened_file_ = file;
  opened_note_ = note;
  ResultsScreen& results = results_screen();
  results.set_note(QString::fromStdString(note), !record.complete());
  bring_up(results);
  start_screen().hide();
  // The report is worked out again from the samples; a stored one that reads otherwise
  // (a file of another version of the program) is pointed out.
  if (record.results &&
      pass_results(state_, measurement_date(state_, now())).report != record.results->report) {
    show_message("The report worked out from the samples of \"" + file.filename().string() +
                     "\" differs from the report stored in it by version " +
                     record.program_version + " of the program. The screen shows the report " +
                     "worked out now.",
                 DialogIcon::Information);
  }
}

void Program::resume_pass(PassRecord record, const std::filesystem::path& file,
                          const std::filesystem::path& video) {
  opened_.reset();
  record.video.file = video.string();
  record.details.video_file = video.string();
  // The video first: opening a video forgets the frames selected in another one, and
  // the pass brings its own.
  open_video(QString::fromStdString(video.string()));
  load_pass(record, state_);
  start_screen().show_details(state_.details);
  unload_results_screen();
  VideoScreen& screen = video_screen();
  screen.show_selection();
  show_opened_setup(record);
  if (screen.player().FileName().isEmpty()) return;  // the video screen has said why
  setup_binding_.bind(state_.calibration);           // the pass's own set-up, on its own video
  session_->resume(record, file);
  cycle().resume(record.samples, record.skipped_frames);
}

// ---------------------------------------------------------------------------------------
// Export PDF and Export CSV

void Program::export_pdf() {
  const std::optional<std::string> written =
      export_pass_pdf(state_, [this](DossierFacts& facts) {
        if (opened_) {
          facts.pass_file = opened_file_.string();
          // A pass opened read only says why under its title.
          if (!opened_->complete()) facts.note = opened_note_;
          return *opened_;
        }
        facts.pass_file = session_->complete_pass_file().string();
        return state_pass_record(state_, facts.printed, version());
      });
  if (written && results_) results_->show_exported("PDF", QString::fromStdString(*written));
}

void Program::export_csv() {
  const std::optional<std::string> written = export_samples_csv(state_);
  if (written && results_) results_->show_exported("CSV", QString::fromStdString(*written));
}

std::filesystem::path Program::working_file(const std::string& name) const {
  return state_.folders.working_file(name);
}

std::filesystem::path Program::program_file(const std::string& name) const {
  return state_.folders.program_file(name);
}

void Program::end() {
  ended_ = true;
  QCoreApplication::exit(0);
}

}  // namespace pathvane

#include "app/program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <system_error>

#include "app/measuring_cycle.h"
#include "app/pass_dossier.h"
#include "app/pass_recorder.h"
#include "app/video_screen_cycle.h"
#include "core/pass_csv.h"
#include "core/pass_opening.h"
#include "core/text_file.h"
#include "platform/app_folders.h"
#include "platform/file_hasher.h"
#include "platform/operator_dialogs.h"
#include "platform/pass_file.h"
#include "platform/pass_file_lock.h"
#include "platform/pass_file_place.h"
#include "platform/pass_file_reader.h"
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

std::string& program_folder_override() {
  static std::string folder;
  return folder;
}

std::string& user_data_folder_override() {
  static std::string folder;
  return folder;
}

std::unique_ptr<Program>& the_program() {
  static std::unique_ptr<Program> program;
  return program;
}

// The video screen as the measuring cycle sees it.
void bring_up(QWidget& screen) {
  screen.show();
  screen.raise();
}

}  // namespace

Program::Program(std::string program_folder, std::string user_data_folder)
    : user_data_folder_(std::move(user_data_folder)),
      hasher_(std::make_unique<FileHasher>()),
      reader_(std::make_unique<PassFileReader>()) {
  state_.folders.program = std::move(program_folder);
  connect(hasher_.get(), &FileHasher::finished, this, &Program::on_hash);
}

Program::~Program() {
  reader_.reset();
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
  choose_working_folder();
  // Where a pass file goes when the working folder will not take it.
  std::error_code ec;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  std::vector<std::filesystem::path> spare{user_data_folder_};
  if (!ec) spare.push_back(temporary / "Pathvane");
  recorder_ = std::make_unique<PassRecorder>(std::move(spare));
  const QScreen* screen = QGuiApplication::primaryScreen();
  state_.screen_width_px = screen ? screen->geometry().width() : 0;
  StartScreen& start = start_screen();
  measure_screen();  // loaded hidden: its timers run from now on
  state_.pass_measured = false;
  start.show();
}

void Program::choose_working_folder() {
  // Logs, listings and pass files go to the per-user folder, wherever the program is
  // installed; a temporary folder stands in when that one cannot be written.
  Folders& folders = state_.folders;
  std::error_code ec;
  std::filesystem::create_directories(user_data_folder_, ec);
  folders.working = user_data_folder_;
  if (folder_is_writable(folders.working)) return;
  const std::filesystem::path spare = std::filesystem::temp_directory_path(ec) / "pathvane";
  std::filesystem::create_directories(spare, ec);
  folders.working = spare.string();
  show_message("The folder \"" + user_data_folder_ +
                   "\" cannot be written. Logs, listings and setup files go to \"" +
                   folders.working + "\" instead.",
               DialogIcon::Information);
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
    connect(measure_.get(), &MeasureScreen::sample_ready, this, &Program::frame_shown);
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
    connect(cycle_.get(), &MeasuringCycle::sample_recorded, this, &Program::on_sample_recorded);
    connect(cycle_.get(), &MeasuringCycle::sample_removed, this, &Program::on_sample_removed);
    connect(cycle_.get(), &MeasuringCycle::finished, this, &Program::on_measurement_finished);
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
  return recorder_ ? recorder_->file() : std::filesystem::path();
}

std::filesystem::path Program::pass_file_written() const {
  return recorder_ ? recorder_->target() : std::filesystem::path();
}

VideoFacts Program::open_video_facts() {
  VideoFacts facts;
  if (!video_) return facts;
  const PlayerWidget& player = video_->player();
  facts.file = player.FileName().toStdString();
  if (facts.file.empty()) return facts;
  facts.frame_count = player.frame_count();
  facts.frame_rate = player.frame_rate();
  // The size and hash of the file decoded: the one opened, whatever is under its name now.
  const std::filesystem::path path = facts.file;
  if (opened_video_.file() == path && opened_video_.identity()) {
    facts.size = opened_video_.identity()->size;
  } else {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) facts.size = size;
  }
  if (opened_video_.tell_if_changed()) {
    // Kept only when it was worked out on the file opened.
    if (opened_video_.identity()) {
      facts.sha256 = hasher_->known_as(path, *opened_video_.identity()).value_or("");
    }
    return facts;
  }
  if (const std::optional<std::string> sha = hasher_->known(path)) {
    facts.sha256 = *sha;
  } else if (hasher_->busy_with() != path && !pending_) {
    hasher_->start(path);
  }
  return facts;
}

void Program::start_measurement() {
  MeasuringCycle& measuring = cycle();
  if (measuring.running()) return;
  measuring_video_ = open_video_facts();
  measuring_pictures_ = {};
  pending_pictures_ = {};
  // Each video its own pass file; a complete pass of this video is kept until the new
  // measurement completes.
  VideoFacts video = measuring_video_;
  if (video.file.empty()) video.file = state_.details.video_file;
  const PassFilePlace place = place_pass_file(state_.folders.working, video);
  recorder_->begin(place.file, place.kept);
  measuring.start();
}

PassRecord Program::record_in_progress() const {
  MeasurementSoFar so_far;
  so_far.samples = cycle_->samples();
  so_far.skipped_frames = cycle_->skipped_frames();
  so_far.buoy_pictures = measuring_pictures_;
  so_far.video = measuring_video_;
  return make_pass_record(state_, so_far, std::nullopt, now(), version());
}

void Program::on_sample_recorded(const Sample& sample) {
  // The first frame measured at each buoy is kept with the pass: one picture a buoy.
  if (sample.buoy >= 1 && sample.buoy <= kBuoyCount) {
    const auto b = static_cast<std::size_t>(sample.buoy - 1);
    if (measuring_pictures_[b].empty() && !pending_pictures_[b]) {
      pending_pictures_[b] =
          PendingPicture{cycle_->current_capture().picture, sample.frame, sample.number};
    }
  }
  // The pass file is written as soon as the next frame stands on the measurement screen
  // (frame_shown): the operator does not wait for the disk, and a crash loses at most the
  // frame on show.
  write_pending_ = true;
}

void Program::on_sample_removed(const Sample& sample) {
  // A buoy's picture taken from the sample goes with it: the next sample recorded at that
  // buoy gives the picture again.
  if (sample.buoy >= 1 && sample.buoy <= kBuoyCount) {
    const auto b = static_cast<std::size_t>(sample.buoy - 1);
    std::optional<PendingPicture>& pending = pending_pictures_[b];
    if (pending && pending->frame == sample.frame && pending->sample == sample.number) {
      pending.reset();
    }
    StoredPicture& kept = measuring_pictures_[b];
    if (!kept.empty() && kept.frame == sample.frame && kept.sample == sample.number) kept = {};
  }
  // The pass file loses the sample once the frame is on the screen again, as after a
  // Record.
  write_pending_ = true;
}

void Program::frame_shown() {
  // After the frame's paint, which is already asked for.
  if (!write_pending_ || write_posted_) return;
  write_posted_ = true;
  QTimer::singleShot(0, this, [this] { write_progress(); });
}

void Program::keep_pending_pictures() {
  for (std::size_t b = 0; b < pending_pictures_.size(); ++b) {
    if (!pending_pictures_[b]) continue;
    const PendingPicture& p = *pending_pictures_[b];
    measuring_pictures_[b] = store_picture(p.picture, p.frame, p.sample);
    pending_pictures_[b].reset();
  }
}

void Program::write_progress() {
  write_posted_ = false;
  if (!write_pending_) return;  // the measurement ended meanwhile and wrote its file
  write_pending_ = false;
  if (!cycle_ || !cycle_->running()) return;
  keep_pending_pictures();
  opened_video_.tell_if_changed();
  recorder_->write(record_in_progress());
}

void Program::on_measurement_finished(bool completed) {
  const bool unwritten = write_pending_;  // samples recorded since the file was written
  write_pending_ = false;
  keep_pending_pictures();
  if (completed) {
    state_.video = measuring_video_;
    state_.pictures.buoys = measuring_pictures_;
    const PassRecord record = state_pass_record(state_, now(), version());
    recorder_->write(record);
    recorder_->finish(true);
    last_complete_.emplace(recorder_->file(), record);
    return;
  }
  // Abandoned: the results stay as they were, and so does the pass file of a measurement
  // of this pass completed before (kept beside it meanwhile). Otherwise the file keeps the
  // samples recorded, and the measurement can go on from them later.
  if (!recorder_->kept().empty()) {
    recorder_->finish(false);
    return;
  }
  if (last_complete_ && last_complete_->first == recorder_->file()) {
    PassRecord previous = last_complete_->second;
    previous.saved = now();
    recorder_->write(previous);
  } else if (unwritten) {
    recorder_->write(record_in_progress());
  }
  recorder_->finish(false);
}

void Program::on_video_opened(const QString& file) {
  const std::filesystem::path path = file.toStdString();
  opened_video_.opened(path);
  // The set-up of another video is kept, but not complete on this one.
  setup_binding_.video_opened(state_.calibration, path.string());
  // A pass being opened has its own video checked; that video is opened after the check.
  if (pending_) return;
  if (hasher_->known(path) || hasher_->busy_with() == path) return;
  hasher_->start(path);
}

void Program::on_hash(const QString& file, const QString& sha256, const QString& error) {
  const std::string name = file.toStdString();
  const std::string sha = sha256.toStdString();
  if (pending_ && pending_->video == std::filesystem::path(name)) {
    finish_check(sha, error.toStdString());
    return;
  }
  if (sha.empty()) return;
  // A hash of another file than the one the player opened is not the video's.
  if (opened_video_.file() == std::filesystem::path(name) &&
      hasher_->known_identity(name) != opened_video_.identity()) {
    opened_video_.tell_if_changed();
    return;
  }
  // A hash that arrives after the first samples goes into the pass file at once.
  if (measuring_video_.file == name && measuring_video_.sha256.empty()) {
    measuring_video_.sha256 = sha;
    if (cycle_ && cycle_->running() && !cycle_->samples().empty()) {
      keep_pending_pictures();
      recorder_->write(record_in_progress());
    }
  }
  if (state_.video.file == name && state_.video.sha256.empty()) state_.video.sha256 = sha;
  if (last_complete_ && last_complete_->second.video.file == name &&
      last_complete_->second.video.sha256.empty() && !(cycle_ && cycle_->running())) {
    last_complete_->second.video.sha256 = sha;
    if (recorder_->file() == last_complete_->first) recorder_->write(last_complete_->second);
  }
}

// ---------------------------------------------------------------------------------------
// Opening a pass file

namespace {

std::string recorded_count(const PassRecord& record) {
  return std::to_string(record.samples.size()) + " of " + std::to_string(record.plan.size()) +
         " planned frames recorded";
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

}  // namespace

bool Program::checking_pass() const {
  return pending_.has_value() || (reader_ && reader_->busy());
}

void Program::open_pass() {
  if (checking_pass()) return;
  if (cycle_ && cycle_->running()) {
    show_message("A measurement is running: finish or abandon it before opening a pass file.",
                 DialogIcon::Exclamation);
    return;
  }
  FileRequest request;
  request.mode = FileDialogMode::Open;
  request.title = "Open Pass";
  request.filter = std::string("Pass Files (*") + kPassFileExtension + ")|*" + kPassFileExtension +
                   "|All Files (*.*)|*.*|";
  request.filter_index = 1;
  request.folder = state_.folders.working;
  const std::optional<std::string> chosen = dialogs().choose_file(request);
  if (!chosen) return;
  const std::filesystem::path file = *chosen;
  // What a program ended in the middle of a write left behind, unless another program
  // is writing the file now.
  if (pass_file_holder(file).empty()) remove_stale_temporaries(file);
  // Read on a thread of its own: the screens go on meanwhile.
  start_screen().set_busy("Reading the pass file \"" +
                          QString::fromStdString(file.filename().string()) + "\"...");
  reader_->start(file, [this, file](PassFileRead read) {
    if (start_) start_->set_idle();
    pass_file_read(file, std::move(read));
  });
}

void Program::pass_file_read(const std::filesystem::path& file, PassFileRead read) {
  if (!read.record) {
    show_message(read.error + " Nothing of the open pass has changed.", DialogIcon::Exclamation);
    return;
  }
  PassRecord& record = *read.record;
  const PassOpening opening = decide_pass_opening(record, file, pass_file_holder(file));
  if (opening.step == PassOpening::Step::View) {
    view_pass(record, file,
              "Pass file \"" + file.filename().string() + "\", measured " +
                  date_mm_dd_yyyy(*record.measured) + " " + time_hh_mm_ss(*record.measured) + ".");
    return;
  }
  if (opening.step == PassOpening::Step::ReadOnly) {
    open_read_only(record, file, opening.reasons, opening.why);
    return;
  }
  const std::filesystem::path& video = opening.video;
  pending_ = PendingCheck{record, file, video};
  if (const std::optional<std::string> sha = hasher_->known(video)) {
    finish_check(*sha, "");
    return;
  }
  start_screen().set_busy("Checking the video \"" +
                          QString::fromStdString(video.filename().string()) +
                          "\" against the pass file (SHA-256)...");
  hasher_->start(video);
}

void Program::finish_check(const std::string& sha256, const std::string& error) {
  if (!pending_) return;
  PendingCheck check = std::move(*pending_);
  pending_.reset();
  if (start_) start_->set_idle();
  const PassOpening opening = decide_after_hash(check.record, check.video, sha256, error);
  if (opening.step == PassOpening::Step::ReadOnly) {
    open_read_only(check.record, check.file, opening.reasons, opening.why);
    return;
  }
  resume_pass(std::move(check.record), check.file, check.video);
}

void Program::open_read_only(const PassRecord& record, const std::filesystem::path& file,
                             const std::vector<std::string>& differences, const std::string& why) {
  const std::string name = file.filename().string();
  show_message("The pass \"" + name + "\" is not complete (" + recorded_count(record) +
                   "), and it opens read only, for viewing and printing: " + joined(differences) +
                   ".",
               DialogIcon::Exclamation);
  view_pass(record, file,
            "Pass file \"" + name + "\", read only: measurement incomplete (" +
                recorded_count(record) + "); " + why);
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
  measuring_video_ = record.video;
  measuring_pictures_ = record.pictures.buoys;
  pending_pictures_ = {};
  recorder_->begin(file);
  cycle().resume(record.samples, record.skipped_frames);
}

// ---------------------------------------------------------------------------------------
// Export PDF and Export CSV

std::string Program::export_name(const char* extension) const {
  std::string video = state_.video.file.empty() ? state_.details.video_file : state_.video.file;
  std::string stem = std::filesystem::path(video).stem().string();
  if (stem.empty()) stem = "pass";
  return stem + extension;
}

std::optional<std::string> Program::choose_export_file(const char* title, const char* filter,
                                                       const char* extension) const {
  FileRequest request;
  request.mode = FileDialogMode::Save;
  request.title = title;
  request.filter = filter;
  request.folder = state_.folders.working;
  request.file_name = export_name(extension);
  return dialogs().choose_file(request);
}

void Program::export_pdf() {
  const std::optional<std::string> chosen =
      choose_export_file("Export PDF", "PDF Files (*.pdf)|*.pdf|", ".pdf");
  if (!chosen) return;
  DossierFacts facts;
  facts.printed = now();
  facts.program_version = version();
  PassRecord record;
  if (opened_) {
    record = *opened_;
    facts.pass_file = opened_file_.string();
    // A pass opened read only says why under its title.
    if (!record.complete()) facts.note = opened_note_;
  } else {
    record = state_pass_record(state_, facts.printed, version());
    if (last_complete_ && recorder_->file() == last_complete_->first) {
      facts.pass_file = recorder_->target().string();
    }
  }
  const FileResult written = write_pass_pdf(*chosen, record, facts);
  if (!written.ok) {
    show_message("The record could not be written to \"" + shown_file_name(*chosen) +
                     "\": " + written.error + ".",
                 DialogIcon::Exclamation);
    return;
  }
  if (results_) results_->show_exported("PDF", QString::fromStdString(*chosen));
}

void Program::export_csv() {
  const std::optional<std::string> chosen =
      choose_export_file("Export CSV", "CSV Files (*.csv)|*.csv|", ".csv");
  if (!chosen) return;
  const FileResult written = replace_lines(*chosen, sample_csv_lines(state_.samples));
  if (!written.ok) {
    show_message("The samples could not be written to \"" + shown_file_name(*chosen) +
                     "\": " + written.error + ".",
                 DialogIcon::Exclamation);
    return;
  }
  if (results_) results_->show_exported("CSV", QString::fromStdString(*chosen));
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

void set_program_folder(const std::string& folder) { program_folder_override() = folder; }

void set_user_data_folder(const std::string& folder) { user_data_folder_override() = folder; }

Program& start_program() {
  stop_program();
  std::string folder = program_folder_override();
  if (folder.empty()) folder = program_files_folder();
  std::string user_folder = user_data_folder_override();
  if (user_folder.empty()) user_folder = user_data_folder();
  the_program() = std::make_unique<Program>(folder, user_folder);
  the_program()->start();
  return *the_program();
}

Program* running_program() { return the_program().get(); }

void stop_program() { the_program().reset(); }

}  // namespace pathvane

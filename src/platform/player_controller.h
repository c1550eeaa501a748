#pragma once
// The player's controller: what the player window shows and does, apart from the window.
// It opens and closes the video, keeps the frame on show and its picture, lands on frames
// (a landing asked for later supersedes the one under way), prepares frames ahead, plays
// forward and backward on a timer, and tells everything that happens through its signals.
// The window (PlayerWidget) paints what it holds and passes its calls on; the window's
// own header tells what each call promises.
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

#include "media/video_decoder.h"
#include "platform/frame_loader.h"

class QEventLoop;
class QTimer;

namespace pathvane {

class PlayerController : public QObject {
  Q_OBJECT
 public:
  enum class Motion { Still, Forward, Backward };
  // Mode numbers told by ModeChanged.
  static constexpr int kModeNotReady = 524;
  static constexpr int kModeStopped = 525;
  static constexpr int kModePlaying = 526;
  // A landing that takes longer than this shows its progress.
  static constexpr int kProgressDelayMs = 300;

  explicit PlayerController(QObject* parent = nullptr);
  ~PlayerController() override;

  // "" closes the open file; a name opens it (closing the one before).
  void open(const QString& name);
  void close();

  bool land_on(long long frame);
  // The job a landing waits for; 0 when the frame was shown at once; nothing when no
  // video is open.
  std::optional<std::uint64_t> request_landing(long long frame);
  long long landing_frame() const { return landing_ ? landing_->frame : -1; }
  bool play(long long from, long long to);
  void stop();
  void prepare(long long frame);
  // Plays forward or backward to the video's end (Play, Reverse).
  void play_on(Motion direction);

  const VideoDecoder* decoder() const { return decoder_.get(); }
  VideoDecoder* decoder() { return decoder_.get(); }
  QString file_name() const { return file_name_; }
  long long position() const { return position_; }
  long long last_frame() const { return decoder_ ? decoder_->frame_count() - 1 : 0; }
  Motion motion() const { return motion_; }
  const QImage& image() const { return image_; }
  QString error_text() const { return error_text_; }
  QString note() const { return note_; }
  // The landing's progress to draw over the picture, while it is shown.
  bool progress_shown() const { return progress_shown_ && landing_.has_value(); }
  DecodeProgress progress() const { return progress_told_; }

  int speed() const { return speed_; }
  void set_speed(int speed);
  bool repeat() const { return repeat_; }
  void set_repeat(bool on) { repeat_ = on; }
  int update_timer() const { return update_timer_; }
  void set_update_timer(int ms) { update_timer_ = ms; }

  void set_preparation_hook(FrameLoader::PreparationHook hook) {
    preparation_hook_ = std::move(hook);
  }
  void set_landing_hook(FrameLoader::LandingHook hook) { landing_hook_ = std::move(hook); }
  void set_progress_clock(std::function<long long()> clock) { clock_ = std::move(clock); }

 signals:
  void PosChanged(double position);
  void Error(int number, const QString& text);
  void MediaChange(const QString& file_name);
  void MediaSizeChange(int width, int height);
  void ModeChanged(int mode);
  void Warning(const QString& text);
  void frame_shown(long long frame);
  void landing_progress(long long frame, long long decoded, long long needed);
  void landing_finished(long long frame, bool shown);
  // The window has something new to paint: at once (now), or when it next may.
  void picture_changed(bool now);
  // The position, the motion or the open file changed: the window's controls follow.
  void state_changed();
  // A video was opened: the window takes its size, before anyone is told.
  void opened();

 private:
  struct Waiter {
    std::uint64_t job = 0;
    bool done = false;
    bool shown = false;
    QEventLoop* loop = nullptr;
  };

  bool show(long long frame);
  void put_on_screen(long long frame, QImage picture);
  FrameJob start_job(long long frame, bool preparation);
  void collect_results();
  void job_done(FrameJobResult result);
  long long end_landing(bool shown);
  void cancel_preparation();
  void finish_jobs();
  void watch_progress();
  void progress_tick();
  void start(Motion direction, long long end);
  void halt();
  void tick();
  void report();
  long long clamp(long long frame) const;

  QString file_name_;
  int speed_ = 1000, update_timer_ = 500;
  bool repeat_ = false;
  std::unique_ptr<VideoDecoder> decoder_;
  // The landing under way, if any: its picture is shown when it arrives.
  std::optional<FrameJob> landing_;
  // The frame being decoded in the background for a landing to come, and the picture of
  // the last preparation that delivered one.
  std::optional<FrameJob> preparing_;
  std::optional<std::pair<long long, QImage>> prepared_;
  FrameLoader::PreparationHook preparation_hook_;
  FrameLoader::LandingHook landing_hook_;
  // land_on calls waiting for a landing, innermost last.
  std::list<Waiter*> waiters_;

  // Progress of the landing under way.
  std::function<long long()> clock_;
  QElapsedTimer steady_;
  long long landing_started_ = 0;
  bool progress_shown_ = false;
  DecodeProgress progress_told_;
  QTimer* progress_timer_ = nullptr;

  long long position_ = 0;
  QImage image_;
  QString error_text_;
  QString note_;

  // Moving.
  Motion motion_ = Motion::Still;
  long long origin_ = 0;    // frame at which the clock started
  long long stop_at_ = -1;  // last frame of "play from A to B", -1 for the video's end
  QElapsedTimer clock_of_motion_;
  QElapsedTimer since_report_;
  QTimer* frame_timer_ = nullptr;

  // Declared last, so gone first: every job is over before the decoder goes.
  FrameLoader loader_;
};

}  // namespace pathvane

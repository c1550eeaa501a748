#pragma once
// The video player window "ezAVIWnd": shows one frame of a video file at a time.
//
// Two ways in. The program's own code drives the player through the typed calls grouped
// below (land_on, request_landing, play, stop, prepare and the status queries), as a
// screen drives an engine. The window's outside interface stays beside them: properties,
// the methods Play, Stop and Reverse (its control strip and the video screen's buttons),
// the events, and command strings (SendMCIString, read in player_commands.h) for the
// extra controls, which are handed to the typed calls.
//
// The window only paints and lays out its control strip; its controller
// (player_controller.h) keeps the frame on show, lands, prepares and plays, and its frame
// loader (frame_loader.h) decodes in the background.
//
// Positions are frame numbers (0-based) once TimeFormat is 3.
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/player_commands.h"

namespace pathvane {

class VideoDecoder;

// What the player is doing, as "status mode" reports it.
enum class PlayerMode { NotReady, Stopped, Playing };

class PlayerWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PlayerWidget(QWidget* parent = nullptr);
  ~PlayerWidget() override;

  // "" = nothing open; setting "" closes the open file, setting a name opens it.
  QString FileName() const;
  void setFileName(const QString& name);

  int TimeFormat() const;
  void setTimeFormat(int format);
  int Zoom() const;  // percent: 100 or 200
  void setZoom(int percent);
  int Speed() const;  // 1000 = normal
  void setSpeed(int speed);
  int Volume() const;  // 0..1000, kept as a value
  void setVolume(int volume);
  int UpdateTimer() const;  // milliseconds between position reports while moving
  void setUpdateTimer(int ms);
  bool AutoSize() const;  // the window takes the shown frame's size (plus the control strip)
  void setAutoSize(bool on);
  bool ShowControls() const;  // a 30-pixel control strip under the picture
  void setShowControls(bool on);
  bool Repeat() const;
  void setRepeat(bool on);
  int BorderStyle() const;  // 0 or 1
  void setBorderStyle(int style);

  // Window place and size in pixels of the parent.
  double Left() const;
  double Top() const;
  double Width() const;
  double Height() const;
  void setLeft(double x);
  void setTop(double y);
  void setWidth(double w);
  void setHeight(double h);

  // ---- The controller ----
  // Frame numbers outside the video stand for its first or last frame. With nothing
  // open, land_on and play return false and change nothing, and prepare does nothing.
  //
  // Stops any motion and shows the frame; returns once it is decoded and painted. False
  // when it cannot be decoded: last_error() then says why (the Error event has told it
  // too) and the frame shown before stays.
  //
  // The frame is decoded on a background thread while land_on waits in a local event
  // loop: the program keeps painting and taking input meanwhile, and a long landing shows
  // its progress (landing_progress). Whatever that input does to the player is safe: a
  // landing asked for meanwhile (land_on again, request_landing, the slider, Play or
  // Reverse) supersedes this one, which then returns false with last_error() saying so;
  // closing the file or removing the window ends the wait with false as well. A caller
  // that must not run other code while it waits uses request_landing and landing_finished
  // instead.
  bool land_on(long long frame);
  // Starts landing on the frame and returns at once: false when nothing is open. The
  // frame is decoded on a background thread; landing_finished tells when it is painted or
  // why not (it may come before this returns, when the picture was ready). A landing on
  // the frame already under way goes on; a landing on another frame is superseded.
  bool request_landing(long long frame);
  // The frame a landing under way is for; -1 when none is under way.
  long long landing_frame() const;
  // Shows `from` and plays forward to `to`, stopping there. When `from` is not before
  // `to` it lands on `to` and stays. False when the first frame cannot be decoded.
  bool play(long long from, long long to);
  // Stops where the player is and reports that position (PosChanged).
  void stop();
  // Starts decoding the frame in the background so that a later landing on it only has
  // to show it; everything else goes on meanwhile. A landing on that frame waits for the
  // preparation and takes its picture (or decodes the frame itself when the preparation
  // failed, whatever failed in it); a landing on any other frame, another preparation or
  // closing the file cancels it instead of waiting for it.
  void prepare(long long frame);
  // The frame now shown, the number of frames (0 when nothing is open), and what the
  // player is doing.
  long long position() const;
  long long frame_count() const;
  PlayerMode mode() const;

  // The window's methods: play forward to the end, stop (as stop()), play backward.
  void Play();
  void Stop();
  void Reverse();
  // The file dialog (title, proposed file name); afterwards FileName() holds the chosen
  // file, "" if none was chosen.
  void OpenFile(const QString& title, const QString& file_name);
  QString SendMCIString(const QString& command);

  // The picture of the frame now shown, at its own resolution and stood upright by the
  // video's turn (null when nothing is open).
  QImage current_image() const;
  // The size the frame is shown at in the window, from its top-left corner: the video's
  // display size (display_size) times the zoom, scaled down keeping its shape when that
  // is larger than the room; empty when nothing is shown.
  QSize shown_frame_size() const;
  // The most room the picture may take in the window (the control strip comes below
  // it); an empty size sets no bound. With AutoSize the window takes the shown size.
  void set_room(const QSize& room);
  QSize room() const;

  // The open video as it is meant to be seen (with nothing open: 0 and empty sizes): the
  // size of the stored picture, the shape of a stored pixel (width over height), the
  // clockwise turn in degrees (0, 90, 180 or 270) that stands it upright, and the size it
  // is seen at with both applied.
  QSize video_size() const;
  double sample_aspect() const;
  int rotation() const;
  QSize display_size() const;
  // The last error text ("" after a successful open) and the note about the open file
  // (variable frame rate, ...), "" when none.
  QString last_error() const;
  QString warning() const;
  double frame_rate() const;
  // Lets go of the decoded frames kept for stepping back; the next landing on any frame
  // decodes it afresh.
  void forget_decoded_frames();
  // The decoder's work counters (for diagnostics and tests); null when nothing is open.
  const VideoDecoder* decoder() const;
  // For tests: called on the preparing thread at the start of each preparation, before
  // anything is decoded, with the frame being prepared; it may block or throw. Applies to
  // the preparations started after it is set.
  void set_preparation_hook(std::function<void(long long frame)> hook);
  // For tests: called on the landing thread before a landing decodes anything (decoded
  // 0) and after every picture decoded for it; it may block. Applies to the landings
  // started after it is set.
  void set_landing_hook(std::function<void(long long frame, long long decoded)> hook);
  // For tests: the clock, in milliseconds from any origin, that tells when a landing has
  // taken long enough (kProgressDelayMs) to show its progress.
  void set_progress_clock(std::function<long long()> clock);

  // A landing that takes longer than this shows its progress.
  static constexpr int kProgressDelayMs = 300;

 signals:
  void PosChanged(double position);
  void Error(int number, const QString& text);
  void MediaChange(const QString& file_name);
  void MediaSizeChange(int width, int height);
  void ModeChanged(int mode);
  // A note about the file just opened that the operator should know.
  void Warning(const QString& text);
  // A frame is now on show, whatever put it there (a landing, playing, the slider).
  void frame_shown(long long frame);
  // From kProgressDelayMs into a landing on, as its decoding goes on: the pictures decoded
  // so far of those the frame needs. The window draws the same over its picture.
  void landing_progress(long long frame, long long decoded, long long needed);
  // A landing ended: shown when the frame is painted; false when it cannot be decoded (the
  // Error event told why), was superseded by another landing, or the file was closed.
  void landing_finished(long long frame, bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pathvane

#pragma once
// The video player window "ezAVIWnd": shows one frame of a video file at a time and is
// driven by properties, methods and command strings. Positions are frame numbers
// (0-based) once TimeFormat is 3.
//
// Command strings (SendMCIString):
//   "play from A to B"        show A, play to B and stop there (A = B: show A and stay)
//   "play from A to B wait"   the same; returns only once frame B is decoded and painted
//   "status position"         the current frame number
//   "status length"           the number of frames
//   "status mode"             "stopped", "playing" or "not ready"
//   "seek to N", "stop", "play"
// An unknown or malformed command changes nothing and replies with a short error text;
// frame numbers out of range are clamped to the video's frames.
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

namespace pathvane {

class VideoDecoder;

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
  bool AutoSize() const;  // the window takes the video's size (plus the control strip)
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

  void Play();
  void Stop();
  void Reverse();
  // The file dialog (title, proposed file name); afterwards FileName() holds the chosen
  // file, "" if none was chosen.
  void OpenFile(const QString& title, const QString& file_name);
  QString SendMCIString(const QString& command);

  // The frame now shown, and the picture of it (null when nothing is open).
  long long position() const;
  long long frame_count() const;
  QImage current_image() const;
  // The pixels this window shows in r (window pixels) when r lies wholly on the frame
  // drawn at its natural size; a null picture when any of r is zoomed, framed, control
  // strip or background.
  QImage picture_part(const QRect& r) const;

  // The last error text ("" after a successful open) and the note about the open file
  // (variable frame rate, ...), "" when none.
  QString last_error() const;
  QString warning() const;
  double frame_rate() const;
  // Starts decoding a frame in the background (out-of-range numbers are clamped) so that
  // a later landing on it only has to show it. A landing that comes before the decoding
  // is done waits for it; anything else goes on meanwhile.
  void prepare(double frame);
  // Lets go of the decoded frames kept for stepping back; the next landing on any frame
  // decodes it afresh.
  void forget_decoded_frames();
  // The decoder's work counters (for diagnostics and tests); null when nothing is open.
  const VideoDecoder* decoder() const;

 signals:
  void PosChanged(double position);
  void Error(int number, const QString& text);
  void MediaChange(const QString& file_name);
  void MediaSizeChange(int width, int height);
  void ModeChanged(int mode);
  // A note about the file just opened that the operator should know.
  void Warning(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pathvane

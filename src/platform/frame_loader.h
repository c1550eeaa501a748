#pragma once
// The player's frame loading in the background: a job decodes one frame of the open video,
// for a landing (the frame to show now) or a preparation (a frame to show soon), on one
// of two threads, so that a landing never waits behind a preparation it has made
// pointless. Each job's result is left in a mailbox and the owner is called, on its own
// thread, to collect it; the owner may cancel a job, which then delivers nothing.
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "media/video_decoder.h"

namespace pathvane {

// The screen's picture of a converted frame, without copying: the image paints straight
// from the decoder's pooled buffer (RGB32 layout), and hands the buffer back to the pool
// once the last copy of the image is gone. Null when the picture is not in that layout.
// turn is the clockwise turn in degrees that stands the video upright.
QImage screen_image(RgbPicture&& picture, int turn);

// A job's state, shared between the threads: the owner asks it to stop through
// `cancelled`; the background thread tells its progress through `decoded` and `needed`.
struct JobState {
  std::atomic<bool> cancelled{false};
  std::atomic<long long> decoded{0};
  std::atomic<long long> needed{0};
};

struct FrameJob {
  std::uint64_t id = 0;
  long long frame = -1;
  bool preparation = false;  // started as a preparation (it may become a landing)
  std::shared_ptr<JobState> state;
};

// What a job gives back to the owner's thread.
struct FrameJobResult {
  std::uint64_t id = 0;
  long long frame = -1;
  QImage image;   // null when it failed, threw or was cancelled
  QString error;  // why it failed, when the decoder said
};

class FrameLoader {
 public:
  // For tests: called on the preparing thread at the start of each preparation, before
  // anything is decoded; and on the landing thread before a landing decodes anything
  // (decoded 0) and after every picture decoded for it. Either may block or throw.
  using PreparationHook = std::function<void(long long frame)>;
  using LandingHook = std::function<void(long long frame, long long decoded)>;

  // collect is called on owner's thread, once per finished job, unless owner is gone.
  FrameLoader(QObject& owner, std::function<void()> collect);
  ~FrameLoader();  // waits for every job
  FrameLoader(const FrameLoader&) = delete;
  FrameLoader& operator=(const FrameLoader&) = delete;

  // Starts decoding frame of decoder in the background; the result always comes to the
  // mailbox: the picture, or a null one when anything went wrong or it was cancelled.
  // The decoder must outlive the job (wait_for_all before it goes).
  FrameJob start(VideoDecoder& decoder, long long frame, bool preparation,
                 const PreparationHook& before, const LandingHook& during);
  // The next result left by a job, in the order they came.
  std::optional<FrameJobResult> take();
  // Waits until both threads are idle.
  void wait_for_all();

 private:
  QObject& owner_;
  std::function<void()> collect_;
  std::uint64_t next_id_ = 1;
  QThreadPool preparer_;
  QThreadPool lander_;
  std::mutex mutex_;
  std::deque<FrameJobResult> results_;
};

}  // namespace pathvane

#pragma once
// The pass file of the measurement in progress, kept up to date as the measuring cycle
// records and takes back samples: the record is written once the next frame stands on the
// measurement screen, so the operator never waits for the disk and a crash loses at most
// the frame on show. The first frame measured at each buoy is kept with the pass, encoded
// only when the file is next written.
//
// A complete pass of the same video is kept aside until the new measurement completes; an
// abandoned measurement puts it back.
#include <QImage>
#include <QObject>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/pass_record.h"
#include "core/run_state.h"

namespace pathvane {

class MeasuringCycle;
class OpenedVideo;
class PassRecorder;

class PassSession : public QObject {
 public:
  // spare_folders: where the file goes when its own folder will not take it.
  PassSession(RunState& state, OpenedVideo& opened_video,
              std::vector<std::filesystem::path> spare_folders);
  ~PassSession() override;
  PassSession(const PassSession&) = delete;
  PassSession& operator=(const PassSession&) = delete;

  // The cycle whose samples are recorded (made after the session).
  void attach(const MeasuringCycle& cycle) { cycle_ = &cycle; }

  // A new measurement on video: its pass file is placed in the working folder.
  void begin(const VideoFacts& video);
  // A measurement goes on from the pass read from file.
  void resume(const PassRecord& record, const std::filesystem::path& file);

  // What the cycle tells.
  void sample_recorded(const Sample& sample, const QImage& capture);
  void sample_removed(const Sample& sample);
  void frame_shown();
  void finished(bool completed);

  // The SHA-256 of a file has been worked out: the measured video's goes into its file.
  void hash_known(const std::string& file, const std::string& sha256);

  // Where the pass file belongs, and where it is being written.
  std::filesystem::path file() const;
  std::filesystem::path target() const;
  // Where the last complete pass measured here was written ("" when it has none now).
  std::filesystem::path complete_pass_file() const;

 private:
  bool measuring() const;
  void write_progress();
  void keep_pending_pictures();
  PassRecord record_in_progress() const;

  RunState& state_;
  OpenedVideo& opened_video_;
  std::unique_ptr<PassRecorder> recorder_;
  const MeasuringCycle* cycle_ = nullptr;

  // The measurement in progress: its video and the picture of each buoy so far.
  VideoFacts video_;
  std::array<StoredPicture, kBuoyCount> pictures_{};
  // The first frame measured at a buoy, kept as it was captured until it is encoded.
  struct PendingPicture {
    QImage picture;
    long long frame = -1;
    int sample = 0;
  };
  std::array<std::optional<PendingPicture>, kBuoyCount> pending_pictures_{};
  // A write asked for by a Record, done once the next frame is on the screen.
  bool write_pending_ = false;
  bool write_posted_ = false;
  // The last complete measurement and where its pass file belongs.
  std::optional<std::pair<std::filesystem::path, PassRecord>> last_complete_;
};

}  // namespace pathvane

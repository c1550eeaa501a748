#pragma once
// Looks for the boat's gate crossings in a video on a thread of its own, with a decoder of
// its own, so that the screens stay live. Progress and the result arrive as signals on the
// thread that owns the object. A new start, cancel() or the object's end stops a search
// under way; a stopped search reports nothing more.
#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "vision/boat_crossings.h"

namespace pathvane {

class BoatCrossingSearch : public QObject {
  Q_OBJECT
 public:
  explicit BoatCrossingSearch(QObject* parent = nullptr);
  ~BoatCrossingSearch() override;

  void start(const std::string& video, const vision::CrossingSearch& search);
  void cancel();
  bool busy() const { return busy_; }

 signals:
  void progress(int percent);
  // The search ended (found, not found, refused; never a stopped one). error: the video
  // could not be decoded.
  void finished(const pathvane::vision::BoatCrossings& result, const QString& error);

 private:
  void stop_thread();

  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> stop_;
  unsigned generation_ = 0;
  bool busy_ = false;
};

}  // namespace pathvane

#include "screens/boat_crossing_search.h"

#include <QMetaObject>

#include "media/video_decoder.h"

namespace pathvane {
namespace {

// The decoder's pictures as the vision layer takes them.
class DecodedFrames final : public vision::FrameSource {
 public:
  DecodedFrames(VideoDecoder& decoder, const std::atomic<bool>& stop)
      : decoder_(decoder), stop_(stop) {}
  long long frame_count() const override { return decoder_.frame_count(); }
  bool frame(long long n, vision::PixelBuffer& out) override {
    std::string error;
    if (!decoder_.picture(n, picture_, error, [this] { return stop_.load(); })) return false;
    out = {picture_.pixels.data(), picture_.width, picture_.height, picture_.stride,
           vision::PixelLayout::Rgb24};
    return true;
  }

 private:
  VideoDecoder& decoder_;
  const std::atomic<bool>& stop_;
  RgbPicture picture_;
};

}  // namespace

BoatCrossingSearch::BoatCrossingSearch(QObject* parent) : QObject(parent) {}

BoatCrossingSearch::~BoatCrossingSearch() {
  stop_thread();
}

void BoatCrossingSearch::stop_thread() {
  if (stop_) stop_->store(true);
  if (thread_.joinable()) thread_.join();
  stop_.reset();
  ++generation_;  // what a stopped search posted before it ended is dropped
  busy_ = false;
}

void BoatCrossingSearch::cancel() {
  stop_thread();
}

void BoatCrossingSearch::start(const std::string& video, const vision::CrossingSearch& search) {
  stop_thread();
  busy_ = true;
  stop_ = std::make_shared<std::atomic<bool>>(false);
  const unsigned generation = generation_;
  // The thread ends before this object does (the destructor joins it), so it may post
  // to this object until then.
  thread_ = std::thread([this, video, search, stop = stop_, generation] {
    // Posted to the owner's thread; dropped there when a newer search began meanwhile.
    auto post = [this, generation](auto deliver) {
      QMetaObject::invokeMethod(
          this,
          [this, generation, deliver] {
            if (generation_ == generation) deliver(*this);
          },
          Qt::QueuedConnection);
    };
    std::string error;
    DecoderOptions options;
    options.threads = 1;  // the player decodes too: one core is left to the screens
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(video, error, options);
    if (!decoder) {
      post([error](BoatCrossingSearch& s) {
        s.busy_ = false;
        emit s.finished({}, QString::fromStdString(error));
      });
      return;
    }
    decoder->set_cache_limit(0);
    DecodedFrames frames(*decoder, *stop);
    int told = -1;
    const vision::BoatCrossings found =
        vision::find_boat_crossings(frames, search, [&](double fraction) {
          const int percent = static_cast<int>(fraction * 100);
          if (percent != told) {
            told = percent;
            post([percent](BoatCrossingSearch& s) { emit s.progress(percent); });
          }
          return !stop->load();
        });
    if (found.outcome == vision::BoatCrossings::Outcome::Cancelled || stop->load()) return;
    post([found](BoatCrossingSearch& s) {
      s.busy_ = false;
      emit s.finished(found, QString());
    });
  });
}

}  // namespace pathvane

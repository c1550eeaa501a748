#include "platform/frame_loader.h"

#include <QMetaObject>
#include <QTransform>
#include <string>

namespace pathvane {

QImage screen_image(RgbPicture&& picture, int turn) {
  if (picture.empty() || picture.layout != PixelLayout::Xrgb32) return {};
  // Owned by the image from its making on: its cleanup function deletes it.
  auto holder = std::make_unique<PooledBuffer>(std::move(picture.pixels));
  QImage image(
      holder->data(), picture.width, picture.height, picture.stride, QImage::Format_RGB32,
      [](void* held) { delete static_cast<PooledBuffer*>(held); }, holder.get());
  if (image.isNull()) return {};  // not made: the holder is still ours and goes here
  holder.release();
  // A video filmed turned is stood upright: the picture turned clockwise by its turn (a
  // copy; the pooled buffer goes back with the stored picture).
  if (turn % 360 != 0) return image.transformed(QTransform().rotate(turn));
  return image;
}

FrameLoader::FrameLoader(QObject& owner, std::function<void()> collect)
    : owner_(owner), collect_(std::move(collect)) {
  preparer_.setMaxThreadCount(1);
  lander_.setMaxThreadCount(1);
}

FrameLoader::~FrameLoader() {
  wait_for_all();
}

FrameJob FrameLoader::start(VideoDecoder& decoder, long long frame, bool preparation,
                            const PreparationHook& before_hook, const LandingHook& during_hook) {
  FrameJob job{next_id_++, frame, preparation, std::make_shared<JobState>()};
  auto work = [this, decoder = &decoder, job, turn = decoder.rotation(),
               before = preparation ? before_hook : PreparationHook(),
               during = preparation ? LandingHook() : during_hook] {
    FrameJobResult result{job.id, job.frame, {}, {}};
    try {
      if (before) before(job.frame);
      if (during) during(job.frame, 0);
      JobState& state = *job.state;
      const auto unwanted = [&state] { return state.cancelled.load(); };
      const auto told = [&](const DecodeProgress& p) {
        state.needed = p.needed;
        state.decoded = p.decoded;
        if (during) during(job.frame, p.decoded);
      };
      RgbPicture picture;
      std::string error;
      if (!unwanted()) {
        if (decoder->picture(job.frame, picture, error, unwanted, told)) {
          result.image = screen_image(std::move(picture), turn);
        } else if (!unwanted()) {
          result.error = QString::fromStdString(error);
        }
      }
    } catch (...) {
      result.image = QImage();
      result.error.clear();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(std::move(result));
    }
    // Collected on the owner's thread; never, if the owner is gone by then.
    QMetaObject::invokeMethod(&owner_, collect_, Qt::QueuedConnection);
  };
  (preparation ? preparer_ : lander_).start(std::move(work));
  return job;
}

std::optional<FrameJobResult> FrameLoader::take() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (results_.empty()) return std::nullopt;
  FrameJobResult r = std::move(results_.front());
  results_.pop_front();
  return r;
}

void FrameLoader::wait_for_all() {
  preparer_.waitForDone();
  lander_.waitForDone();
}

}  // namespace pathvane

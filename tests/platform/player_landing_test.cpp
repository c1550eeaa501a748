// Landings that take long keep the program alive: the frame decodes on a background
// thread, the event loop runs meanwhile (painting, input, timers), a new landing
// supersedes the one under way, and from 300 ms on the landing shows its progress. The
// landing hook holds a landing at a chosen point, so nothing here depends on timing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "media/video_decoder.h"
#include "platform/player_widget.h"
#include "support/fixture_video.h"
#include "support/recording_dialogs.h"
#include "support/standard_fixtures.h"

namespace pathvane {
namespace {

using testing::FixtureKind;

int number_shown(const PlayerWidget& player) {
  QImage image = player.current_image().convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) return -2;
  return testing::read_frame_number(image.constBits(), image.width(), image.height(),
                                    static_cast<int>(image.bytesPerLine()));
}

// Holds the landing thread where a landing has decoded `at` pictures, until released (for
// at most half a minute, so that a fault shows as a failure, not a hang).
class LandingGate {
 public:
  explicit LandingGate(long long at = 0) : at_(at) {}
  void pass(long long frame, long long decoded) {
    if (decoded != at_) return;
    std::unique_lock lock(mutex_);
    frames_.push_back(frame);
    ++held;
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  std::vector<long long> frames() {
    const std::lock_guard lock(mutex_);
    return frames_;
  }
  std::atomic<int> held{0};

 private:
  long long at_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<long long> frames_;
};

class PlayerLandingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_ = &testing::standard_fixture(FixtureKind::H264BframesMp4);
    player_.setFileName(QString::fromStdString(video_->path.string()));
    ASSERT_EQ(player_.frame_count(), 100) << player_.last_error().toStdString();
    player_.set_progress_clock([this] { return now_.load(); });
  }
  void hold_at(long long decoded) {
    gate_ = std::make_shared<LandingGate>(decoded);
    player_.set_landing_hook(
        [gate = gate_](long long frame, long long done) { gate->pass(frame, done); });
  }
  long long converted() const { return player_.decoder()->counters().frames_converted; }

  testing::ScopedRecordingDialogs dialogs_;
  PlayerWidget player_;
  const testing::FixtureVideo* video_ = nullptr;
  std::shared_ptr<LandingGate> gate_;
  std::atomic<long long> now_{0};
};

// While land_on waits, the event loop runs: a click posted before the landing is taken
// (and lets the landing go on), timers fire, and land_on returns once the frame is shown.
TEST_F(PlayerLandingTest, TheInterfaceRunsWhileAFrameDecodes) {
  hold_at(0);
  QPushButton button("Elsewhere");
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  long long landing_when_clicked = -2;
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    ++clicks;
    landing_when_clicked = player_.landing_frame();
    gate_->release();
  });
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(0);
  const QPoint middle = button.rect().center();
  QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, middle,
                                                       button.mapToGlobal(middle), Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, middle,
                                                       button.mapToGlobal(middle), Qt::LeftButton,
                                                       Qt::NoButton, Qt::NoModifier));
  ASSERT_TRUE(player_.land_on(77));
  timer.stop();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(landing_when_clicked, 77);  // the click came while the landing was under way
  EXPECT_GE(ticks, 1);
  EXPECT_EQ(gate_->frames(), (std::vector<long long>{77}));
  EXPECT_EQ(player_.position(), 77);
  EXPECT_EQ(number_shown(player_), 77);
  EXPECT_EQ(player_.landing_frame(), -1);
}

// A landing asked for while another is under way supersedes it: the first gives up
// between pictures, decodes nothing more, and its land_on returns false.
TEST_F(PlayerLandingTest, ASecondLandingSupersedesTheFirst) {
  hold_at(0);
  QSignalSpy finished(&player_, &PlayerWidget::landing_finished);
  const long long before = converted();
  bool second = false;
  QTimer::singleShot(0, &player_, [&] {
    // Nested: this land_on waits inside the first one's wait.
    second = player_.land_on(30);
  });
  // The first landing is held before decoding; the second is queued behind it and let
  // go once the first has given way.
  QTimer::singleShot(0, &player_, [&] { gate_->release(); });
  const bool first = player_.land_on(88);
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_TRUE(player_.last_error().contains("gave way to a landing on frame 30"))
      << player_.last_error().toStdString();
  ASSERT_EQ(finished.count(), 2);
  EXPECT_EQ(finished.at(0).at(0).toLongLong(), 88);
  EXPECT_FALSE(finished.at(0).at(1).toBool());
  EXPECT_EQ(finished.at(1).at(0).toLongLong(), 30);
  EXPECT_TRUE(finished.at(1).at(1).toBool());
  EXPECT_EQ(player_.position(), 30);
  EXPECT_EQ(number_shown(player_), 30);
  EXPECT_EQ(converted(), before + 1);  // frame 88 was never converted
}

// Without waiting: request_landing returns at once, and each request supersedes the one
// before, as when the slider is dragged; only the last frame is shown.
TEST_F(PlayerLandingTest, RequestsSupersedeEachOtherWithoutWaiting) {
  hold_at(0);
  QSignalSpy finished(&player_, &PlayerWidget::landing_finished);
  for (long long n : {10, 40, 70, 95}) ASSERT_TRUE(player_.request_landing(n));
  EXPECT_EQ(player_.landing_frame(), 95);
  EXPECT_EQ(player_.position(), 0);  // nothing shown yet
  gate_->release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player_.landing_frame() == -1; }, 20000));
  ASSERT_EQ(finished.count(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(finished.at(i).at(1).toBool());
  EXPECT_EQ(finished.at(3).at(0).toLongLong(), 95);
  EXPECT_TRUE(finished.at(3).at(1).toBool());
  EXPECT_EQ(number_shown(player_), 95);
}

// A slot of landing_finished may land again at once: the landing it supersedes ends, and
// a land_on whose landing gave way that way returns false instead of waiting for ever.
TEST_F(PlayerLandingTest, ASlotMayLandAgainWhenALandingEnds) {
  hold_at(0);
  int again = 0;
  QObject::connect(&player_, &PlayerWidget::landing_finished, [&](long long, bool shown) {
    if (!shown && again++ == 0) player_.request_landing(5);
  });
  ASSERT_TRUE(player_.request_landing(40));
  EXPECT_FALSE(player_.land_on(60));  // 60 supersedes 40; the slot's 5 supersedes 60
  EXPECT_EQ(player_.landing_frame(), 5);
  gate_->release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player_.landing_frame() == -1; }, 20000));
  EXPECT_EQ(player_.position(), 5);
  EXPECT_EQ(number_shown(player_), 5);
  EXPECT_EQ(again, 2);  // 40 and 60 gave way
}

// From 300 ms into a landing on, its progress is told: pictures decoded of those needed.
TEST_F(PlayerLandingTest, ALongLandingShowsItsProgress) {
  hold_at(3);  // three pictures decoded
  QSignalSpy progress(&player_, &PlayerWidget::landing_progress);
  QSignalSpy finished(&player_, &PlayerWidget::landing_finished);
  now_ = 1000;
  ASSERT_TRUE(player_.request_landing(95));  // keyframe 84: pictures 84 to 95
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate_->held == 1; }, 10000));
  now_ = 1299;
  QTest::qWait(150);  // several looks at the clock
  EXPECT_EQ(progress.count(), 0);
  now_ = 1300;
  ASSERT_TRUE(QTest::qWaitFor([&] { return progress.count() >= 1; }, 10000));
  EXPECT_EQ(progress.at(0).at(0).toLongLong(), 95);
  EXPECT_EQ(progress.at(0).at(1).toLongLong(), 3);
  EXPECT_EQ(progress.at(0).at(2).toLongLong(), 12);
  gate_->release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
  EXPECT_EQ(number_shown(player_), 95);
  // No more progress once the landing is over.
  const int told = progress.count();
  now_ = 100000;
  QTest::qWait(100);
  EXPECT_EQ(progress.count(), told);
}

TEST_F(PlayerLandingTest, AShortLandingShowsNoProgress) {
  QSignalSpy progress(&player_, &PlayerWidget::landing_progress);
  std::atomic<int> pictures{0};
  // The clock stands at 250 ms into the landing for as long as it decodes.
  player_.set_landing_hook([&](long long, long long decoded) {
    if (decoded == 0) now_ = now_ + 250;
    ++pictures;
  });
  for (long long n : {50, 51, 12, 99}) {
    ASSERT_TRUE(player_.land_on(n));
    EXPECT_EQ(number_shown(player_), n);
  }
  EXPECT_GT(pictures, 4);
  now_ = now_ + 100000;
  QTest::qWait(100);
  EXPECT_EQ(progress.count(), 0);
}

// Closing the file, playing or removing the window while land_on waits ends the wait
// with false; nothing is shown from the landing that was under way.
TEST_F(PlayerLandingTest, ClosingOrPlayingWhileLandingEndsTheWait) {
  hold_at(0);
  QTimer::singleShot(0, &player_, [&] {
    gate_->release();
    player_.setFileName("");
  });
  EXPECT_FALSE(player_.land_on(60));
  EXPECT_EQ(player_.frame_count(), 0);
  EXPECT_TRUE(player_.current_image().isNull());

  SetUp();
  hold_at(0);
  player_.setSpeed(100);
  QTimer::singleShot(0, &player_, [&] {
    player_.Play();
    gate_->release();
  });
  EXPECT_FALSE(player_.land_on(60));
  EXPECT_TRUE(player_.last_error().contains("gave way to playing"));
  EXPECT_EQ(player_.mode(), PlayerMode::Playing);
  player_.stop();

  auto going = std::make_unique<PlayerWidget>();
  going->setFileName(QString::fromStdString(video_->path.string()));
  auto gate = std::make_shared<LandingGate>(0);
  going->set_landing_hook([gate](long long f, long long d) { gate->pass(f, d); });
  QTimer::singleShot(0, [&] {
    gate->release();
    going.reset();
  });
  EXPECT_FALSE(going->land_on(60));
  EXPECT_EQ(going, nullptr);
}

// A landing asked for from a timer's call (as a queued Record click starts the next
// frame's landing), on a frame whose preparation has already finished and left its
// picture: the wait still collects the picture and ends. A watchdog closes the
// video after ten seconds, so that the fault shows as a failure, not a hang.
TEST_F(PlayerLandingTest, ALandingStartedInsideAPostedCallEndsWhenThePictureIsReady) {
  const long long prepared = 70;
  bool landed = false;
  bool called = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &player_, [this] { player_.setFileName(""); });
  QTimer::singleShot(0, &player_, [&] {
        called = true;
        player_.prepare(prepared);
        // The preparation decodes and posts its picture while this call still runs.
        const long long before = converted();
        for (int i = 0; i < 1000 && converted() == before; ++i) QThread::msleep(5);
        QThread::msleep(20);
        watchdog.start(10000);
        landed = player_.land_on(prepared);
      });
  ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 60000));
  ASSERT_TRUE(called);
  EXPECT_TRUE(landed) << player_.last_error().toStdString();
  EXPECT_TRUE(watchdog.isActive()) << "the wait ended only when the watchdog closed the video";
  EXPECT_EQ(player_.position(), prepared);
  EXPECT_EQ(number_shown(player_), prepared);
}

// The screen's pictures come from the decoder's pool: stepping frame by frame allocates a
// few buffers and reuses them.
TEST_F(PlayerLandingTest, SteppingReusesThePictureBuffers) {
  for (long long n = 20; n < 60; ++n) ASSERT_TRUE(player_.land_on(n));
  for (long long n = 58; n > 30; n -= 2) ASSERT_TRUE(player_.land_on(n));
  EXPECT_EQ(number_shown(player_), 32);
  const DecoderCounters c = player_.decoder()->counters();
  EXPECT_LE(c.buffers_allocated, 3);
  EXPECT_GE(c.buffers_reused, 50);
}

TEST_F(PlayerLandingTest, TellsTheShapeOfTheVideo) {
  EXPECT_EQ(player_.video_size(), QSize(64, 48));
  EXPECT_EQ(player_.display_size(), QSize(64, 48));
  EXPECT_EQ(player_.rotation(), 0);
  EXPECT_EQ(player_.sample_aspect(), 1.0);
  player_.setFileName("");
  EXPECT_EQ(player_.video_size(), QSize());
  EXPECT_EQ(player_.sample_aspect(), 0.0);
}

}  // namespace
}  // namespace pathvane

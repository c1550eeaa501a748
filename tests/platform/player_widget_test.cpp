// The player window: its typed calls and the command strings land on exactly the frame
// asked for, play and reverse move at the frame rate, the background preparation always
// delivers and gives way to a landing elsewhere, and bad files give the Error event.
#include "platform/player_widget.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTransform>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "media/video_decoder.h"
#include "support/fixture_video.h"
#include "support/recording_dialogs.h"
#include "support/standard_fixtures.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::FixtureKind;

int number_shown(const PlayerWidget& player) {
  QImage image = player.current_image().convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) return -2;
  return testing::read_frame_number(image.constBits(), image.width(), image.height(),
                                    static_cast<int>(image.bytesPerLine()));
}

class PlayerTest : public ::testing::Test {
 protected:
  void open(FixtureKind kind) {
    video_ = &testing::standard_fixture(kind);
    player_.setFileName(QString::fromStdString(video_->path.string()));
    ASSERT_EQ(player_.FileName().toStdString(), video_->path.string())
        << player_.last_error().toStdString();
  }
  int expected(long long n) const { return video_->shown[static_cast<size_t>(n)]; }

  testing::ScopedRecordingDialogs dialogs_;
  PlayerWidget player_;
  const testing::FixtureVideo* video_ = nullptr;
};

TEST_F(PlayerTest, StartsEmptyAtItsDesignedSize) {
  EXPECT_EQ(player_.objectName(), "ezAVIWnd");
  EXPECT_EQ(player_.Width(), 233);
  EXPECT_EQ(player_.Height(), 161);
  EXPECT_EQ(player_.FileName(), "");
  EXPECT_EQ(player_.SendMCIString("status mode"), "not ready");
  EXPECT_EQ(player_.SendMCIString("status position"), "error: no video is open");
  EXPECT_EQ(player_.SendMCIString("play from 3 to 3 wait"), "error: no video is open");
  EXPECT_EQ(player_.mode(), PlayerMode::NotReady);
  EXPECT_FALSE(player_.land_on(3));
  EXPECT_FALSE(player_.play(1, 20));
  player_.prepare(3);  // nothing to prepare
  player_.stop();
  EXPECT_EQ(player_.mode(), PlayerMode::NotReady);
  EXPECT_EQ(player_.position(), 0);
  EXPECT_EQ(player_.frame_count(), 0);
  EXPECT_TRUE(player_.current_image().isNull());
  EXPECT_EQ(player_.last_error(), "");  // nothing to paint over the empty window
}

TEST_F(PlayerTest, OpeningShowsFrameZeroAndTakesTheVideoSize) {
  QSignalSpy media(&player_, &PlayerWidget::MediaChange);
  QSignalSpy size(&player_, &PlayerWidget::MediaSizeChange);
  open(FixtureKind::MjpegAvi);
  EXPECT_EQ(number_shown(player_), 0);
  EXPECT_EQ(player_.position(), 0);
  EXPECT_EQ(player_.frame_count(), 100);
  // The picture plus the 30-pixel control strip.
  EXPECT_EQ(player_.Width(), 64);
  EXPECT_EQ(player_.Height(), 48 + 30);
  player_.setShowControls(false);
  EXPECT_EQ(player_.Height(), 48);
  player_.setShowControls(true);
  EXPECT_EQ(player_.Height(), 78);
  ASSERT_EQ(size.count(), 1);
  EXPECT_EQ(size.at(0).at(0).toInt(), 64);
  EXPECT_EQ(size.at(0).at(1).toInt(), 48);
  EXPECT_GE(media.count(), 1);

  player_.setFileName("");
  EXPECT_EQ(player_.FileName(), "");
  EXPECT_EQ(player_.frame_count(), 0);
  EXPECT_TRUE(player_.current_image().isNull());
}

TEST_F(PlayerTest, WithoutAutoSizeTheWindowKeepsItsSize) {
  player_.setAutoSize(false);
  player_.setWidth(300.4);
  player_.setHeight(200);
  open(FixtureKind::MjpegAvi);
  EXPECT_EQ(player_.Width(), 300);
  EXPECT_EQ(player_.Height(), 200);
  player_.setLeft(120);
  player_.setTop(7.6);
  EXPECT_EQ(player_.Left(), 120);
  EXPECT_EQ(player_.Top(), 8);
}

// Every command that lands on a frame shows exactly that frame.
class PlayerLanding : public PlayerTest, public ::testing::WithParamInterface<FixtureKind> {};

TEST_P(PlayerLanding, EveryCommandShowsExactlyTheFrame) {
  open(GetParam());
  std::mt19937 random(3);
  std::uniform_int_distribution<long long> frame(0, 99);
  for (int i = 0; i < 200; ++i) {
    const long long n = frame(random);
    const QString text = QString::number(n);
    switch (i % 3) {
      case 0:
        EXPECT_EQ(player_.SendMCIString("play from " + text + " to " + text), "");
        break;
      case 1:
        EXPECT_EQ(
            player_.SendMCIString("play from " + QString::number(n + 2) + " to " + text + " wait"),
            "");
        break;
      default:
        EXPECT_EQ(player_.SendMCIString("seek to " + text), "");
    }
    ASSERT_EQ(player_.position(), n);
    ASSERT_EQ(number_shown(player_), expected(n)) << "frame " << n << " command " << i % 3;
    EXPECT_EQ(player_.SendMCIString("status position"), text);
  }
}

TEST_P(PlayerLanding, EveryTypedCallShowsExactlyTheFrame) {
  open(GetParam());
  std::mt19937 random(4);
  std::uniform_int_distribution<long long> frame(0, 99);
  for (int i = 0; i < 150; ++i) {
    const long long n = frame(random);
    switch (i % 3) {
      case 0:
        ASSERT_TRUE(player_.land_on(n));
        break;
      case 1:
        ASSERT_TRUE(player_.play(n, n));
        break;
      default:
        ASSERT_TRUE(player_.play(n + 2, n));  // from past the end: ends on `to` and stays
    }
    ASSERT_EQ(player_.position(), n);
    ASSERT_EQ(number_shown(player_), expected(n)) << "frame " << n << " call " << i % 3;
    ASSERT_EQ(player_.mode(), PlayerMode::Stopped);
  }
}

TEST_P(PlayerLanding, StepsForwardAndBackOneFrameAtATime) {
  open(GetParam());
  for (long long n = 30; n <= 60; ++n) {
    const QString t = QString::number(n);
    player_.SendMCIString("play from " + t + " to " + t);
    ASSERT_EQ(number_shown(player_), expected(n)) << "frame " << n;
  }
  for (long long n = 59; n >= 0; --n) {
    const QString t = QString::number(n);
    player_.SendMCIString("play from " + t + " to " + t);
    ASSERT_EQ(number_shown(player_), expected(n)) << "frame " << n;
  }
}

// A frame prepared in the background is, once landed on, the frame a plain landing shows,
// pixel for pixel; a landing elsewhere ignores the preparation.
TEST_P(PlayerLanding, APreparedFrameIsTheFrameAPlainLandingShows) {
  open(GetParam());
  PlayerWidget plain;
  plain.setFileName(QString::fromStdString(video_->path.string()));
  ASSERT_EQ(plain.FileName(), player_.FileName());
  std::mt19937 random(5);
  std::uniform_int_distribution<long long> frame(0, 99);
  for (int i = 0; i < 40; ++i) {
    const long long prepared = frame(random);
    const long long landed = i % 4 == 3 ? frame(random) : prepared;
    player_.prepare(prepared);
    player_.SendMCIString(QString("play from %1 to %2 wait").arg(landed + 2).arg(landed));
    plain.SendMCIString(QString("seek to %1").arg(landed));
    ASSERT_EQ(player_.position(), landed);
    ASSERT_EQ(number_shown(player_), expected(landed)) << "prepared " << prepared;
    ASSERT_EQ(player_.current_image(),
              plain.current_image().convertToFormat(player_.current_image().format()))
        << "frame " << landed;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlayerLanding,
                         ::testing::Values(FixtureKind::MjpegAvi, FixtureKind::Mpeg4BframesAvi,
                                           FixtureKind::Mpeg4PackedAvi, FixtureKind::MjpegDropsAvi,
                                           FixtureKind::H264BframesMp4, FixtureKind::Ffv1Avi),
                         [](const ::testing::TestParamInfo<FixtureKind>& info) {
                           return testing::fixture_name(info.param);
                         });

TEST_F(PlayerTest, FrameNumbersOutOfRangeAreClamped) {
  open(FixtureKind::MjpegAvi);
  struct Clamp {
    const char* command;
    long long frame;
  } cases[] = {
      {"play from 500 to 500", 99},
      {"play from 102 to 100 wait", 99},
      {"seek to 99", 99},
      {"play from -5 to -5", 0},
      {"seek to 100", 99},
      {"seek to 12.4", 12},
      {"play from 13.5 to 13.5", 14},
      {"seek to 1e300", 99},
  };
  for (const Clamp& c : cases) {
    EXPECT_EQ(player_.SendMCIString(c.command), "") << c.command;
    EXPECT_EQ(player_.position(), c.frame) << c.command;
    EXPECT_EQ(number_shown(player_), c.frame) << c.command;
  }
}

TEST_F(PlayerTest, TypedFrameNumbersAreClamped) {
  open(FixtureKind::MjpegAvi);
  struct Clamp {
    long long asked, shown;
  } cases[] = {{-5, 0}, {100, 99}, {99, 99}, {LLONG_MAX, 99}, {LLONG_MIN, 0}, {0, 0}};
  for (const Clamp& c : cases) {
    ASSERT_TRUE(player_.land_on(c.asked)) << c.asked;
    EXPECT_EQ(player_.position(), c.shown) << c.asked;
    EXPECT_EQ(number_shown(player_), c.shown) << c.asked;
  }
  ASSERT_TRUE(player_.play(LLONG_MAX, LLONG_MIN));
  EXPECT_EQ(player_.position(), 0);
  EXPECT_EQ(player_.mode(), PlayerMode::Stopped);
}

TEST(NearestFrame, RoundsHalvesUpAndStaysInRange) {
  struct Case {
    double value;
    long long frame;
  } cases[] = {
      {12.4, 12},           {13.5, 14},           {0.49, 0},          {0.5, 1},
      {-0.4, 0},            {-7, 0},              {-1e300, 0},        {std::nan(""), 0},
      {1e300, LLONG_MAX},   {INFINITY, LLONG_MAX}, {-INFINITY, 0},    {9.3e18, LLONG_MAX},
      {4503599627370496.0, 4503599627370496LL},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_frame(c.value), c.frame) << c.value;
}

// Every command string, the reply it gets, and where it leaves the player: with nothing
// open, and with a video open on frame 42. These are the replies the player has always
// given.
struct CommandCase {
  const char* command;
  const char* reply;
  long long position;  // where the player is afterwards
  const char* mode;    // "status mode" afterwards
};

TEST_F(PlayerTest, CommandStringsWithNothingOpen) {
  const CommandCase cases[] = {
      {"status mode", "not ready", 0, "not ready"},
      {"status position", "error: no video is open", 0, "not ready"},
      {"status length", "error: no video is open", 0, "not ready"},
      {"status colour", "error: no video is open", 0, "not ready"},
      {"status mode now", "error: unknown command", 0, "not ready"},
      {"status", "error: unknown command", 0, "not ready"},
      {"seek to 3", "error: no video is open", 0, "not ready"},
      {"seek to x", "error: the frame number is not a number", 0, "not ready"},
      {"play from 3 to 3 wait", "error: no video is open", 0, "not ready"},
      {"play from 3 to 9", "error: no video is open", 0, "not ready"},
      {"play from x to 3", "error: the frame number is not a number", 0, "not ready"},
      {"stop", "", 0, "not ready"},
      {"play", "", 0, "not ready"},
      {"", "error: unknown command", 0, "not ready"},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(player_.SendMCIString(c.command), c.reply) << c.command;
    EXPECT_EQ(player_.position(), c.position) << c.command;
    EXPECT_EQ(player_.SendMCIString("status mode"), c.mode) << c.command;
  }
}

TEST_F(PlayerTest, CommandStringsWithAVideoOpen) {
  open(FixtureKind::MjpegAvi);
  const CommandCase cases[] = {
      {"status position", "42", 42, "stopped"},
      {"STATUS  Length", "100", 42, "stopped"},
      {"status mode", "stopped", 42, "stopped"},
      {"status colour", "error: unknown command", 42, "stopped"},
      {"status position now", "error: unknown command", 42, "stopped"},
      {"status", "error: unknown command", 42, "stopped"},
      {"seek to 7", "", 7, "stopped"},
      {"  Seek   TO  8 ", "", 8, "stopped"},
      {"seek to 12.4", "", 12, "stopped"},
      {"seek to 1e300", "", 99, "stopped"},
      {"seek to -3", "", 0, "stopped"},
      {"seek to nan", "error: the frame number is not a number", 42, "stopped"},
      {"seek to inf", "error: the frame number is not a number", 42, "stopped"},
      {"seek to 0x10", "error: the frame number is not a number", 42, "stopped"},
      {"play from 13.5 to 13.5", "", 14, "stopped"},
      {"play from 102 to 100 wait", "", 99, "stopped"},
      {"play from 3 to 20 wait", "", 20, "stopped"},  // wait: lands on B
      {"play from 50 to 10", "", 10, "stopped"},      // A after B: ends on B
      {"play from 10 to 40", "", 10, "playing"},      // shows A and plays towards B
      {"play from x to 3", "error: the frame number is not a number", 42, "stopped"},
      {"play from 3 to", "error: unknown command", 42, "stopped"},
      {"play from 1 to 2 wait now", "error: unknown command", 42, "stopped"},
      {"jump to 3", "error: unknown command", 42, "stopped"},
      {"play", "", 42, "playing"},
      {"stop", "", 42, "stopped"},
  };
  for (const CommandCase& c : cases) {
    ASSERT_TRUE(player_.land_on(42));
    const QString reply = player_.SendMCIString(c.command);
    const long long position = player_.position();
    const QString mode = player_.SendMCIString("status mode");
    player_.stop();
    EXPECT_EQ(reply, c.reply) << c.command;
    EXPECT_EQ(position, c.position) << c.command;
    EXPECT_EQ(number_shown(player_), c.position) << c.command;
    EXPECT_EQ(mode, c.mode) << c.command;
  }
}

TEST_F(PlayerTest, StatusAndBadCommands) {
  open(FixtureKind::MjpegAvi);
  player_.SendMCIString("seek to 42");
  EXPECT_EQ(player_.SendMCIString("status position"), "42");
  EXPECT_EQ(player_.SendMCIString("STATUS  Length"), "100");
  EXPECT_EQ(player_.SendMCIString("status mode"), "stopped");
  for (const char* bad : {"", "jump to 3", "play from x to 3", "play from 3 to", "seek to",
                          "seek to nan", "play from 1 to 2 wait now", "status", "status colour"}) {
    const QString reply = player_.SendMCIString(bad);
    EXPECT_TRUE(reply.startsWith("error: ")) << bad << " -> " << reply.toStdString();
    EXPECT_EQ(player_.position(), 42) << bad;
    EXPECT_EQ(number_shown(player_), 42) << bad;
  }
}

TEST_F(PlayerTest, PlayFromAToBStopsOnB) {
  open(FixtureKind::MjpegAvi);
  player_.setSpeed(4000);
  QSignalSpy positions(&player_, &PlayerWidget::PosChanged);
  player_.setUpdateTimer(20);
  EXPECT_EQ(player_.SendMCIString("play from 10 to 40"), "");
  EXPECT_EQ(player_.SendMCIString("status mode"), "playing");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return player_.SendMCIString("status mode") == "stopped"; }, 5000));
  EXPECT_EQ(player_.position(), 40);
  EXPECT_EQ(number_shown(player_), 40);
  ASSERT_GE(positions.count(), 2);
  EXPECT_EQ(positions.last().at(0).toDouble(), 40.0);
  for (int i = 1; i < positions.count(); ++i) {
    EXPECT_GE(positions.at(i).at(0).toDouble(), positions.at(i - 1).at(0).toDouble());
  }
}

TEST_F(PlayerTest, PlayRunsToTheEndAndReverseToTheStart) {
  open(FixtureKind::H264BframesMp4);
  player_.setSpeed(5000);  // 125 frames a second
  QSignalSpy modes(&player_, &PlayerWidget::ModeChanged);
  player_.SendMCIString("seek to 60");
  player_.Play();
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_.position() == 99; }, 5000));
  EXPECT_EQ(player_.SendMCIString("status mode"), "stopped");
  EXPECT_EQ(number_shown(player_), 99);
  player_.Reverse();
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_.position() == 0; }, 5000));
  EXPECT_EQ(number_shown(player_), 0);
  EXPECT_EQ(player_.SendMCIString("status mode"), "stopped");
  EXPECT_GE(modes.count(), 4);  // playing, stopped, playing, stopped
}

TEST_F(PlayerTest, RepeatLoopsUntilStopped) {
  open(FixtureKind::MjpegAvi);
  player_.setRepeat(true);
  player_.setSpeed(10000);
  player_.SendMCIString("seek to 90");
  player_.Play();
  long long highest = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        highest = std::max(highest, player_.position());
        return highest >= 95 && player_.position() < 50;
      },
      5000));
  EXPECT_EQ(player_.SendMCIString("status mode"), "playing");
  player_.Stop();
  EXPECT_EQ(player_.SendMCIString("status mode"), "stopped");
  const long long at = player_.position();
  QTest::qWait(50);
  EXPECT_EQ(player_.position(), at);
  EXPECT_EQ(number_shown(player_), at);
}

TEST_F(PlayerTest, ControlStripPlaysAndSeeks) {
  open(FixtureKind::MjpegAvi);
  auto* play = player_.findChild<QPushButton*>("ezAVIWnd_play");
  auto* slider = player_.findChild<QSlider*>("ezAVIWnd_position");
  ASSERT_NE(play, nullptr);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->maximum(), 99);
  // The slider lands without waiting: the frame follows once decoded.
  QSignalSpy landed(&player_, &PlayerWidget::landing_finished);
  slider->setValue(33);
  ASSERT_TRUE(QTest::qWaitFor([&] { return landed.count() == 1; }, 10000));
  EXPECT_EQ(landed.at(0).at(0).toLongLong(), 33);
  EXPECT_TRUE(landed.at(0).at(1).toBool());
  EXPECT_EQ(player_.position(), 33);
  EXPECT_EQ(number_shown(player_), 33);
  player_.setSpeed(3000);
  play->click();
  EXPECT_EQ(player_.SendMCIString("status mode"), "playing");
  EXPECT_TRUE(QTest::qWaitFor([&] { return player_.position() > 40; }, 5000));
  play->click();
  EXPECT_EQ(player_.SendMCIString("status mode"), "stopped");
  EXPECT_EQ(slider->value(), player_.position());
}

TEST_F(PlayerTest, OpenFileAsksThroughTheDialogs) {
  const auto& video = testing::standard_fixture(FixtureKind::MjpegAvi);
  dialogs_->file_answers.push_back(video.path.string());
  player_.OpenFile("ezVid File Dialog", "C:\\passes\\old.avi");
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].kind, testing::RecordedQuestion::Kind::File);
  EXPECT_EQ(dialogs_->questions[0].file.title, "ezVid File Dialog");
  EXPECT_EQ(dialogs_->questions[0].file.mode, FileDialogMode::Open);
  EXPECT_EQ(player_.FileName().toStdString(), video.path.string());
  EXPECT_EQ(player_.frame_count(), 100);

  player_.OpenFile("ezVid File Dialog", player_.FileName());  // cancelled
  EXPECT_EQ(player_.FileName(), "");
  EXPECT_EQ(player_.frame_count(), 0);
}

// Bad files give the Error event with a readable text and leave nothing open.
TEST_F(PlayerTest, BadFilesGiveTheErrorEvent) {
  testing::TempFolder folder;
  std::ofstream(folder / "text.avi") << "not a video\n";
  std::ofstream(folder / "empty.avi", std::ios::binary);
  testing::write_empty_video(folder / "noframes.avi");
  testing::write_sound_only(folder / "sound.wav");
  const std::string good =
      testing::file_bytes(testing::standard_fixture(FixtureKind::MjpegAvi).path);
  std::ofstream(folder / "cut.avi", std::ios::binary) << good.substr(0, good.size() / 2 + 33);
  for (const char* name :
       {"missing.avi", "text.avi", "empty.avi", "noframes.avi", "sound.wav", "cut.avi"}) {
    open(FixtureKind::MjpegAvi);  // something open before
    QSignalSpy errors(&player_, &PlayerWidget::Error);
    player_.setFileName(QString::fromStdString((folder / name).string()));
    ASSERT_EQ(errors.count(), 1) << name;
    const QString text = errors.at(0).at(1).toString();
    EXPECT_TRUE(text.contains(name)) << name << ": " << text.toStdString();
    EXPECT_EQ(player_.FileName(), "") << name;
    EXPECT_EQ(player_.frame_count(), 0) << name;
    EXPECT_EQ(player_.SendMCIString("status mode"), "not ready") << name;
    EXPECT_TRUE(player_.current_image().isNull()) << name;
    QSignalSpy modes(&player_, &PlayerWidget::ModeChanged);
    player_.Play();  // nothing to play: it stays not ready and nothing moves
    EXPECT_EQ(player_.SendMCIString("status mode"), "not ready");
    EXPECT_EQ(modes.count(), 0);
    EXPECT_EQ(player_.position(), 0);
  }
}

TEST_F(PlayerTest, WaitFormPaintsBeforeReturning) {
  player_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&player_));
  open(FixtureKind::Mpeg4BframesAvi);
  player_.SendMCIString("play from 79 to 77 wait");
  // Grab what is on the window now, without running the event loop.
  const QImage on_screen =
      player_.grab(QRect(0, 0, 64, 48)).toImage().convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(testing::read_frame_number(on_screen.constBits(), on_screen.width(), on_screen.height(),
                                       static_cast<int>(on_screen.bytesPerLine())),
            77);
}

TEST_F(PlayerTest, LandingOnAPreparedFrameConvertsNothingMore) {
  open(FixtureKind::H264BframesMp4);
  player_.SendMCIString("seek to 10");
  const auto converted = [&] { return player_.decoder()->counters().frames_converted; };
  const long long before = converted();
  player_.prepare(40);
  player_.SendMCIString("play from 42 to 40 wait");  // waits for the preparation
  // Converted once, in the background: the landing took that picture.
  EXPECT_EQ(converted(), before + 1);
  EXPECT_EQ(number_shown(player_), expected(40));
  // Out-of-range frames are prepared clamped, like landings.
  player_.prepare(1000);
  player_.SendMCIString("seek to 99");
  EXPECT_EQ(converted(), before + 2);
  EXPECT_EQ(number_shown(player_), expected(99));
  // Preparing the frame under preparation again starts nothing more.
  player_.prepare(30);
  player_.prepare(30);
  ASSERT_TRUE(player_.land_on(30));
  EXPECT_EQ(converted(), before + 3);
  EXPECT_EQ(number_shown(player_), expected(30));
}

// Holds each preparation that reaches it, while holding, until released (for at most
// half a minute, so that a player that waits for a held preparation fails instead of
// hanging), and counts the preparations that come and go past it.
class PreparationGate {
 public:
  void pass(long long frame) {
    std::unique_lock lock(mutex_);
    frames_.push_back(frame);
    ++entered;
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !holding_; });
    ++left;
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      holding_ = false;
    }
    changed_.notify_all();
  }
  std::vector<long long> frames() {
    const std::lock_guard lock(mutex_);
    return frames_;
  }
  std::atomic<int> entered{0};
  std::atomic<int> left{0};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  std::vector<long long> frames_;
};

TEST_F(PlayerTest, ALandingElsewhereCancelsAPreparationInsteadOfWaitingForIt) {
  open(FixtureKind::H264BframesMp4);
  ASSERT_TRUE(player_.land_on(10));
  auto gate = std::make_shared<PreparationGate>();
  player_.set_preparation_hook([gate](long long frame) { gate->pass(frame); });
  const auto converted = [&] { return player_.decoder()->counters().frames_converted; };
  const long long before = converted();

  gate->hold();
  player_.prepare(50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate->entered == 1; }, 10000));
  // The preparation of 50 is held: the landing on 60 neither waits for it nor takes it.
  ASSERT_TRUE(player_.land_on(60));
  EXPECT_EQ(gate->left, 0);
  EXPECT_EQ(number_shown(player_), expected(60));
  EXPECT_EQ(converted(), before + 1);
  // Another preparation does not wait for the held one either.
  player_.prepare(70);
  EXPECT_EQ(gate->left, 0);

  gate->release();
  // The landing on 70 takes what its preparation made; the cancelled preparation of 50
  // decoded nothing once let go.
  ASSERT_TRUE(player_.land_on(70));
  EXPECT_EQ(gate->left, 2);
  EXPECT_EQ(gate->frames(), (std::vector<long long>{50, 70}));
  EXPECT_EQ(number_shown(player_), expected(70));
  EXPECT_EQ(converted(), before + 2);

  // A preparation replaced by one of another frame is cancelled too.
  gate->hold();
  player_.prepare(80);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate->entered == 3; }, 10000));
  player_.prepare(85);
  EXPECT_EQ(gate->left, 2);
  gate->release();
  ASSERT_TRUE(player_.land_on(85));
  EXPECT_EQ(gate->frames(), (std::vector<long long>{50, 70, 80, 85}));
  EXPECT_EQ(number_shown(player_), expected(85));
  EXPECT_EQ(converted(), before + 3);
}

// Whatever a preparation throws, it delivers: the landing on its frame returns, and
// shows the frame, decoded by the landing itself.
TEST_F(PlayerTest, APreparationThatThrowsStillDelivers) {
  open(FixtureKind::H264BframesMp4);
  const auto converted = [&] { return player_.decoder()->counters().frames_converted; };
  const std::function<void()> throwers[] = {
      [] { throw std::runtime_error("broken"); },
      [] { throw std::bad_alloc(); },
      [] { throw 7; },
  };
  long long frame = 30;
  for (const auto& thrower : throwers) {
    std::atomic<int> thrown{0};
    player_.set_preparation_hook([&](long long) {
      ++thrown;
      thrower();
    });
    const long long before = converted();
    player_.prepare(frame);
    ASSERT_TRUE(player_.land_on(frame)) << player_.last_error().toStdString();
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(player_.position(), frame);
    EXPECT_EQ(number_shown(player_), expected(frame));
    EXPECT_EQ(converted(), before + 1);  // by the landing: the preparation made nothing
    frame += 17;
  }
  // The player goes on preparing afterwards.
  player_.set_preparation_hook({});
  player_.prepare(95);
  ASSERT_TRUE(player_.land_on(95));
  EXPECT_EQ(number_shown(player_), expected(95));
}

// Closing the file or removing the window while a preparation runs waits for it to end
// before the decoder goes; the preparation is cancelled, so it ends soon.
TEST_F(PlayerTest, ClosingOrGoingWhileAPreparationRunsWaitsForItToEnd) {
  // The hook keeps each preparation busy for a moment so that the closing meets it
  // under way; nothing below depends on how long.
  std::atomic<int> entered{0}, left{0};
  const auto busy = [&](long long) {
    ++entered;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++left;
  };
  open(FixtureKind::H264BframesMp4);
  player_.set_preparation_hook(busy);
  player_.prepare(95);
  ASSERT_TRUE(QTest::qWaitFor([&] { return entered == 1; }, 10000));
  player_.setFileName("");
  EXPECT_EQ(left, 1);
  EXPECT_EQ(player_.mode(), PlayerMode::NotReady);
  {
    PlayerWidget going;
    going.setFileName(QString::fromStdString(video_->path.string()));
    going.set_preparation_hook(busy);
    going.prepare(90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered == 2; }, 10000));
  }
  EXPECT_EQ(left, 2);
}

TEST_F(PlayerTest, ClosingOrGoingWhileAFrameIsPreparedIsSafe) {
  open(FixtureKind::H264BframesMp4);
  player_.prepare(95);
  player_.setFileName("");  // waits for the preparation before the decoder goes
  EXPECT_TRUE(player_.current_image().isNull());
  player_.prepare(5);  // nothing open: nothing happens
  open(FixtureKind::MjpegAvi);
  player_.prepare(95);
  player_.setFileName(
      QString::fromStdString(testing::standard_fixture(FixtureKind::Ffv1Avi).path.string()));
  EXPECT_EQ(player_.position(), 0);
  EXPECT_EQ(number_shown(player_), 0);
  {
    PlayerWidget going;
    going.setFileName(QString::fromStdString(video_->path.string()));
    going.prepare(90);
  }  // the window goes with the preparation possibly under way
  player_.prepare(3);
  player_.forget_decoded_frames();  // waits for nothing it must not: the landing still works
  player_.SendMCIString("seek to 3");
  EXPECT_EQ(number_shown(player_), 3);
}

// The player says which frame it shows whenever one comes on screen, the slider's
// included, and the size it shows the frame at.
TEST_F(PlayerTest, EveryFrameOnShowIsReportedWithTheSizeItIsShownAt) {
  EXPECT_TRUE(player_.shown_frame_size().isEmpty());  // nothing open
  QSignalSpy shown(&player_, &PlayerWidget::frame_shown);
  open(FixtureKind::MjpegAvi);  // 64 x 48 with the strip below
  ASSERT_GE(shown.count(), 1);
  EXPECT_EQ(shown.takeLast().at(0).toLongLong(), 0);  // frame 0 on opening
  EXPECT_EQ(player_.shown_frame_size(), QSize(64, 48));
  player_.SendMCIString("seek to 21");
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(shown.takeFirst().at(0).toLongLong(), 21);
  auto* slider = player_.findChild<QSlider*>("ezAVIWnd_position");
  ASSERT_NE(slider, nullptr);
  slider->setValue(7);  // the slider lands without waiting
  for (int i = 0; i < 1000 && shown.count() == 0; ++i) QTest::qWait(5);
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(shown.takeFirst().at(0).toLongLong(), 7);
  player_.setZoom(200);
  EXPECT_EQ(player_.shown_frame_size(), QSize(128, 96));
}

// A video larger than the room the window gives it is shown scaled down to fit, keeping
// its shape; one that fits is shown at its natural size. The window's size is that of the
// picture as shown, and the picture drawn is the whole frame.
TEST_F(PlayerTest, ALargeVideoIsShownScaledToTheRoomAndASmallOneAtItsOwnSize) {
  testing::TempFolder folder;
  testing::FixtureOptions options;
  options.width = 320;
  options.height = 240;
  options.frames = 30;
  const testing::FixtureVideo video = testing::write_fixture_video(folder.path() / "big.avi", options);
  const struct {
    QSize room;
    QSize shown;
  } cases[] = {
      {QSize(), QSize(320, 240)},            // no bound
      {QSize(400, 300), QSize(320, 240)},    // fits: natural size
      {QSize(160, 500), QSize(160, 120)},    // too wide
      {QSize(1000, 60), QSize(80, 60)},      // too high
      {QSize(161, 121), QSize(161, 121)},    // the shape kept to the nearest pixel
  };
  for (const auto& c : cases) {
    player_.set_room(c.room);
    player_.setFileName(QString::fromStdString(video.path.string()));
    ASSERT_EQ(player_.frame_count(), 30) << player_.last_error().toStdString();
    EXPECT_EQ(player_.shown_frame_size(), c.shown) << c.room.width() << "x" << c.room.height();
    EXPECT_EQ(player_.Width(), c.shown.width());
    EXPECT_EQ(player_.Height(), c.shown.height() + 30);
    // The frame itself is kept at its own resolution for the capture.
    EXPECT_EQ(player_.current_image().size(), QSize(320, 240));
  }
  // The room changing while a video is open refits it.
  player_.set_room(QSize(160, 120));
  EXPECT_EQ(player_.shown_frame_size(), QSize(160, 120));
  player_.SendMCIString("seek to 17");
  const QImage drawn = player_.grab(QRect(0, 0, 160, 120)).toImage().scaled(320, 240).convertToFormat(
      QImage::Format_RGB888);
  EXPECT_EQ(testing::read_frame_number(drawn.constBits(), 320, 240,
                                       static_cast<int>(drawn.bytesPerLine())),
            17);
}

// A video whose stream says it must be turned to stand upright (a phone filmed upright) is
// shown upright: turned back, the picture is the frame as stored.
TEST_F(PlayerTest, ARotatedVideoIsShownUpright) {
  testing::TempFolder folder;
  for (const int turn : {90, 180, 270}) {
    testing::FixtureOptions options;
    options.kind = FixtureKind::H264BframesMp4;
    options.width = 64;
    options.height = 48;
    options.frames = 24;
    options.rotation = turn;
    const testing::FixtureVideo video = testing::write_fixture_video(
        folder.path() / ("turned" + std::to_string(turn) + ".mp4"), options);
    player_.setFileName(QString::fromStdString(video.path.string()));
    ASSERT_EQ(player_.frame_count(), 24) << player_.last_error().toStdString();
    ASSERT_TRUE(player_.land_on(13));
    const QSize upright = turn == 180 ? QSize(64, 48) : QSize(48, 64);
    EXPECT_EQ(player_.current_image().size(), upright) << turn;
    EXPECT_EQ(player_.shown_frame_size(), upright) << turn;
    const QImage stored = player_.current_image()
                              .transformed(QTransform().rotate(-turn))
                              .convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(stored.size(), QSize(64, 48));
    EXPECT_EQ(testing::read_frame_number(stored.constBits(), 64, 48,
                                         static_cast<int>(stored.bytesPerLine())),
              13)
        << turn;
  }
}

TEST_F(PlayerTest, ZoomDoublesThePicture) {
  open(FixtureKind::MjpegAvi);
  player_.setZoom(200);
  player_.setWidth(128);
  player_.setHeight(96 + 30);
  player_.SendMCIString("seek to 21");
  const QImage drawn =
      player_.grab(QRect(0, 0, 128, 96)).toImage().convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(testing::read_frame_number(drawn.constBits(), 128, 96,
                                       static_cast<int>(drawn.bytesPerLine())),
            21);
  EXPECT_EQ(player_.Zoom(), 200);
}

}  // namespace
}  // namespace pathvane

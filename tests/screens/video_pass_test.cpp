// The video screen with a real video: stepping, selecting, capturing and handing over.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/run_state.h"
#include "platform/picture_clip.h"
#include "platform/player_widget.h"
#include "core/text_file.h"
#include "support/fixture_video.h"
#include "support/program_fixture.h"
#include "screens/video_screen.h"

namespace pathvane::testing {
namespace {

// A small MJPEG AVI of 160 frames, 0 to 159; each frame carries its number painted in, which
// read_frame_number reads back.
constexpr int kWidth = 64, kHeight = 48, kFrames = 160;

class VideoPassTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FixtureOptions options;
    options.kind = FixtureKind::MjpegAvi;
    options.width = kWidth;
    options.height = kHeight;
    options.frames = kFrames;
    // Both folder levels are made first; the writer is given a file path inside them, a fresh
    // video for each test.
    std::filesystem::create_directories(folder_ / "passes" / "lake");
    video_ = write_fixture_video(folder_ / "passes" / "lake" / "pass.avi", options);
  }

  VideoScreen& open(const std::string& file) {
    return open_video_screen(file);
  }
  template <typename T>
  T* c(const char* name) const {
    return control<T>("fSelect", name);
  }
  // c() looks only on the fSelect screen; QAbstractButton covers push buttons, check boxes and
  // radio buttons alike.
  void click(const char* name) { QTest::mouseClick(c<QAbstractButton>(name), Qt::LeftButton); }
  QString text(const char* name) const { return c<QLineEdit>(name)->text(); }
  void step(const char* button, int times) {
    for (int i = 0; i < times; ++i) click(button);
  }
  // The frame number painted into a picture, -1 when none can be read.
  static int number_in(const QImage& picture) {
    // RGB888 because read_frame_number takes raw 3-byte pixels with an explicit row stride, which
    // may exceed width times 3 through padding.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    return read_frame_number(rgb.constBits(), rgb.width(), rgb.height(),
                             static_cast<int>(rgb.bytesPerLine()));
  }

  FixtureVideo video_;
};

TEST_F(VideoPassTest, AVideoThatCannotBeOpenedIsNamedOnceAndTheScreenStaysUsable) {
  const std::string missing = (folder_ / "no-such-pass.avi").string();
  // The file does not exist: one message names it, and the screen still opens with no file in the
  // player.
  VideoScreen& screen = open(missing);
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_NE(dialogs_->questions[0].message.text.find(missing), std::string::npos)
      << dialogs_->questions[0].message.text;
  EXPECT_TRUE(screen.isVisible());
  EXPECT_TRUE(screen.player().FileName().isEmpty());
  click("cmdExit");
  EXPECT_TRUE(ProgramTest::screen("Form1")->isVisible());
  // The right file next time: no further message.
  control<QLineEdit>("Form1", "txtCapturedFiles")
      ->setText(QString::fromStdString(video_.path.string()));
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  // Still one question: the right file on the second visit asks nothing new, and the player holds
  // all 160 frames.
  EXPECT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(screen.player().frame_count(), kFrames);
  EXPECT_EQ(text("txtFilename"), QString::fromStdString(video_.path.string()));
}

TEST_F(VideoPassTest, WhatThePlayerNotesAboutAFileIsShownOnce) {
  // The video's stream header is made to announce more frames than the file holds.
  std::string bytes = file_bytes(video_.path);
  const std::size_t header = bytes.find("strh");
  ASSERT_NE(header, std::string::npos);
  // After the 'strh' id come 4 bytes of chunk size, then the AVI stream header, whose length in
  // frames sits 32 bytes in.
  const std::size_t length_at = header + 8 + 32;  // the stream's length in frames
  ASSERT_LT(length_at + 4, bytes.size());
  const std::uint32_t announced = 5000;
  // Written low byte first, as RIFF stores numbers.
  for (int i = 0; i < 4; ++i)
    bytes[length_at + i] = static_cast<char>((announced >> (8 * i)) & 0xff);
  const std::filesystem::path patched = folder_ / "announces-more.avi";
  ASSERT_TRUE(replace_text(patched, bytes).ok);

  VideoScreen& screen = open(patched.string());
  // The player keeps a warning about the mismatch yet counts the 160 frames the file holds; the
  // screen passes that warning on once, as information naming the file.
  ASSERT_FALSE(screen.player().warning().isEmpty());
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  const MessageRequest& m = dialogs_->questions[0].message;
  EXPECT_EQ(m.icon, DialogIcon::Information);
  EXPECT_NE(m.text.find(patched.string()), std::string::npos);
  EXPECT_NE(m.text.find(screen.player().warning().toStdString()), std::string::npos);
  EXPECT_EQ(screen.player().frame_count(), kFrames);
}

TEST_F(VideoPassTest, StepsSelectsPlansAndHandsTheSetupFrameOver) {
  VideoScreen& screen = open(video_.path.string());
  ASSERT_TRUE(dialogs_->questions.empty());
  PlayerWidget& player = screen.player();
  EXPECT_EQ(player.Width(), kWidth);
  // The player's height is the picture plus a 30-pixel control strip, and the file name field sits
  // 20 pixels below the player.
  EXPECT_EQ(player.Height(), kHeight + 30);
  EXPECT_EQ(c<QWidget>("txtFilename")->y(), kHeight + 30 + 20);

  // From frame 0, seven steps forward and two back give 5, which the painted number confirms.
  step("btnForward", 7);
  EXPECT_EQ(text("Text1"), "7");
  EXPECT_EQ(player.position(), 7);
  step("btnBack", 2);
  EXPECT_EQ(text("Text1"), "5");
  EXPECT_EQ(player.position(), 5);
  EXPECT_EQ(number_in(player.current_image()), 5);
  click("btnSelectSetup");

  // Start 12 and end 140 give a pass of 140 - 12 + 1 = 129 frames; Stop moves the player to the
  // typed frame before Select Ending.
  c<QLineEdit>("Text1")->setText("12");
  click("btnSelectStart");
  c<QLineEdit>("Text1")->setText("140");
  click("cmdControl_1");  // Stop: the player rests on Selected Frame
  EXPECT_EQ(player.position(), 140);
  click("btnSelectLast");
  ASSERT_TRUE(dialogs_->questions.empty()) << dialogs_->questions[0].message.text;
  EXPECT_EQ(program_->state().pass_frame_count, 129);
  // steps.txt holds one line per sample, the first starting with sample number 1.
  const std::vector<std::string> steps = split_lines(file_bytes(working_file("steps.txt")));
  ASSERT_EQ(steps.size(), static_cast<std::size_t>(program_->state().sample_count));
  EXPECT_EQ(steps[0].substr(0, 3), " 1 ");

  // Past the last frame the player and the field stay on the last frame.
  c<QLineEdit>("Text1")->setText(QString::number(kFrames - 1));
  // Step Forward from the last frame, 159, stays on 159.
  click("btnForward");
  EXPECT_EQ(text("Text1"), QString::number(kFrames - 1));
  EXPECT_EQ(player.position(), kFrames - 1);

  // Proceed to Setup: the setup frame, scaled to 800 x 600, goes to the setup screen.
  QApplication::clipboard()->clear();
  // The clipboard was cleared first, so the image read below comes from this capture.
  click("btnGoToSetup");
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_FALSE(screen.isVisible());
  ASSERT_NE(ProgramTest::screen("Grid_Setup"), nullptr);
  EXPECT_TRUE(ProgramTest::screen("Grid_Setup")->isVisible());
  // The player went back to setup frame 5 before capturing, though it sat on 159.
  EXPECT_EQ(player.position(), 5);
  const QImage picture = QApplication::clipboard()->image();
  EXPECT_EQ(picture.size(), QSize(800, 600));
  EXPECT_EQ(number_in(picture), 5);
  const std::vector<std::string> log = split_lines(file_bytes(working_file("qxvidcapclipdebug.txt")));
  // The capture log has 15 lines for one capture; index 7 holds the computed crop x 120, y 20, w
  // 64, h 48, each value padded to a 14-column zone.
  ASSERT_EQ(log.size(), 15u);
  // The crop: at the player's place, the video's size without the control strip.
  EXPECT_EQ(log[7], " 120 " + std::string(9, ' ') + " 20 " + std::string(10, ' ') + " 64 " +
                        std::string(10, ' ') + " 48 ");
}

TEST_F(VideoPassTest, TheCaptureIsTheShownFrameItself) {
  VideoScreen& screen = open(video_.path.string());
  // cb800x600 starts ticked; this click unticks it, so the capture keeps 64 x 48.
  click("cb800x600");  // none ticked: the picture keeps the video's size
  for (int frame : {0, 1, 57, 100, kFrames - 1}) {
    // The play command from frame + 2 to frame, with wait, leaves the player on frame before the
    // capture.
    screen.player().SendMCIString(QString("play from %1 to %2 wait").arg(frame + 2).arg(frame));
    ASSERT_TRUE(screen.capture_frame());
    const QImage picture = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(number_in(picture), frame);
    // Pixel for pixel the player's own picture of the frame.
    const QImage shown = screen.player().current_image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), picture.size());
    // Both sides are RGB32, so the comparison is pixel for pixel, not of formats.
    EXPECT_EQ(picture, shown) << "frame " << frame;
  }
  EXPECT_TRUE(dialogs_->questions.empty());
}

// A capture on a screen where the player fits is cut from the player's frame directly;
// it must be what photographing the player window and cutting that would give.
TEST_F(VideoPassTest, AStretchedCaptureIsThePhotographedWindowStretched) {
  VideoScreen& screen = open(video_.path.string());
  // 800x600 is ticked by default, so this capture is stretched.
  ASSERT_TRUE(c<QCheckBox>("cb800x600")->isChecked());
  PlayerWidget& player = screen.player();
  for (int frame : {3, 77}) {
    player.SendMCIString(QString("play from %1 to %2 wait").arg(frame + 2).arg(frame));
    ASSERT_TRUE(screen.capture_frame());
    const QImage captured =
        QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The expected picture: grab the player window, cut off the 30-pixel strip, stretch to 800 x
    // 600; each PictureClip call gives false when it succeeds.
    PictureClip photographed;
    ASSERT_FALSE(photographed.set_picture(player.grab().toImage()));
    ASSERT_FALSE(photographed.set_clip(0, 0, player.Width(), player.Height() - 30));
    ASSERT_FALSE(photographed.set_output_size(800, 600));
    QImage expected;
    ASSERT_FALSE(photographed.clipped(expected));
    EXPECT_EQ(captured, expected.convertToFormat(QImage::Format_RGB32)) << "frame " << frame;
    // Scaled back to 64 x 48, the stretched capture must still read its frame number.
    EXPECT_EQ(number_in(captured.scaled(kWidth, kHeight)), frame);
  }
  EXPECT_TRUE(dialogs_->questions.empty());
}

TEST_F(VideoPassTest, OpenFileShowsTheBareNameAndACancelChangesNothing) {
  VideoScreen& screen = open(video_.path.string());
  // Zoom doubles the player to 200; opening a file through the dialog returns to Normal and moves
  // the name field under the new height.
  click("optZoom_1");
  ASSERT_EQ(screen.player().Zoom(), 200);
  dialogs_->file_answers.push_back(video_.path.string());
  click("cmdOpenFile");
  ASSERT_FALSE(dialogs_->questions.empty());
  EXPECT_EQ(dialogs_->questions.back().file.title, "ezVid File Dialog");
  // Only the bare file name is shown, not the whole path.
  EXPECT_EQ(text("txtFilename"), "pass.avi");
  EXPECT_TRUE(c<QRadioButton>("optZoom_0")->isChecked());
  EXPECT_EQ(screen.player().Zoom(), 100);
  EXPECT_EQ(c<QWidget>("txtFilename")->y(), static_cast<int>(screen.player().Height()) + 20);

  click("optZoom_1");
  const int field_y = c<QWidget>("txtFilename")->y();
  // nullopt answers the dialog with a cancel: name, zoom and field position stay as they were.
  dialogs_->file_answers.push_back(std::nullopt);
  click("cmdOpenFile");
  EXPECT_EQ(text("txtFilename"), "pass.avi");
  EXPECT_TRUE(c<QRadioButton>("optZoom_1")->isChecked());
  EXPECT_EQ(c<QWidget>("txtFilename")->y(), field_y);
}

}  // namespace
}  // namespace pathvane::testing

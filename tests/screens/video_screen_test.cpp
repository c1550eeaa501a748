#include "screens/video_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QKeyEvent>
#include <QTest>
#include <stdexcept>

#include "screens/start_screen.h"
#include "platform/player_widget.h"
#include "core/text_file.h"
#include "support/fixture_video.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

// A video with frames 0 to 9000, so that every frame these tests select is a frame of
// it. Written once per test program.
const FixtureVideo& long_video() {
  static TempFolder folder;
  static const FixtureVideo video = [] {
    FixtureOptions options;
    options.frames = 9001;
    return write_fixture_video(folder / "long.avi", options);
  }();
  return video;
}

class VideoScreenTest : public ProgramTest {
 protected:
  // Starts the program and goes to the video screen with file, as the operator does.
  VideoScreen& open_video(const std::string& file) {
    return open_video_screen(file);
  }
  // A file name that no player can open; the questions asked while opening it are
  // forgotten, so each test sees only its own.
  VideoScreen& open_without_video() {
    VideoScreen& screen = open_video((folder_ / "no-such-pass.avi").string());
    dialogs_->questions.clear();
    return screen;
  }
  // The long video, opened; frames are selected in it.
  VideoScreen& open_long_video() {
    VideoScreen& screen = open_video(long_video().path.string());
    dialogs_->questions.clear();
    return screen;
  }
  // A short small video, opened, with the screen the active window so that it takes the
  // keys.
  VideoScreen& open_video_for_keys() {
    FixtureOptions options;
    options.width = 160;
    options.height = 120;
    options.frames = 100;
    const FixtureVideo video = write_fixture_video(folder_ / "pass.avi", options);
    VideoScreen& screen = open_video(video.path.string());
    screen.activateWindow();
    EXPECT_TRUE(active(screen));
    return screen;
  }
  // The screen takes the frame keys only while it is the active window. Becoming active
  // follows the window system's events, which a busy machine delivers late: the wait is
  // for that state, as long as a landing may take, not for a few seconds.
  static ::testing::AssertionResult active(VideoScreen& screen) {
    if (QTest::qWaitFor([&] { return screen.isActiveWindow(); }, 60000)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the video screen did not become the active window";
  }
  // A step lands in the background, as a held key asks for frame after frame.
  static ::testing::AssertionResult landed(VideoScreen& screen) {
    if (QTest::qWaitFor([&] { return screen.player().landing_frame() < 0; }, 60000)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the landing on frame " << screen.player().landing_frame() << " did not end";
  }
  template <typename T>
  T* c(const char* name) const {
    return control<T>("fSelect", name);
  }
  void click(const char* name) { QTest::mouseClick(c<QAbstractButton>(name), Qt::LeftButton); }
  bool screen_visible(const char* name) const {
    QWidget* s = screen(name);
    return s && s->isVisible();
  }
  QString text(const char* name) const { return c<QLineEdit>(name)->text(); }
  void select_frame(const QString& frame, const char* button) {
    c<QLineEdit>("Text1")->setText(frame);
    click(button);
  }
};

TEST_F(VideoScreenTest, EveryControlAtItsPlace) {
  VideoScreen& screen = open_without_video();
  EXPECT_TRUE(screen.isVisible());
  EXPECT_FALSE(screen_visible("Form1"));
  EXPECT_EQ(screen.windowTitle(), "Start and End Frame Selection Window");
  const struct {
    const char* name;
    int x, y;
    const char* caption;
  } controls[] = {
      {"cmdOpenFile", 6, 0, "OpenFile"},
      {"Label2", 16, 24, "Skier Name"},
      {"Text2", 8, 40, "Enter Skier Name"},
      {"cmdControl_0", 8, 80, "Play"},
      {"cmdControl_1", 56, 80, "Stop"},
      {"Label1", 0, 144, "Selected Frame"},
      {"Text1", 56, 144, ""},
      {"btnBack", 16, 176, "Step Back"},
      {"btnForward", 64, 176, "Step FWD"},
      {"btnSelectSetup", 8, 224, "Select Setup"},
      {"txtSetupFrame", 72, 224, nullptr},
      {"btnSelectStart", 8, 264, "Select Start"},
      {"txtStartFrame", 72, 264, nullptr},
      {"btnSelectLast", 8, 304, "Select Ending "},
      {"txtLastFrame", 72, 304, nullptr},
      {"cb640x480", 16, 344, "640x480"},
      {"cb800x600", 16, 360, "800x600"},
      {"cb1024x768", 16, 376, "1024x768"},
      {"optZoom_0", 8, 400, "Normal"},
      {"optZoom_1", 8, 416, "Zoom"},
      {"cmdExit", 8, 448, "Return to Start"},
      {"btnGoToSetup", 8, 480, "Proceed to Setup"},
      {"btnGoToMeasure", 8, 512, "Proceed to Measure"},
      {"Command1", 8, 544, "Display Results"},
  };
  for (const auto& k : controls) {
    QWidget* w = c<QWidget>(k.name);
    ASSERT_NE(w, nullptr) << k.name;
    EXPECT_TRUE(w->isVisible()) << k.name;
    EXPECT_EQ(w->x(), k.x) << k.name;
    // Fields beside a Select button are centred on it.
    EXPECT_NEAR(w->y(), k.y, 4) << k.name;
    EXPECT_LE(w->geometry().right(), 119) << k.name << " reaches into the player's place";
    if (!k.caption) continue;
    QString caption;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) caption = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) caption = e->text();
    EXPECT_EQ(caption, k.caption) << k.name;
  }
  EXPECT_TRUE(c<QCheckBox>("cb800x600")->isChecked());
  EXPECT_FALSE(c<QCheckBox>("cb640x480")->isChecked());
  EXPECT_FALSE(c<QCheckBox>("cb1024x768")->isChecked());
  EXPECT_TRUE(c<QRadioButton>("optZoom_0")->isChecked());
  EXPECT_FALSE(c<QRadioButton>("optZoom_1")->isChecked());

  QWidget* line = c<QWidget>("Line1");
  EXPECT_EQ(line->property("x1").toInt(), 8);
  EXPECT_EQ(line->property("x2").toInt(), 112);
  EXPECT_EQ(line->property("y1").toInt(), 216);
  EXPECT_EQ(line->property("y2").toInt(), 216);

  PlayerWidget& player = screen.player();
  EXPECT_EQ(player.objectName(), "ezAVIWnd");
  EXPECT_EQ(player.Left(), 120);
  EXPECT_EQ(player.Top(), 0);
  EXPECT_EQ(player.TimeFormat(), 3);
  EXPECT_EQ(player.Zoom(), 100);
  QWidget* file_name = c<QWidget>("txtFilename");
  EXPECT_EQ(file_name->x(), 120);
  EXPECT_EQ(file_name->y(), static_cast<int>(player.Top() + player.Height() + 20));
  EXPECT_TRUE(c<QWidget>("txtEndFrame")->isHidden());
  for (const char* extra :
       {"cmdZoom", "txtZoom", "cmdVolume", "txtVolume", "cmdSpeed", "txtSpeed", "cmdSendString",
        "txtMCIString", "cmdSetUTimer", "txtUTimer", "cmdSetWidth", "txtWidth", "cmdSetHeight",
        "txtHeight", "cmdControl_2", "chkAutoSize", "chkShowCtls", "chkRepeat", "chkBorder"}) {
    QWidget* w = c<QWidget>(extra);
    ASSERT_NE(w, nullptr) << extra;
    EXPECT_TRUE(w->isHidden()) << extra;
    EXPECT_GE(w->x(), 238) << extra;
    EXPECT_LE(w->geometry().right(), 608) << extra;
    EXPECT_GE(w->y(), 256) << extra;
    EXPECT_LE(w->geometry().bottom(), 512) << extra;
  }
  // The extra fields show the player's values.
  EXPECT_EQ(text("txtZoom"), "100");
  EXPECT_EQ(text("txtWidth"), QString::number(player.Width()));
  EXPECT_EQ(text("txtHeight"), QString::number(player.Height()));
  EXPECT_EQ(text("txtMCIString"), "status position");
}

TEST_F(VideoScreenTest, StartBannerInTheRunLogOncePerProgramStart) {
  open_without_video();
  const std::string banner =
      " \r\n*************************************\r\n \r\n"
      "Video Slalom Pathvane - Starting Session\r\n"
      "03-07-2026  09:05:00\r\n \r\n"
      "Skier Name, Start Frame, Filename\r\n";
  EXPECT_EQ(file_bytes(working_file("RecordLog.txt")), banner);
  // Back to the start screen and in again: no second banner.
  click("cmdExit");
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  EXPECT_TRUE(program_->video_screen().isVisible());
  EXPECT_EQ(file_bytes(working_file("RecordLog.txt")), banner);
}

TEST_F(VideoScreenTest, TheRevealWordShowsTheExtraControlsExactlyAsTyped) {
  open_without_video();
  QLineEdit* name = c<QLineEdit>("Text2");
  QWidget* zoom = c<QWidget>("cmdZoom");
  QWidget* border = c<QWidget>("chkBorder");
  for (const char* near_miss : {"Quillmar", "quillmar ", " quillmar", "QUILLMAR", "quillma"}) {
    name->setText(near_miss);
    EXPECT_TRUE(zoom->isHidden()) << near_miss;
  }
  name->clear();
  QTest::keyClicks(name, "quillmar");
  for (const char* extra :
       {"cmdZoom", "txtZoom", "cmdVolume", "txtVolume", "cmdSpeed", "txtSpeed", "cmdSendString",
        "txtMCIString", "cmdSetUTimer", "txtUTimer", "cmdSetWidth", "txtWidth", "cmdSetHeight",
        "txtHeight", "cmdControl_2", "chkAutoSize", "chkShowCtls", "chkRepeat", "chkBorder"}) {
    EXPECT_TRUE(c<QWidget>(extra)->isVisible()) << extra;
  }
  // Nothing hides them again.
  QTest::keyClick(name, Qt::Key_Backspace);
  name->setText("Another Skier");
  EXPECT_TRUE(zoom->isVisible());
  EXPECT_TRUE(border->isVisible());
}

TEST_F(VideoScreenTest, TheRevealWordComesFromTheSettings) {
  // Settings of this test in its own folder; the usual place is restored afterwards.
  const QString usual =
      QFileInfo(
          QSettings(QSettings::IniFormat, QSettings::UserScope, "Pathvane", "pathvane").fileName())
          .absoluteDir()
          .absolutePath();
  const QString usual_root = QFileInfo(usual).absolutePath();
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(user_folder_.str()));
  {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Pathvane", "pathvane");
    settings.setValue("VideoScreen/ExtraControlsWord", "regatta");
  }
  open_without_video();
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, usual_root);
  QLineEdit* name = c<QLineEdit>("Text2");
  name->setText("quillmar");
  EXPECT_TRUE(c<QWidget>("cmdSpeed")->isHidden());
  name->setText("regatta");
  EXPECT_TRUE(c<QWidget>("cmdSpeed")->isVisible());
}

TEST_F(VideoScreenTest, ZoomDoublesAndNormalHalvesTheWindow) {
  VideoScreen& screen = open_without_video();
  PlayerWidget& player = screen.player();
  c<QLineEdit>("txtWidth")->setText("320");
  c<QLineEdit>("txtHeight")->setText("240");
  click("optZoom_1");
  EXPECT_TRUE(c<QRadioButton>("optZoom_1")->isChecked());
  EXPECT_FALSE(c<QRadioButton>("optZoom_0")->isChecked());
  EXPECT_EQ(player.Zoom(), 200);
  EXPECT_EQ(player.Width(), 640);
  EXPECT_EQ(player.Height(), 480);
  EXPECT_EQ(text("txtWidth"), "640");
  EXPECT_EQ(text("txtHeight"), "480");
  EXPECT_EQ(c<QWidget>("txtFilename")->y(), 500);
  // Choosing Zoom again changes nothing.
  click("optZoom_1");
  EXPECT_EQ(player.Width(), 640);
  click("optZoom_0");
  EXPECT_EQ(player.Zoom(), 100);
  EXPECT_EQ(player.Width(), 320);
  EXPECT_EQ(player.Height(), 240);
  EXPECT_EQ(text("txtWidth"), "320");
  EXPECT_EQ(text("txtHeight"), "240");
  EXPECT_EQ(c<QWidget>("txtFilename")->y(), 260);
}

TEST_F(VideoScreenTest, ExtraFieldsApplyWholeNumbersAndIgnoreText) {
  VideoScreen& screen = open_without_video();
  c<QLineEdit>("Text2")->setText("quillmar");
  c<QLineEdit>("txtSpeed")->setText("1500.5");
  click("cmdSpeed");
  EXPECT_EQ(screen.player().Speed(), 1500);  // the half goes to the even neighbour
  EXPECT_EQ(text("txtSpeed"), "1500");
  c<QLineEdit>("txtVolume")->setText("loud");
  click("cmdVolume");
  EXPECT_EQ(screen.player().Volume(), 1000);
  EXPECT_EQ(text("txtVolume"), "1000");
  c<QLineEdit>("txtWidth")->setText("300");
  click("cmdSetWidth");
  EXPECT_EQ(screen.player().Width(), 300);
}

TEST_F(VideoScreenTest, ResolutionBoxesExcludeEachOther) {
  open_without_video();
  click("cb1024x768");
  EXPECT_TRUE(c<QCheckBox>("cb1024x768")->isChecked());
  EXPECT_FALSE(c<QCheckBox>("cb800x600")->isChecked());
  EXPECT_FALSE(c<QCheckBox>("cb640x480")->isChecked());
  click("cb1024x768");
  EXPECT_FALSE(c<QCheckBox>("cb1024x768")->isChecked());
  EXPECT_FALSE(c<QCheckBox>("cb800x600")->isChecked());
  EXPECT_FALSE(c<QCheckBox>("cb640x480")->isChecked());
  click("cb640x480");
  click("cb800x600");
  EXPECT_TRUE(c<QCheckBox>("cb800x600")->isChecked());
  EXPECT_FALSE(c<QCheckBox>("cb640x480")->isChecked());
}

TEST_F(VideoScreenTest, DisplayResultsNeedsAMeasuredPass) {
  VideoScreen& screen = open_without_video();
  click("Command1");
  ASSERT_EQ(dialogs_->message_texts(), std::vector<std::string>{"No Pass Measured yet!"});
  EXPECT_EQ(dialogs_->questions[0].message.buttons, DialogButtons::Ok);
  EXPECT_EQ(dialogs_->questions[0].message.title, kApplicationTitle);
  EXPECT_TRUE(screen.isVisible());
  EXPECT_FALSE(program_->has_results_screen());

  program_->state().pass_measured = true;
  click("Command1");
  EXPECT_FALSE(screen.isVisible());
  ASSERT_TRUE(program_->has_results_screen());
  EXPECT_TRUE(screen_visible("Results"));
}

TEST_F(VideoScreenTest, ReturnToStartAndClosing) {
  VideoScreen& screen = open_without_video();
  click("cmdExit");
  EXPECT_FALSE(screen.isVisible());
  EXPECT_TRUE(screen_visible("Form1"));
  EXPECT_FALSE(program_->ended());
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  EXPECT_TRUE(screen.isVisible());
  screen.close();
  EXPECT_TRUE(program_->ended());
}

TEST_F(VideoScreenTest, SelectedFrameFollowsThePlayerAndTheStepButtons) {
  VideoScreen& screen = open_without_video();
  emit screen.player().PosChanged(57);
  EXPECT_EQ(text("Text1"), "57");
  EXPECT_EQ(text("txtEndFrame"), "57");
  emit screen.player().PosChanged(0);  // ignored
  EXPECT_EQ(text("Text1"), "57");
  EXPECT_EQ(text("txtEndFrame"), "57");

  const struct {
    const char* before;
    const char* button;
    const char* after;
  } steps[] = {
      {"0", "btnBack", "0"},     {"", "btnBack", "0"},           {"1", "btnBack", "0"},
      {"0.5", "btnBack", "0"},   {"12.5", "btnForward", "13.5"}, {"abc", "btnForward", "1"},
      {"9", "btnForward", "10"}, {"10", "btnBack", "9"},
  };
  for (const auto& s : steps) {
    select_frame(s.before, s.button);
    EXPECT_EQ(text("Text1"), s.after) << s.before << " " << s.button;
    EXPECT_EQ(text("txtEndFrame"), s.after) << s.before << " " << s.button;
  }
  c<QLineEdit>("Text1")->setText("x12");
  EXPECT_EQ(text("txtEndFrame"), "0");
  EXPECT_TRUE(dialogs_->questions.empty());
}

TEST_F(VideoScreenTest, StartEndRule) {
  const struct {
    std::vector<std::pair<const char*, const char*>> selections;  // Selected Frame, button
    bool message;
    const char* start;
    const char* last;
    double pass_frame_count;
  } cases[] = {
      // Exactly 100 apart is rejected and the end field cleared.
      {{{"200", "btnSelectStart"}, {"300", "btnSelectLast"}}, true, "200", "", 0},
      {{{"200", "btnSelectStart"}, {"301", "btnSelectLast"}}, false, "200", "301", 102},
      // End first, then a start too close: the start field is cleared.
      {{{"300", "btnSelectLast"}, {"250", "btnSelectStart"}}, true, "", "300", 0},
      // One end only: no message, nothing planned.
      {{{"200", "btnSelectStart"}}, false, "200", "", 0},
      {{{"500", "btnSelectLast"}}, false, "", "500", 0},
      // Start after the end.
      {{{"500", "btnSelectLast"}, {"900", "btnSelectStart"}}, true, "", "500", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.selections.front().first + std::string(" ") + k.selections.front().second);
    TearDown();
    std::filesystem::remove(working_file("steps.txt"));
    SetUp();
    open_long_video();
    for (const auto& [frame, button] : k.selections) select_frame(frame, button);
    if (k.message) {
      ASSERT_EQ(dialogs_->questions.size(), 1u);
      const MessageRequest& m = dialogs_->questions[0].message;
      EXPECT_EQ(m.text, "The ending frame must be 100 greater than the starting frame");
      EXPECT_EQ(m.icon, DialogIcon::Exclamation);
      EXPECT_EQ(m.buttons, DialogButtons::Ok);
      EXPECT_EQ(m.title, kApplicationTitle);
    } else {
      EXPECT_TRUE(dialogs_->questions.empty());
    }
    EXPECT_EQ(text("txtStartFrame"), k.start);
    EXPECT_EQ(text("txtLastFrame"), k.last);
    // The frame selection holds what the fields show.
    const FrameSelection& frames = program_->state().frames;
    EXPECT_EQ(frames.start.has_value(), *k.start != 0);
    if (frames.start) {
      EXPECT_EQ(std::to_string(*frames.start), k.start);
    }
    EXPECT_EQ(frames.end.has_value(), *k.last != 0);
    if (frames.end) {
      EXPECT_EQ(std::to_string(*frames.end), k.last);
    }
    EXPECT_EQ(program_->state().pass_frame_count, k.pass_frame_count);
    EXPECT_EQ(std::filesystem::exists(working_file("steps.txt")), k.pass_frame_count > 0);
  }
}

TEST_F(VideoScreenTest, AValidPassIsPlannedAndATooLongOneRefused) {
  open_long_video();
  control<QRadioButton>("Form1", "Option1")->click();  // 18.25: the longest line
  select_frame("1000", "btnSelectStart");
  select_frame("1479", "btnSelectLast");
  RunState& state = program_->state();
  EXPECT_EQ(state.pass_frame_count, 480);
  EXPECT_EQ(state.sample_count, 54);
  EXPECT_EQ(state.sample_frame[1], 1068);
  EXPECT_EQ(state.sample_frame[54], 1456);
  const std::string steps = file_bytes(working_file("steps.txt"));
  EXPECT_EQ(steps.substr(0, 48), " 1             1068          37.1708327207684 \r\n");
  EXPECT_EQ(state.frames.start, 1000);
  EXPECT_EQ(state.frames.end, 1479);
  EXPECT_EQ(state.frames.selected, 1479);  // the hidden End Frame: the Selected Frame

  // An end frame far beyond: refused with its reason, the end field cleared, the plan and
  // its listing as they were.
  select_frame("9000", "btnSelectLast");
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_NE(dialogs_->questions[0].message.text.find("at most 50 frames"), std::string::npos);
  EXPECT_NE(dialogs_->questions[0].message.text.find("8001 frames long"), std::string::npos);
  EXPECT_EQ(text("txtLastFrame"), "");
  EXPECT_EQ(state.pass_frame_count, 480);
  EXPECT_EQ(state.sample_count, 54);
  EXPECT_EQ(file_bytes(working_file("steps.txt")), steps);
}

TEST_F(VideoScreenTest, ProceedToSetupNeedsASetupFrame) {
  VideoScreen& screen = open_long_video();
  for (const char* setup : {"", "0", "0.4", "abc"}) {
    // Only "0" is a frame that can be selected; the others are refused as they are
    // selected and leave the setup field empty.
    select_frame(setup, "btnSelectSetup");
    dialogs_->questions.clear();
    click("btnGoToSetup");
    ASSERT_EQ(dialogs_->questions.size(), 1u) << setup;
    const MessageRequest& m = dialogs_->questions[0].message;
    EXPECT_EQ(m.text, "You must select a setup frame before you can proceed to this selection");
    EXPECT_EQ(m.icon, DialogIcon::None);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_FALSE(program_->has_setup_screen());
  }
}

// The capture cuts the decoded frame itself, as the player shows it, scales it to the
// ticked size (none ticked: the frame's own size), leaves a copy on the clipboard and
// logs the block of each capture.
TEST_F(VideoScreenTest, CaptureCutsTheFrameItselfAndLogsTheBlock) {
  FixtureOptions options;
  options.width = 320;
  options.height = 240;
  options.frames = 30;
  const FixtureVideo video = write_fixture_video(folder_ / "small.avi", options);
  VideoScreen& screen = open_video(video.path.string());
  PlayerWidget& player = screen.player();
  ASSERT_EQ(player.Width(), 320);
  ASSERT_EQ(player.Height(), 270);  // the picture and the 30-pixel strip
  ASSERT_TRUE(player.land_on(12));
  click("cb800x600");  // untick: the frame's own size
  QApplication::clipboard()->clear();
  const std::optional<CapturedFrame> first = screen.capture_frame();
  ASSERT_TRUE(first);
  EXPECT_TRUE(dialogs_->questions.empty());
  const QImage frame = player.current_image();
  EXPECT_EQ(first->picture.convertToFormat(QImage::Format_RGB32), frame);
  EXPECT_EQ(first->frame, frame);
  EXPECT_EQ(first->frame_number, 12);
  EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), frame);

  click("cb640x480");
  const std::optional<CapturedFrame> second = screen.capture_frame();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->picture.size(), QSize(640, 480));
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(640, 480));
  const QImage picture = second->picture.convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(read_frame_number(picture.constBits(), picture.width(), picture.height(),
                              static_cast<int>(picture.bytesPerLine())),
            12);

  // Each value starts a 14-column zone.
  const auto zone = [](const std::string& field) {
    return field + std::string(14 - field.size(), ' ');
  };
  const QSize s = screen.screen()->geometry().size();
  const std::string sw = " " + std::to_string(s.width()) + " ";
  const std::string sh = " " + std::to_string(s.height()) + " ";
  const std::string head = "ezAVI x,y,w,h\r\n" + zone(" 120 ") + zone(" 0 ") + zone(" 320 ") +
                           " 270 \r\n \r\nScreen Size w, h\r\n" + zone(sw) + sh +
                           "\r\n \r\nCalculated Clip Patameters x,y,w,h\r\n" + zone(" 120 ") +
                           zone(" 20 ") + zone(" 320 ") + " 240 \r\n \r\nClip Size w,h\r\n" +
                           zone(" 320 ") + " 240 " +
                           "\r\n \r\nClip Size after stretch stretch-x,stretch-y,w,h\r\n";
  const std::string block1 = head + zone(" 320 ") + zone(" 240 ") + zone(" 320 ") + " 240 \r\n \r\n";
  const std::string block2 = head + zone(" 640 ") + zone(" 480 ") + zone(" 320 ") + " 240 \r\n \r\n";
  EXPECT_EQ(file_bytes(working_file("qxvidcapclipdebug.txt")), block1 + block2);
}

// Without a frame, or with the crop wholly off the frame, a capture fails and says why;
// the caller gets nothing. What it gives does not depend on the screen: a player window
// taller than the screen still gives the whole frame.
TEST_F(VideoScreenTest, ACaptureWithoutAFrameFails) {
  VideoScreen& no_video = open_without_video();
  QApplication::clipboard()->clear();
  EXPECT_FALSE(no_video.capture_frame());
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].message.text,
            "Error number: 481. There is no picture to cut the frame from.");
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST_F(VideoScreenTest, ACaptureDoesNotDependOnTheScreen) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 10;
  const FixtureVideo video = write_fixture_video(folder_ / "tall.avi", options);
  VideoScreen& screen = open_video(video.path.string());
  ASSERT_TRUE(dialogs_->questions.empty());
  click("cb800x600");
  const QSize s = screen.screen()->geometry().size();
  screen.player().setHeight(s.height() + 200);
  const std::optional<CapturedFrame> tall = screen.capture_frame();
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->picture.convertToFormat(QImage::Format_RGB32), screen.player().current_image());

  // A window left of the screen, so far that the crop covers none of the frame.
  screen.player().setHeight(150);
  screen.player().setLeft(-1000);
  EXPECT_FALSE(screen.capture_frame());
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_EQ(dialogs_->questions[0].message.text.rfind("Error number: 380. ", 0), 0u)
      << dialogs_->questions[0].message.text;
  EXPECT_NE(dialogs_->questions[0].message.text.find("160 x 120 picture"), std::string::npos)
      << dialogs_->questions[0].message.text;
}

// A capture that fails on Proceed to Setup stops there: the setup screen never opens on
// a picture that is not the setup frame.
TEST_F(VideoScreenTest, AFailedCaptureStaysOnTheVideoScreen) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 10;
  const FixtureVideo video = write_fixture_video(folder_ / "pass.avi", options);
  VideoScreen& screen = open_video(video.path.string());
  select_frame("3", "btnSelectSetup");
  screen.player().setLeft(-1000);  // the crop covers none of the frame
  click("btnGoToSetup");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0].rfind("Error number: 380. ", 0), 0u);
  EXPECT_TRUE(screen.isVisible());
  EXPECT_FALSE(program_->has_setup_screen());
}

// A setup frame the player cannot show is not captured: the capture would cut whatever
// frame is on show, and the setup screen would open on it.
TEST_F(VideoScreenTest, ASetupFrameThatCannotBeShownIsNotCaptured) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 10;
  const FixtureVideo video = write_fixture_video(folder_ / "pass.avi", options);
  VideoScreen& screen = open_video(video.path.string());
  PlayerWidget& player = screen.player();
  select_frame("3", "btnSelectSetup");
  ASSERT_TRUE(player.land_on(5));
  player.set_landing_hook([](long long frame, long long) {
    if (frame == 3) throw std::runtime_error("unreadable");
  });
  int requested = 0;
  QObject::connect(&screen, &VideoScreen::setup_requested, &screen, [&] { ++requested; });
  click("btnGoToSetup");
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(dialogs_->message_texts()[0].rfind("The setup frame 3 cannot be shown", 0), 0u)
      << dialogs_->message_texts()[0];
  EXPECT_EQ(requested, 0);
  EXPECT_EQ(player.position(), 5);
  EXPECT_TRUE(screen.isVisible());
  EXPECT_FALSE(program_->has_setup_screen());

  // Once the frame can be shown again, the same click captures it.
  player.set_landing_hook({});
  dialogs_->questions.clear();
  click("btnGoToSetup");
  EXPECT_TRUE(dialogs_->message_texts().empty());
  EXPECT_EQ(requested, 1);
}

// Stepping, Enter and Stop to a frame the player cannot show tell the operator, and
// Selected Frame goes back to the frame on show, so that a Select takes what is seen.
TEST_F(VideoScreenTest, AFrameThatCannotBeShownIsToldAndNotSelected) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 20;
  const FixtureVideo video = write_fixture_video(folder_ / "pass.avi", options);
  VideoScreen& screen = open_video(video.path.string());
  PlayerWidget& player = screen.player();
  player.set_landing_hook([](long long frame, long long) {
    if (frame == 8) throw std::runtime_error("unreadable");
  });
  const struct {
    const char* typed;
    const char* action;  // a button, or "" for Enter in Selected Frame
  } cases[] = {{"7", "btnForward"}, {"9", "btnBack"}, {"8", ""}, {"8", "cmdControl_1"}};
  for (const auto& k : cases) {
    ASSERT_TRUE(player.land_on(2));
    dialogs_->questions.clear();
    QLineEdit* selected = c<QLineEdit>("Text1");
    selected->setText(k.typed);
    if (*k.action) {
      click(k.action);
    } else {
      QTest::keyClick(selected, Qt::Key_Return);
    }
    ASSERT_EQ(dialogs_->message_texts().size(), 1u) << k.typed << " " << k.action;
    EXPECT_EQ(dialogs_->message_texts()[0].rfind("The player cannot show frame 8", 0), 0u)
        << dialogs_->message_texts()[0];
    EXPECT_EQ(player.position(), 2) << k.action;
    EXPECT_EQ(text("Text1"), "2") << k.typed << " " << k.action;
    EXPECT_EQ(program_->state().frames.selected, 2) << k.action;
  }
}

// Selected Frame always shows the frame on screen, whichever way it came there: the
// player's slider, Enter in the box, a number past the end; Select then takes the frame
// the operator sees.
TEST_F(VideoScreenTest, SelectedFrameIsAlwaysTheFrameOnScreen) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 600;  // frames 0 to 599
  const FixtureVideo video = write_fixture_video(folder_ / "pass.avi", options);
  VideoScreen& screen = open_video(video.path.string());
  PlayerWidget& player = screen.player();
  const auto shown = [&player] {
    const QImage picture = player.current_image().convertToFormat(QImage::Format_RGB888);
    return read_frame_number(picture.constBits(), picture.width(), picture.height(),
                             static_cast<int>(picture.bytesPerLine()));
  };

  // Dragging the slider.
  c<QLineEdit>("Text1")->setText("12");
  auto* slider = player.findChild<QSlider*>("ezAVIWnd_position");
  ASSERT_NE(slider, nullptr);
  slider->setValue(250);  // the slider lands without waiting
  ASSERT_TRUE(QTest::qWaitFor([&] { return text("Text1") == "250"; }, 60000))
      << text("Text1").toStdString();
  EXPECT_EQ(shown(), 250);
  EXPECT_EQ(text("Text1"), "250");
  click("btnSelectStart");
  EXPECT_EQ(text("txtStartFrame"), "250");
  EXPECT_EQ(program_->state().frames.start, 250);

  // Enter in the box.
  QLineEdit* selected = c<QLineEdit>("Text1");
  selected->setText("321");
  QTest::keyClick(selected, Qt::Key_Return);
  EXPECT_EQ(shown(), 321);
  EXPECT_EQ(text("Text1"), "321");

  // Past the end: the last frame, and the box says so.
  selected->setText("740");
  click("cmdControl_1");  // Stop
  EXPECT_EQ(shown(), 599);
  EXPECT_EQ(text("Text1"), "599");
  selected->setText("1000");
  QTest::keyClick(selected, Qt::Key_Return);
  EXPECT_EQ(text("Text1"), "599");
  click("btnSelectLast");
  EXPECT_EQ(text("txtLastFrame"), "599");
  EXPECT_TRUE(dialogs_->message_texts().empty());
}

// The frame keys of every video tool, while the screen has the keyboard outside a text
// field: Left and Right one frame, Page Up and Page Down ten, Home and End the first and
// the last frame. In a text field they stay the field's.
TEST_F(VideoScreenTest, TheKeyboardStepsFrames) {
  VideoScreen& screen = open_video_for_keys();
  ASSERT_TRUE(screen.isActiveWindow());
  QWidget* button = c<QPushButton>("btnBack");
  button->setFocus();
  ASSERT_TRUE(screen.player().land_on(50));
  const struct {
    Qt::Key key;
    long long frame;
  } steps[] = {{Qt::Key_Right, 51}, {Qt::Key_Left, 50},    {Qt::Key_PageDown, 60},
               {Qt::Key_PageUp, 50}, {Qt::Key_End, 99},    {Qt::Key_Right, 99},
               {Qt::Key_Home, 0},    {Qt::Key_Left, 0},     {Qt::Key_PageDown, 10}};
  for (const auto& step : steps) {
    ASSERT_TRUE(active(screen)) << step.key;
    QTest::keyClick(QApplication::focusWidget(), step.key);
    ASSERT_TRUE(landed(screen)) << step.key;
    EXPECT_EQ(screen.player().position(), step.frame) << step.key;
    EXPECT_EQ(text("Text1").toLongLong(), step.frame) << step.key;
  }
  // In a text field the arrows move the cursor, not the video.
  QLineEdit* selected = c<QLineEdit>("Text1");
  selected->setFocus();
  QTest::keyClick(selected, Qt::Key_Left);
  QTest::keyClick(selected, Qt::Key_End);
  EXPECT_EQ(screen.player().position(), 10);
}

// Enter in Selected Frame shows the frame and hands the keyboard to the player, so that
// the arrows step from there; a click on the picture frees the keys from a field too.
TEST_F(VideoScreenTest, EnterAndAClickOnThePictureHandTheKeysToThePlayer) {
  VideoScreen& screen = open_video_for_keys();
  ASSERT_TRUE(screen.isActiveWindow());
  QLineEdit* selected = c<QLineEdit>("Text1");
  selected->setFocus();
  selected->setText("40");
  QTest::keyClick(selected, Qt::Key_Return);
  ASSERT_TRUE(landed(screen));
  EXPECT_EQ(screen.player().position(), 40);
  EXPECT_NE(QApplication::focusWidget(), selected) << "the keyboard stays in the field";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  ASSERT_TRUE(landed(screen));
  EXPECT_EQ(screen.player().position(), 41);

  selected->setFocus();
  QTest::mouseClick(&screen.player(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_NE(QApplication::focusWidget(), selected)
      << "a click on the picture leaves the keys in the field";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  ASSERT_TRUE(landed(screen));
  EXPECT_EQ(screen.player().position(), 40);
}

// Opening another video forgets the frames selected in the one before, and the plan made
// from them: they are no frames of this video.
TEST_F(VideoScreenTest, AnotherVideoForgetsTheFramesOfTheOneBefore) {
  FixtureOptions options;
  options.width = 160;
  options.height = 120;
  options.frames = 400;
  const FixtureVideo first = write_fixture_video(folder_ / "first.avi", options);
  const FixtureVideo second = write_fixture_video(folder_ / "second.avi", options);
  open_video(first.path.string());
  select_frame("5", "btnSelectSetup");
  select_frame("10", "btnSelectStart");
  select_frame("300", "btnSelectLast");
  RunState& state = program_->state();
  ASSERT_GT(state.sample_count, 0);
  ASSERT_TRUE(dialogs_->message_texts().empty());

  // The same video again keeps them.
  click("cmdExit");
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  EXPECT_EQ(text("txtStartFrame"), "10");
  EXPECT_EQ(state.frames.start, 10);

  click("cmdExit");
  control<QLineEdit>("Form1", "txtCapturedFiles")->setText(QString::fromStdString(second.path.string()));
  QTest::mouseClick(control<QPushButton>("Form1", "Command1"), Qt::LeftButton);
  for (const char* field : {"txtSetupFrame", "txtStartFrame", "txtLastFrame"}) {
    EXPECT_TRUE(text(field).isEmpty()) << field;
  }
  EXPECT_FALSE(state.frames.setup);
  EXPECT_FALSE(state.frames.start);
  EXPECT_FALSE(state.frames.end);
  EXPECT_EQ(state.sample_count, 0);
  EXPECT_EQ(state.pass_frame_count, 0);
}

}  // namespace
}  // namespace pathvane::testing

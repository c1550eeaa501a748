/*
 * Holds the operator's manual as one text and shows it read-only in its own window, with a Return
 * button that hides the window again.
 */
#include "screens/manual_screen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace pathvane {

// The text is a string literal with static storage, so the pointer stays valid for as long as the
// program runs and can be shown any number of times.
const char* ManualScreen::manual_text() {
  // In the raw literal the quotes around names such as "Zoom" need no escaping, and every line
  // break, including the one before the closing delimiter, is part of the text. The manual's rule
  // that the end lies at least 101 frames after the start is the same rule FrameSelector enforces,
  // where a gap of more than 100 is required.
  return R"(VIDEO SLALOM PATHVANE - OPERATOR'S MANUAL
Edition of December 2026
Written by the Pathvane development team

INTRODUCTION
Video Slalom Pathvane checks the path of the towboat through a slalom course from a video
of the pass. Earlier tools drew their overlay live on the picture of one particular capture
card; this program instead works on a video file recorded by the fixed end-course camera,
after the pass. It checks the boat path against the record requirements of the IWSF rules:
the boat may deviate at most 20 cm towards each skier buoy, and the deviation summed from
buoy to buoy may not exceed 20, 28, 35, 40, 45 and 49 cm.

The program measures by photogrammetry: the picture is tied to the water through the four
gate buoys, whose positions in the course are known, by a plane projective mapping. For
each skier buoy the boat is measured from the moment the skier is 4 m before the buoy until
the skier is at the buoy. Where the boat is at that moment depends on the line length, so
the line length must be chosen correctly.

The video may run at full speed or at a reduced frame rate, and it must hold at least 100
frames of the pass. A pass lasts about 16 seconds: about 160 frames at 10 frames per second
or about 480 frames at full NTSC speed (30 frames per second), which gives 8 or 9 frames
at each buoy, about 50 in all. Any video file that FFmpeg can read may be used (AVI, MP4, MOV, MKV).

HOW THE PROGRAM WORKS
The program has five screens, used in this order: Start, Video, Setup, Measure and Results.

START SCREEN
The run's details (skier, tournament, location, date, boat, driver) are optional; all but
the boat are printed on the report. Choose the line length: it decides which frames are measured.
Choose the measurement method: "Full Record Path" measures the frames around each of the
six buoys (about 50 frames at full speed); "Full  Path Every Frame" measures every frame of
the pass, or every 2nd, 3rd or 6th frame as chosen under Frame Interval. "Short Record
Path" currently measures the same frames as "Full Record Path". Choose whether the boat
comes toward the camera or goes away from it. Name the video file, or find it with
Browse (its first filter lists every kind of video the program opens), then press Next
Screen.

VIDEO SCREEN
The video is shown at its own size; for a small video choose "Zoom" to show it twice as
large. Play, Stop and the Step Back and Step FWD buttons move through the video; the
Selected Frame field shows the frame on screen; type a frame number there and press Enter
to show it. Enter, or a click on the picture, hands the keyboard to the player: the left
and right arrow keys then step one frame, Page Up and Page Down ten. A video filmed
upright is captured upright, in its own shape. The operating procedure is:
1. Find a frame with a clean view of the four gate buoys and press Select Setup.
2. Find the frame where the boat's pylon is even with the entrance gate buoys and press
   Select Start.
3. Find the frame where the pylon is even with the exit gate buoys and press Select
   Ending. The end must be at least 101 frames after the start.
4. Press Proceed to Setup.

SETUP SCREEN
The setup frame is shown. Load the supplied standard setup file "SlalomOK.ipt" (in the
"samples" folder of the program's files: /usr/share/pathvane/samples once installed) from the menu "Load Setup Data File": it gives the
survey values of the gate buoys and completes the set-up for the camera it was made for,
and a smiling face appears. Press Show Course: if the white crosses fall on the
boat-guide buoys, the set-up fits this camera. If they do not, mark the buoys yourself:
for each of the four gate buoys, select the buoy with its option button and click the
water line at the centre of the buoy; the arrow buttons move the selected marker one pixel
at a time, with Shift held an eighth of a pixel. To place a marker exactly, press M
(outside the text boxes) or tick Magnifier: a loupe shows the frame around the pointer
enlarged 4 or 8 times at the video's own resolution, and a click in the loupe places the
selected marker at the point clicked, between pixels. The survey values stay as the file
gave them. Press Complete: a smiling face
confirms a valid setup, and the file box names it "marked by hand on frame N" with the
date. Save the setup under a new name with "Save Data Setup File", then choose Exit.
A setup belongs to the video it was made on: after opening another video the setup
screen shows the warning sign again, and the measurement is refused, until a setup file
is loaded, the buoys are marked again, or the kept marks are checked on the new picture
and Complete is pressed.
The back ratio warning says that the far gate spans less than a sixth of the screen's
width. On a screen much wider than the capture it also appears for a good camera (the
sample's setup file warns on a 1920-pixel screen); the camera precision line under the
picture tells whether the camera can measure a record.

VIDEO SCREEN AGAIN
Press Proceed to Measure.

MEASUREMENT SCREEN
The measurement screen now shows the frames to be measured one after the other, each
after the last has been recorded; the video screen comes back when the measurement ends.
The measurement screen shows the frame with crosses
on the boat-guide buoys of the course, a short horizontal guide line at the depth where
the boat should be, and a vertical measurement line. Use the left and right arrow keys to
put the vertical line on the centre of the boat (the pylon if it can be seen, otherwise
the centre of the bow): a press moves it one pixel at once; held, it moves again after a
quarter of a second and then 20 pixels a second until the key is let go. With Shift held,
a press moves it an eighth of a pixel. Press M or tick Magnifier to see the frame around
the line's foot enlarged, at the video's own resolution. Then press Record Deviation. The
deviation from the course centre is shown as you move. A sample recorded wrongly is taken
back with Back (or the Backspace key): its frame comes again, to be measured anew, and Back
again goes back one more sample. When the last frame has been recorded the program says
that the measurement is complete.

VIDEO SCREEN AGAIN
Press Display Results.

RESULTS SCREEN
The report lists the deviation at each buoy and the cumulative deviation, with a warning
wherever a limit is exceeded. The graph shows the measured path inside a box that reaches
20 cm to each side of the course centre. A path that leaves the box on the side of a
buoy has too great a deviation at that buoy. A path that leans towards the buoys at most
of the buoys may break the cumulative limit even while it stays inside the box.

WHERE THE FILES GO
The logs, listings and pass files are written to your own data folder,
~/.local/share/pathvane on Linux, or to the folder named by the environment variable
PATHVANE_DATA_DIR when it is set. The program's own files (the sample pass, the standard
setup file, the icons) are only read: in /usr/share/pathvane once installed. Setup files,
PDF and CSV exports go where you save them; the data folder is proposed.
)";
}

ManualScreen::ManualScreen() {
  // The object names "Manual", "Text1" and "Command1" let other code find this window and its
  // widgets with findChild or objectName.
  setObjectName("Manual");
  setWindowTitle("Slalom Pathvane Program Manual");
  // The layout is given this window as its parent, so it manages the window's contents and is
  // deleted with it.
  auto* layout = new QVBoxLayout(this);
  // The text widget and the button are children of the window, so Qt deletes them with it.
  auto* text = new QPlainTextEdit(this);
  text->setObjectName("Text1");
  // The operator can read, select and copy the manual but cannot change it.
  text->setReadOnly(true);
  // The text is read as UTF-8 into the QString the widget shows.
  text->setPlainText(QString::fromUtf8(manual_text()));
  layout->addWidget(text);
  // The button row is created without a parent; addLayout on the next lines hands it to the main
  // layout, which then owns it.
  auto* buttons = new QHBoxLayout();
  auto* back = new QPushButton("Return", this);
  back->setObjectName("Command1");
  // The stretch takes up the free width, so Return stands at the right of its row.
  buttons->addStretch();
  buttons->addWidget(back);
  layout->addLayout(buttons);
  // An opening size of 720 by 560 pixels; the operator can still resize the window.
  resize(720, 560);
  // The click only hides the window, so the same window and its text are reused the next time it
  // is shown.
  connect(back, &QPushButton::clicked, this, &ManualScreen::return_from_manual);
}

// hide keeps the window and its widgets alive. Showing it again brings back the same text, without
// building it anew.
void ManualScreen::return_from_manual() { hide(); }

}  // namespace pathvane

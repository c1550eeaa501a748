/*
 * A Suggest Frames button with a result label beneath it, placed on the screen at x, y. A click
 * checks that a video is open and that a complete set-up is bound to that same video. It then
 * starts a BoatCrossingSearch with the calibration's mapping and points, and the capture size when
 * that is known. Progress and the outcome are shown in the label. Any found entrance or exit frame
 * is emitted through frames_suggested. The panel is a QObject child of the screen, and the search
 * is a child of the panel.
 */
#include "screens/suggest_frames_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "core/calibration.h"
#include "core/setup_binding.h"
#include "platform/operator_dialogs.h"
#include "platform/player_widget.h"
#include "screens/boat_crossing_search.h"

namespace pathvane {
namespace {

constexpr const char* kNoSetup =
    "Suggest Frames needs the set-up of this video: choose a setup frame, Proceed to Setup "
    "and mark the gate buoys, then come back.";

// With both frames the label names start and end. With only one it names that frame, followed by
// the search's note. With neither it shows "No suggestion: " and the note. For example, an
// entrance of 120 alone gives "Suggested: start 120 - " followed by the note.
QString frames_text(const vision::BoatCrossings& found) {
  if (found.entrance && found.exit) {
    return QString("Suggested: start %1, end %2 - check them in the player")
        .arg(*found.entrance)
        .arg(*found.exit);
  }
  QString text;
  if (found.entrance) text = QString("Suggested: start %1 - ").arg(*found.entrance);
  if (found.exit) text = QString("Suggested: end %1 - ").arg(*found.exit);
  text += text.isEmpty() ? "No suggestion: " : "";
  return text + QString::fromStdString(found.note);
}

}  // namespace

SuggestFramesPanel::SuggestFramesPanel(QWidget& screen, PlayerWidget& player,
                                       const Calibration& calibration, int x, int y)
    : QObject(&screen),
      player_(player),
      calibration_(calibration),
      cmdSuggestFrames_(new QPushButton("Suggest Frames", &screen)),
      lblSuggestFrames_(new QLabel(&screen)),
      search_(new BoatCrossingSearch(this)) {
  cmdSuggestFrames_->setObjectName("cmdSuggestFrames");
  cmdSuggestFrames_->setGeometry(x, y, 104, 28);
  lblSuggestFrames_->setObjectName("lblSuggestFrames");
  lblSuggestFrames_->setGeometry(x, y + 30, 112, 70);
  lblSuggestFrames_->setWordWrap(true);
  lblSuggestFrames_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(cmdSuggestFrames_, &QPushButton::clicked, this, [this] { suggest_frames(); });
  connect(search_, &BoatCrossingSearch::progress, this,
          [this](int percent) { show_progress(percent); });
  connect(search_, &BoatCrossingSearch::finished, this,
          [this](const vision::BoatCrossings& found, const QString& error) {
            // An error wins over any frames found, and nothing is emitted.
            if (!error.isEmpty()) {
              lblSuggestFrames_->setText("No suggestion: " + error);
              return;
            }
            lblSuggestFrames_->setText(frames_text(found));
            // A frame that was not found is passed as its empty optional.
            if (found.entrance || found.exit) {
              emit frames_suggested(found.entrance, found.exit);
            }
          });
}

SuggestFramesPanel::~SuggestFramesPanel() = default;

bool SuggestFramesPanel::busy() const {
  return search_->busy();
}

void SuggestFramesPanel::show_progress(int percent) {
  lblSuggestFrames_->setText(QString("Looking for the boat: %1 %").arg(percent));
}

void SuggestFramesPanel::stop(const QString& why) {
  // When no search is running the label is left unchanged.
  if (!search_->busy()) return;
  search_->cancel();
  lblSuggestFrames_->setText("Suggest Frames stopped: " + why);
}

void SuggestFramesPanel::suggest_frames() {
  // A click while a search runs is ignored.
  if (search_->busy()) return;  // the label tells how far it has got
  const QString file = player_.FileName();
  if (file.isEmpty() || player_.frame_count() <= 0) {
    show_message(
        "No video is open: there is nothing to suggest frames for. Open the video of "
        "the pass first.",
        DialogIcon::Exclamation);
    return;
  }
  // Only a complete set-up made on this very video maps its pictures to the course.
  const bool own_setup = binding_ && binding_->bound() &&
                         binding_->bound_video() == file.toStdString() && calibration_.complete;
  if (!own_setup) {
    show_message(kNoSetup, DialogIcon::Exclamation);
    return;
  }
  vision::CrossingSearch search;
  search.mapping = calibration_.coefficients;
  search.points = calibration_.points;
  // The set-up was marked on the capture of the setup frame; the 800 x 600 capture when
  // its size is not known.
  if (binding_->bound_picture().known()) {
    search.capture_width = binding_->bound_picture().width;
    search.capture_height = binding_->bound_picture().height;
  }
  // The label is reset to 0 % before the search starts, replacing any earlier result.
  show_progress(0);
  search_->start(file.toStdString(), search);
}

}  // namespace pathvane

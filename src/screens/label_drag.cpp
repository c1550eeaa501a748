/*
 * Drags a widget, and its followers, with the mouse by filtering the widget's own events. A press
 * records where the pointer is in twips. Each move while dragging shifts the widget and every
 * follower by the pointer's offset from that point, rounded to whole pixels. A release ends the
 * drag.
 */
#include "screens/label_drag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

#include "core/twips.h"

namespace pathvane {

LabelDrag::LabelDrag(QWidget* label, std::vector<QWidget*> followers)
    : QObject(label), label_(label), followers_(std::move(followers)) {
  // The filter is installed on the label itself, so it sees the label's mouse events before the
  // label does.
  label->installEventFilter(this);
}

bool LabelDrag::eventFilter(QObject* watched, QEvent* event) {
  if (watched != label_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // The position is relative to the label, so once the label has moved, the pointer lies near
      // the press point again. Each move therefore shifts the label only by the distance since the
      // last move.
      const QPointF at = static_cast<QMouseEvent*>(event)->position();
      start_x_ = twips::from_pixels(at.x());
      start_y_ = twips::from_pixels(at.y());
      dragging_ = true;
      // The press, drag moves and release are consumed so the label handles none of them. A move
      // with no button held goes on to the label.
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      const QPointF at = static_cast<QMouseEvent*>(event)->position();
      const QPoint by(twips::nearest_pixel(twips::from_pixels(at.x()) - start_x_),
                      twips::nearest_pixel(twips::from_pixels(at.y()) - start_y_));
      label_->move(label_->pos() + by);
      for (QWidget* follower : followers_) follower->move(follower->pos() + by);
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      return true;
    default:
      return false;
  }
}

}  // namespace pathvane

#pragma once
// Where the controls of the setup screen stand: one table of designed places in twips,
// and the anchoring of some of them to the screen's right or bottom edge (or its middle)
// when the screen is loaded. Also the small makers of named controls the setup screen
// and its accuracy panel share.
#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace pathvane {

// Puts every control named in the table at its designed place (twips from the client
// area's top-left corner, or from its frame's for the options inside a frame).
void place_setup_controls(QWidget& screen);

// Moves the controls anchored to the screen's edges for a screen (the room a maximised
// window has) of screen_px pixels.
void anchor_setup_controls(QWidget& screen, QSize screen_px);

// A child control with its objectName and caption or starting text.
template <typename Control>
Control* make_named(QWidget* parent, const char* name, const char* text) {
  auto* control = new Control(QString::fromLatin1(text), parent);
  control->setObjectName(name);
  return control;
}

// Text and background colours of a label, box or frame, its background filled.
void set_colours(QWidget* widget, const QColor& text, const QColor& background);

}  // namespace pathvane

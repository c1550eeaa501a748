/*
 * Lays out a paged PDF document with a running y cursor. Each page gets a header line and rule at
 * the top and a footer with "Page n of total" at the bottom. paragraph, heading and table measure
 * their text, break to a new page when it would pass bottom(), draw it, and then advance y. With a
 * null painter nothing is drawn and no PDF page is added, but y and page still advance as they
 * would when drawing. Text is measured with the font metrics of the writer's device, so measured
 * and drawn heights agree.
 */
#include "app/dossier_sheet.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace pathvane::dossier {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

QFont sans(double points, bool bold) {
  // The face is asked for by name; the style hint lets Qt choose another sans-serif face where it
  // is missing.
  QFont f("DejaVu Sans");
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

QFont mono(double points) {
  QFont f("DejaVu Sans Mono");
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  f.setPointSizeF(points);
  return f;
}

Sheet::Sheet(QPdfWriter& writer, QPainter* painter, int total_pages, QString header, QString footer)
    : writer_(writer),
      p(painter),
      total_(total_pages),
      header_(std::move(header)),
      footer_(std::move(footer)) {
  width = writer.width();
  height = writer.height();
  start_page();
}

void Sheet::new_page() {
  finish_page();
  // Without a painter the page count still rises, though no PDF page is added.
  if (p) writer_.newPage();
  ++page;
  start_page();
}

void Sheet::ensure(double h) {
  // On a fresh page y equals kHeaderHeight, so a block taller than a page runs past the foot
  // instead of opening empty pages without end.
  if (y + h > bottom() && y > kHeaderHeight + 1) new_page();
}

void Sheet::finish_page() {
  if (!p) return;
  p->setPen(kGrey);
  p->setFont(sans(7.5));
  const QRectF foot(0, height - kFooterHeight + 6, width, kFooterHeight - 6);
  p->drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, footer_);
  p->drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
              QString("Page %1 of %2").arg(page).arg(total_));
}

QRectF Sheet::measure(const QString& text, const QFont& font, double w, int flags) const {
  const QFontMetricsF metrics(font, &writer_);
  // The box is 1e6 tall, so only the width wraps the text. Word wrap is always added, as text_at
  // adds it when drawing.
  return metrics.boundingRect(QRectF(0, 0, w, 1e6), flags | Qt::TextWordWrap, text);
}

double Sheet::text_at(double x, double at_y, double w, const QString& text, const QFont& font,
                      const QColor& colour, int flags) const {
  const double h = measure(text, font, w, flags).height();
  if (p) {
    p->setFont(font);
    p->setPen(colour);
    p->drawText(QRectF(x, at_y, w, h + 2), flags | Qt::TextWordWrap, text);
  }
  // Returns the measured height, not the 2 units of slack the drawing box gets, and callers
  // advance y by it.
  return h;
}

void Sheet::paragraph(const QString& text, const QFont& font, const QColor& colour, double after) {
  const double h = measure(text, font, width, Qt::AlignLeft).height();
  ensure(h);
  text_at(0, y, width, text, font, colour);
  y += h + after;
}

void Sheet::heading(const QString& text) {
  ensure(60);  // a heading is not left alone at the foot of a page
  y += 4;
  paragraph(text, sans(12, true), kInk, 4);
  if (p) {
    p->setPen(QPen(kGrey, 0.5));
    // The line sits 2 above y after the paragraph's gap of 4, that is 2 below the heading text.
    p->drawLine(QPointF(0, y - 2), QPointF(width, y - 2));
  }
  y += 4;
}

void Sheet::table(const std::vector<std::pair<std::string, std::string>>& rows, double key_width,
                  const std::vector<bool>& mono_value) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QString key = q(rows[i].first);
    const QString value = q(rows[i].second.empty() ? std::string("-") : rows[i].second);
    const QFont key_font = sans(8.5, true);
    // mono_value may be shorter than rows; rows past its end use the sans font.
    const QFont value_font = i < mono_value.size() && mono_value[i] ? mono(8) : sans(8.5);
    // The row is as tall as the taller of key and value. The key column wraps 6 narrower than
    // key_width, which leaves a gutter before the value.
    const double h =
        std::max(measure(key, key_font, key_width - 6, Qt::AlignLeft).height(),
                 measure(value, value_font, width - key_width, Qt::AlignLeft).height());
    ensure(h);
    text_at(0, y, key_width - 6, key, key_font);
    text_at(key_width, y, width - key_width, value, value_font);
    y += h + 2;
  }
  y += kGap;
}

void Sheet::start_page() {
  // y goes back under the header whether or not anything is drawn.
  y = kHeaderHeight;
  if (!p) return;
  p->setPen(kGrey);
  p->setFont(sans(7.5));
  p->drawText(QRectF(0, 0, width, kHeaderHeight - 8), Qt::AlignLeft | Qt::AlignVCenter, header_);
  p->setPen(QPen(kGrey, 0.5));
  p->drawLine(QPointF(0, kHeaderHeight - 6), QPointF(width, kHeaderHeight - 6));
}

}  // namespace pathvane::dossier

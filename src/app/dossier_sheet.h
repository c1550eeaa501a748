#pragma once
// The pages of the printed record as they are filled: the header and footer of each, the
// place where the next thing goes, and a new page when it does not fit. Without a painter
// a sheet only counts, so that the pages can be numbered "n of N" when they are painted.
// Beside it, the record's colours and fonts.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QPdfWriter;

namespace pathvane::dossier {

// Points on an A4 page of 72 units an inch, inside margins of 15 mm.
inline constexpr double kMarginMm = 15;
inline constexpr double kHeaderHeight = 22;
inline constexpr double kFooterHeight = 20;
inline constexpr double kGap = 6;

inline const QColor kInk(0, 0, 0);
inline const QColor kGrey(90, 90, 90);
inline const QColor kRed(170, 0, 0);
inline const QColor kGreen(0, 110, 40);
inline const QColor kAmber(170, 95, 0);
inline const QColor kBlue(0, 0, 190);
inline const QColor kLineRed(255, 32, 32);
inline const QColor kGuideYellow(255, 210, 0);

QString q(const std::string& s);
QFont sans(double points, bool bold = false);
QFont mono(double points);

class Sheet {
 public:
  Sheet(QPdfWriter& writer, QPainter* painter, int total_pages, QString header, QString footer);

  QPdfWriter& writer_;
  QPainter* p;  // nullptr while counting
  double width = 0, height = 0;
  double y = 0;
  int page = 1;

  double bottom() const { return height - kFooterHeight; }
  double room() const { return bottom() - y; }

  void new_page();
  // A new page unless h fits below y.
  void ensure(double h);
  void finish_page();

  QRectF measure(const QString& text, const QFont& font, double w, int flags) const;

  // Text wrapped in the column [x, x + w) at y; returns its height without moving y.
  double text_at(double x, double at_y, double w, const QString& text, const QFont& font,
                 const QColor& colour = kInk, int flags = Qt::AlignLeft | Qt::AlignTop) const;

  // A paragraph across the page at y; y moves below it.
  void paragraph(const QString& text, const QFont& font, const QColor& colour = kInk,
                 double after = kGap);

  void heading(const QString& text);

  // Rows of two columns: a bold key and its value.
  void table(const std::vector<std::pair<std::string, std::string>>& rows, double key_width = 120,
             const std::vector<bool>& mono_value = {});

 private:
  void start_page();

  int total_;
  QString header_;
  QString footer_;
};

}  // namespace pathvane::dossier

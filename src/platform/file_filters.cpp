/*
 * Turns the pipe-separated filter list into Qt name filter entries, one per name-and-patterns
 * pair.
 */
#include "platform/file_filters.h"

namespace pathvane {

QStringList qt_name_filters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  // Parts are read two at a time, and a lone trailing part is skipped. For example, "A (*.a)|*.a|"
  // splits into three parts and gives one entry.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    QString name = parts[i];
    // The name's own parenthesised patterns are cut off, so "Name (*.a;*.b)" becomes "Name (*.a
    // *.b)".
    if (const qsizetype open = name.lastIndexOf('('); open >= 0) name = name.left(open);
    name = name.trimmed();
    entries << name + " (" + patterns.join(' ') + ")";
  }
  return entries;
}

}  // namespace pathvane

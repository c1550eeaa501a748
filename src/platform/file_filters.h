#pragma once
// The program's file dialog filters ("Name (*.a;*.b)|*.a;*.b|Other (*.c)|*.c|") as the
// name filters of a Qt file dialog. Qt reads an entry's patterns from its parentheses,
// separated by blanks, so each entry's parentheses are given the pattern half of its pair
// with blanks between the patterns: "Name (*.a *.b)".
#include <QStringList>
#include <string>

namespace pathvane {

QStringList qt_name_filters(const std::string& filter);

}  // namespace pathvane

// The file dialogs' filters as Qt reads them: the patterns in an entry's parentheses,
// separated by blanks. The first filter of Browse must list the pass videos.
#include "platform/file_filters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/operator_dialogs.h"

namespace pathvane::testing {
namespace {

// Whether a Qt file dialog showing this name filter lists the file: Qt takes the text
// between the last parentheses and splits it at blanks into wildcard patterns.
bool lists(const QString& entry, const QString& file) {
  const qsizetype open = entry.lastIndexOf('('), close = entry.lastIndexOf(')');
  if (open < 0 || close < open) return false;
  for (const QString& pattern :
       entry.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts)) {
    const QRegularExpression wildcard(
        QRegularExpression::wildcardToRegularExpression(
            pattern, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    if (QRegularExpression(QRegularExpression::anchoredPattern(wildcard.pattern()),
                           QRegularExpression::CaseInsensitiveOption)
            .match(file)
            .hasMatch()) {
      return true;
    }
  }
  return false;
}

TEST(FileFilters, TheVideoFilterListsEveryKindOfVideo) {
  const QStringList entries = qt_name_filters(std::string(kVideoFilesFilter) +
                                              "Video Files (*.avi)|*.avi|All Files (*.*)|*.*|");
  ASSERT_EQ(entries.size(), 3);
  for (const char* file : {"SamplePass.avi", "Tower1080.mp4", "phone.MOV", "pass.mkv", "a.mts"}) {
    EXPECT_TRUE(lists(entries[0], file)) << entries[0].toStdString() << " hides " << file;
  }
  EXPECT_FALSE(lists(entries[0], "SlalomOK.ipt"));
  EXPECT_TRUE(lists(entries[1], "SamplePass.avi"));
  EXPECT_FALSE(lists(entries[1], "Tower1080.mp4"));
  EXPECT_TRUE(lists(entries[2], "SlalomOK.ipt"));
  EXPECT_TRUE(entries[0].startsWith("Video files ("));
}

TEST(FileFilters, AnEntryWithoutParenthesesIsGivenItsPatterns) {
  const QStringList entries = qt_name_filters("Setup files|*.ipt;*.txt|");
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0], "Setup files (*.ipt *.txt)");
  EXPECT_TRUE(lists(entries[0], "SlalomOK.ipt"));
}

}  // namespace
}  // namespace pathvane::testing

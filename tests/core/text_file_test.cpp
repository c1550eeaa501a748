#include "core/text_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::file_bytes;
using testing::TempFolder;

TEST(TextFile, AppendCreatesAndAddsCrLfLines) {
  TempFolder folder;
  const auto file = folder / "log.txt";
  ASSERT_TRUE(append_lines(file, {" ", "first"}).ok);
  ASSERT_TRUE(append_lines(file, {"second"}).ok);
  EXPECT_EQ(file_bytes(file), " \r\nfirst\r\nsecond\r\n");
}

TEST(TextFile, ReplaceWritesWholeFileAndLeavesNoTemporary) {
  TempFolder folder;
  const auto file = folder / "steps.txt";
  ASSERT_TRUE(replace_lines(file, {"old", "old"}).ok);
  ASSERT_TRUE(replace_lines(file, {"new"}).ok);
  EXPECT_EQ(file_bytes(file), "new\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(TextFile, FailedReplaceLeavesWhatStoodThereAndNoTemporary) {
  TempFolder folder;
  const auto file = folder / "setup.ipt";
  ASSERT_TRUE(replace_lines(file, {"precious"}).ok);
  // The target name is now a folder with content: the rename must fail.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  std::ofstream(file / "inside") << "x";
  const FileResult result = replace_lines(file, {"new"});
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("setup.ipt"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(file));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 1) << "temporary file left behind";
}

TEST(TextFile, AppendToMissingFolderFailsWithAMessage) {
  TempFolder folder;
  const FileResult result = append_lines(folder / "no" / "such" / "log.txt", {"x"});
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("log.txt"), std::string::npos);
}

TEST(TextFile, SplitLinesAcceptsEveryLineEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_lines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(split_lines("a\nb"), (V{"a", "b"}));
  EXPECT_EQ(split_lines("a\r\n\r\nb\r"), (V{"a", "", "b"}));
  EXPECT_EQ(split_lines(""), V{});
}

TEST(TextFile, WritableFolderCheck) {
  TempFolder folder;
  EXPECT_TRUE(folder_is_writable(folder.path()));
  EXPECT_FALSE(folder_is_writable(folder / "missing"));
}

}  // namespace
}  // namespace pathvane

#include "core/text_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <set>

#include "support/temp_folder.h"

#ifndef _WIN32
namespace {
// While set, the name each file flushed to disk has at that moment.
std::vector<std::string>* flushed_names = nullptr;
}  // namespace

// This test program's fsync: notes the name of the flushed file, then flushes it with the
// system's fsync.
extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto system_fsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (flushed_names) {
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), name, sizeof name);
    if (n > 0) flushed_names->emplace_back(name, static_cast<std::size_t>(n));
  }
  return system_fsync(fd);
}
#endif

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

// A temporary file left by a program that was ended while replacing a file is removed by
// the next replacement of that file; temporary files of other files, and files that only
// look alike, stay.
TEST(TextFile, TheNextReplacementRemovesTheTemporariesOfAKilledProgram) {
  TempFolder folder;
  const auto file = folder / "steps.txt";
  for (const char* name : {"steps.txt.tmp123456", "steps.txt.tmp7", "deviation.txt.tmp42",
                           "steps.txt.tmpx", "steps.txt.tmp1234567", "steps.txt.tmp"}) {
    std::ofstream(folder / name) << "half a listing";
  }
  ASSERT_TRUE(replace_lines(file, {"new"}).ok);
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"steps.txt", "deviation.txt.tmp42", "steps.txt.tmpx",
                                         "steps.txt.tmp1234567", "steps.txt.tmp"}));
  EXPECT_EQ(file_bytes(file), "new\r\n");
}

// A name the system takes is replaced even when it is too long to take the temporary
// file's ending; a name the system does not take is said to be too long.
TEST(TextFile, LongNamesAreWrittenOrSaidToBeTooLong) {
  TempFolder folder;
  const auto longest = folder / (std::string(251, 's') + ".ipt");  // 255 bytes: the limit
  ASSERT_TRUE(replace_lines(longest, {"first"}).ok);
  ASSERT_TRUE(replace_lines(longest, {"second"}).ok);
  EXPECT_EQ(file_bytes(longest), "second\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
    ++entries;
  EXPECT_EQ(entries, 1);

  const auto too_long = folder / (std::string(300, 's') + ".ipt");
  for (const FileResult& result : {replace_lines(too_long, {"x"}), append_lines(too_long, {"x"})}) {
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("is too long for the system"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("(" + std::to_string(too_long.string().size()) + " characters)"),
              std::string::npos)
        << result.error;
    EXPECT_LT(result.error.size(), 200u) << result.error;
  }
  std::string text;
  std::string error;
  EXPECT_FALSE(read_text(too_long, text, &error));
  EXPECT_NE(error.find("is too long for the system"), std::string::npos) << error;
}

// A folder where a file was expected is an error to report, not an exception.
TEST(TextFile, ReadingAFolderFailsWithAMessage) {
  TempFolder folder;
  const auto named = folder / "deviation.txt";
  std::filesystem::create_directory(named);
  std::string text = "untouched";
  std::string error;
  EXPECT_FALSE(read_text(named, text, &error));
  EXPECT_EQ(text, "untouched");
  EXPECT_NE(error.find("could not read \"" + named.string() + "\""), std::string::npos) << error;
}

#ifndef _WIN32
// Linux only: the test's own fsync is put between the program and the system's.
// A replacement is flushed to disk while it still has its temporary name, that is before
// the rename, and the folder is flushed after it, so that a power cut leaves the old file
// or the new one, never an empty one.
TEST(TextFile, AReplacementIsOnTheDiskBeforeItTakesTheName) {
  TempFolder folder;
  const auto file = folder / "steps.txt";
  ASSERT_TRUE(replace_lines(file, {"old"}).ok);
  std::vector<std::string> names;
  flushed_names = &names;
  const FileResult result = replace_lines(file, {"new"});
  flushed_names = nullptr;
  ASSERT_TRUE(result.ok);
  const std::filesystem::path real_folder = std::filesystem::canonical(folder.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(std::filesystem::path(names[0]).parent_path(), real_folder);
  EXPECT_EQ(std::filesystem::path(names[0]).filename().string().rfind("steps.txt.tmp", 0), 0u)
      << names[0];
  EXPECT_EQ(std::filesystem::path(names[1]), real_folder);
  EXPECT_EQ(file_bytes(file), "new\r\n");
}

#endif

}  // namespace
}  // namespace pathvane

#include "platform/file_hasher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/temp_folder.h"

namespace pathvane {
namespace {

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

struct Delivered {
  std::string file, sha256, error;
};

// Lets the event loop run until the hasher has delivered count results (or 20 seconds
// passed), and a tenth of a second more for anything that should not come. Whatever was
// posted before the call arrives.
std::vector<Delivered> collect(FileHasher& hasher, std::size_t count) {
  std::vector<Delivered> got;
  const auto connection = QObject::connect(
      &hasher, &FileHasher::finished, &hasher,
      [&got](const QString& file, const QString& sha, const QString& error) {
        got.push_back({file.toStdString(), sha.toStdString(), error.toStdString()});
      });
  QElapsedTimer waited;
  waited.start();
  QCoreApplication::processEvents();
  while (got.size() < count && waited.elapsed() < 20000) QTest::qWait(5);
  // A little longer, for anything that should not come.
  QTest::qWait(100);
  QObject::disconnect(connection);
  return got;
}

const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(FileSha256, KnownDigests) {
  testing::TempFolder folder;
  write_file(folder / "abc", "abc");
  write_file(folder / "empty", "");
  std::string error;
  EXPECT_EQ(file_sha256(folder / "abc", &error), kAbc);
  EXPECT_EQ(file_sha256(folder / "empty", &error), kEmpty);
  // Over a megabyte: read in more than one piece.
  write_file(folder / "big", std::string(3 * 1024 * 1024 + 5, 'a'));
  EXPECT_EQ(file_sha256(folder / "big", &error)->size(), 64u);
  EXPECT_NE(file_sha256(folder / "big", &error), file_sha256(folder / "abc", &error));
  EXPECT_FALSE(file_sha256(folder / "none", &error).has_value());
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

TEST(FileHasher, DeliversThroughTheEventLoopAndRemembers) {
  testing::TempFolder folder;
  write_file(folder / "abc", "abc");
  FileHasher hasher;
  hasher.start(folder / "abc");
  const std::vector<Delivered> got = collect(hasher, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].file, (folder / "abc").string());
  EXPECT_EQ(got[0].sha256, kAbc);
  EXPECT_EQ(hasher.known(folder / "abc"), kAbc);
  EXPECT_TRUE(hasher.busy_with().empty());
  // A file changed since is not known any more.
  write_file(folder / "abc", "abcd");
  EXPECT_FALSE(hasher.known(folder / "abc").has_value());
}

TEST(FileHasher, AFileWrittenOverWithItsSizeAndTimeKeptIsNotKnownAnyMore) {
  testing::TempFolder folder;
  const std::filesystem::path file = folder / "clip.avi";
  write_file(file, "abc");
  FileHasher hasher;
  hasher.start(file);
  ASSERT_EQ(collect(hasher, 1).size(), 1u);
  ASSERT_EQ(hasher.known(file), kAbc);
  const auto changed = std::filesystem::last_write_time(file);
  // In place, the same size, the time of last change set back as it was.
  {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(2);
    out.put('x');
  }
  std::filesystem::last_write_time(file, changed);
  ASSERT_EQ(std::filesystem::file_size(file), 3u);
  EXPECT_FALSE(hasher.known(file).has_value());
  // Replaced by another file of the same size and time under its name.
  hasher.start(file);
  ASSERT_EQ(collect(hasher, 1).size(), 1u);
  ASSERT_TRUE(hasher.known(file).has_value());
  write_file(folder / "other", "abx");
  std::filesystem::last_write_time(folder / "other", std::filesystem::last_write_time(file));
  std::filesystem::rename(folder / "other", file);
  EXPECT_FALSE(hasher.known(file).has_value());
}

TEST(FileHasher, APipeIsRefusedWithoutWaitingForAWriter) {
  testing::TempFolder folder;
  const std::filesystem::path pipe = folder / "pipe.avi";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(file_sha256(pipe, &error).has_value());
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(FileHasher, AFileThatCannotBeReadIsAnsweredWithWhy) {
  testing::TempFolder folder;
  FileHasher hasher;
  hasher.start(folder / "missing.avi");
  const std::vector<Delivered> got = collect(hasher, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sha256, "");
  EXPECT_NE(got[0].error.find("missing.avi"), std::string::npos) << got[0].error;
}

TEST(FileHasher, AFileGivenUpNeverAnswers) {
  testing::TempFolder folder;
  write_file(folder / "big", std::string(64 * 1024 * 1024, 'x'));
  write_file(folder / "abc", "abc");
  FileHasher hasher;
  hasher.start(folder / "big");
  hasher.start(folder / "abc");  // gives the big one up
  std::string error;
  // Hashing the big file here takes as long as it would have taken there: a result of it
  // that was not given up would have come by the end.
  const auto hash_the_big_one_too = [&] { ASSERT_TRUE(file_sha256(folder / "big", &error)); };
  hash_the_big_one_too();
  std::vector<Delivered> got = collect(hasher, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sha256, kAbc);
  hasher.start(folder / "big");
  hasher.cancel();
  hash_the_big_one_too();
  EXPECT_TRUE(collect(hasher, 0).empty());
  EXPECT_FALSE(hasher.known(folder / "big").has_value());
}

}  // namespace
}  // namespace pathvane

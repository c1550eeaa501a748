// What Open Pass does with a pass file it has read: shown, shown read only with the
// reasons, or measured on once its video proves unchanged.
#include "core/pass_opening.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace pathvane {
namespace {

using Step = PassOpening::Step;
// Serves as the stored hash of the video; decide_after_hash compares hashes against it.
const std::string kSha(64, 'a');

class PassOpeningTest : public ::testing::Test {
 protected:
  // The base record names the 100-byte video written here and stores its size and kSha. Each case
  // then changes one thing in a copy of it.
  void SetUp() override {
    write_video();
    record_.video.file = video_.string();
    record_.video.size = 100;
    record_.video.sha256 = kSha;
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // anything reads it.
  void write_video() { std::ofstream(video_, std::ios::binary) << std::string(100, 'v'); }
  testing::TempFolder folder_;
  std::filesystem::path video_ = folder_ / "pass.avi";
  std::filesystem::path file_ = folder_ / "pass.pvpass";
  PassRecord record_;
};

TEST_F(PassOpeningTest, AnIncompletePassIsMeasuredOnOnlyWhenItsVideoIsThereUnchanged) {
  struct Case {
    const char* name;
    // Edits the copied record, or the video on disk, to set up the case.
    void (*change)(PassRecord&, const std::filesystem::path& video);
    // Names the program holding the pass file; empty means no holder.
    std::string holder;
    Step step;
    const char* reason;  // a part of the first reason
  };
  // A record with measured set opens for viewing even while held. Otherwise a holder, a missing
  // video, a size mismatch or no stored hash each make the record read only. Only an unchanged
  // video leads on to CheckVideo.
  const Case cases[] = {
      {"complete", [](PassRecord& r, const auto&) { r.measured = LocalTime{}; }, "", Step::View,
       ""},
      {"complete, even while held", [](PassRecord& r, const auto&) { r.measured = LocalTime{}; },
       "pid 7", Step::View, ""},
      {"unchanged", [](PassRecord&, const auto&) {}, "", Step::CheckVideo, ""},
      {"held by another program", [](PassRecord&, const auto&) {}, "pid 7", Step::ReadOnly,
       "another program is measuring into it (pid 7)"},
      {"video gone", [](PassRecord&, const auto& v) { std::filesystem::remove(v); }, "",
       Step::ReadOnly, ""},
      {"video of another size", [](PassRecord& r, const auto&) { r.video.size = 101; }, "",
       Step::ReadOnly, ""},
      {"no SHA-256 stored", [](PassRecord& r, const auto&) { r.video.sha256.clear(); }, "",
       Step::ReadOnly, "holds no SHA-256"},
  };
  for (const Case& c : cases) {
    // The video is written again on each pass because the "video gone" case deletes it.
    write_video();
    PassRecord record = record_;
    c.change(record, video_);
    const PassOpening o = decide_pass_opening(record, file_, c.holder);
    EXPECT_EQ(o.step, c.step) << c.name;
    if (c.step == Step::ReadOnly) {
      ASSERT_FALSE(o.reasons.empty()) << c.name;
      // reason is matched as a substring of the first reason, so an empty reason accepts any text.
      EXPECT_NE(o.reasons.front().find(c.reason), std::string::npos)
          << c.name << ": " << o.reasons.front();
      EXPECT_FALSE(o.why.empty()) << c.name;
    }
    if (c.step == Step::CheckVideo) {
      EXPECT_EQ(o.video, video_) << c.name;
    }
  }
}

TEST_F(PassOpeningTest, AVideoMovedWithItsPassFileIsFoundBesideIt) {
  // The stored folder does not exist; the video is expected to be found next to the pass file
  // instead.
  record_.video.file = (folder_ / "elsewhere" / "pass.avi").string();
  const PassOpening o = decide_pass_opening(record_, file_, "");
  ASSERT_EQ(o.step, Step::CheckVideo);
  EXPECT_EQ(o.video, video_);
}

TEST_F(PassOpeningTest, TheHashDecidesBetweenMeasuringOnAndReadOnly) {
  // A matching hash resumes measuring and a differing one opens read only. An empty hash with an
  // error text gives one reason quoting that error.
  EXPECT_EQ(decide_after_hash(record_, video_, kSha, "").step, Step::Resume);
  const PassOpening other = decide_after_hash(record_, video_, std::string(64, 'b'), "");
  EXPECT_EQ(other.step, Step::ReadOnly);
  const PassOpening unreadable = decide_after_hash(record_, video_, "", "Permission denied");
  ASSERT_EQ(unreadable.step, Step::ReadOnly);
  ASSERT_EQ(unreadable.reasons.size(), 1u);
  EXPECT_NE(unreadable.reasons[0].find("cannot be read: Permission denied"), std::string::npos);
}

}  // namespace
}  // namespace pathvane

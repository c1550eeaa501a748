// No measured pass is lost or mixed up: each video its own pass file, a complete pass kept
// through an abandoned measurement, a pass file measured into by another program opened
// read only, and a video replaced on disk while open never recorded under the
// replacement's identity.
#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>
#include <fstream>

#include "pass_file_fixture.h"
#include "platform/pass_file_lock.h"
#include "support/pass_fixture.h"

namespace pathvane::testing {
namespace {

// A complete pass in the working folder is never written over by a measurement of another
// video of the same name, nor by a measurement of its own video that is abandoned, even in
// a later session.
TEST_F(PassFileTest, AnotherVideoOfTheSameNameGetsAPassFileOfItsOwn) {
  PassRecord other = sample_pass_record(true);
  other.video.file = "/a/SamplePass.avi";
  ASSERT_TRUE(write_pass_file(pass_file_, other).ok);
  const fs::path video = folder_.path() / "b" / "SamplePass.avi";
  fs::create_directories(video.parent_path());
  fs::copy_file(kSamples / "SamplePass.avi", video);
  prepare_pass(video);
  record_then_abandon(1);
  const PassRecord kept = read_back(pass_file_);
  EXPECT_EQ(kept, other);
  const fs::path own = working_file("SamplePass (2).pvpass");
  EXPECT_EQ(program_->pass_file(), own);
  const PassRecord measured = read_back(own);
  EXPECT_EQ(measured.video.file, video.string());
  EXPECT_EQ(measured.samples.size(), 1u);
}

TEST_F(PassFileTest, AbandoningAMeasurementInALaterSessionKeepsTheCompletePass) {
  // The complete pass of the sample video, from an earlier session.
  PassRecord earlier = sample_pass_record(true);
  earlier.video.file = (kSamples / "SamplePass.avi").string();
  earlier.video.size = fs::file_size(kSamples / "SamplePass.avi");
  earlier.video.sha256 = sha256_of(kSamples / "SamplePass.avi");
  earlier.details.video_file = earlier.video.file;
  ASSERT_TRUE(write_pass_file(pass_file_, earlier).ok);
  prepare_pass();
  record_then_abandon(1);
  ASSERT_FALSE(program_->cycle().running());
  EXPECT_EQ(read_back(pass_file_), earlier);
  // The question said so.
  const std::vector<std::string> asked = dialogs_->message_texts();
  const auto question = std::find_if(asked.begin(), asked.end(), [](const std::string& text) {
    return text.rfind("Abandon this measurement?", 0) == 0;
  });
  ASSERT_NE(question, asked.end());
  EXPECT_NE(question->find("where the pass file held a complete measurement of this video, that "
                           "measurement is put back"),
            std::string::npos)
      << *question;
  EXPECT_FALSE(fs::exists(working_file("SamplePass (complete).pvpass")));
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

// A measurement ended after two samples, its pass file in the working folder.
class KilledPassTest : public PassFileTest {
 protected:
  void kill_after_two(const fs::path& video) {
    prepare_pass(video);
    operate(2);
    click("fSelect", "btnGoToMeasure");
    wait_until_killed();
    shown_frames_.clear();
    recorded_ = 0;
  }
};

TEST_F(KilledPassTest, APassFileAnotherProgramMeasuresIntoOpensReadOnly) {
  kill_after_two(kSamples / "SamplePass.avi");
  ASSERT_EQ(read_back(pass_file_).samples.size(), 2u);
  dialogs_->questions.clear();
  start();
  PassFileLock other;  // the other program, measuring into the file
  ASSERT_TRUE(other.take(pass_file_));
  open_pass(pass_file_);
  EXPECT_FALSE(program_->cycle().running());
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  const std::string told = dialogs_->message_texts()[0];
  EXPECT_NE(told.find("it opens read only, for viewing and printing: another program is "
                      "measuring into it (the program with process id "),
            std::string::npos)
      << told;
  ASSERT_NE(screen("Results"), nullptr);
  EXPECT_TRUE(screen("Results")->isVisible());
  EXPECT_EQ(read_back(pass_file_).samples.size(), 2u);
  // Once the other program has let it go, the measurement goes on here.
  other.release();
  control<QAbstractButton>("Results", "Command1")->click();
  QApplication::processEvents();
  dialogs_->questions.clear();
  open_pass(pass_file_);
  EXPECT_TRUE(program_->cycle().running())
      << (dialogs_->message_texts().empty() ? std::string("no message")
                                            : dialogs_->message_texts().back());
}

TEST_F(KilledPassTest, AVideoReplacedOnDiskWhileOpenIsNotRecordedUnderTheReplacement) {
  const fs::path video = folder_.path() / "v" / "SamplePass.avi";
  fs::create_directories(video.parent_path());
  fs::copy_file(kSamples / "SamplePass.avi", video);
  const std::uintmax_t measured_size = fs::file_size(video);
  const std::string measured_sha = sha256_of(video);
  prepare_pass(video);
  // Another file put under its name while the player has it open: the same video with
  // a tail of other bytes.
  const fs::path other = folder_.path() / "v" / "other.avi";
  fs::copy_file(video, other);
  {
    std::ofstream tail(other, std::ios::binary | std::ios::app);
    tail << std::string(1000, 'x');
  }
  fs::rename(other, video);
  const std::string replacement_sha = sha256_of(video);
  operate(2);
  click("fSelect", "btnGoToMeasure");
  wait_until_killed();
  const PassRecord killed = read_back(pass_file_);
  EXPECT_EQ(killed.samples.size(), 2u);
  EXPECT_EQ(killed.video.size, measured_size);
  EXPECT_NE(killed.video.sha256, replacement_sha);
  if (!killed.video.sha256.empty()) {
    EXPECT_EQ(killed.video.sha256, measured_sha);
  }
  bool told = false;
  for (const std::string& text : dialogs_->message_texts()) {
    told = told || text.find("has been changed or replaced on disk since it was opened") !=
                       std::string::npos;
  }
  EXPECT_TRUE(told);
  // The pass does not go on with the file now under the name.
  dialogs_->questions.clear();
  start();
  open_pass(pass_file_);
  EXPECT_FALSE(program_->cycle().running());
  ASSERT_FALSE(dialogs_->message_texts().empty());
  EXPECT_NE(dialogs_->message_texts()[0].find("it opens read only"), std::string::npos)
      << dialogs_->message_texts()[0];
}

}  // namespace
}  // namespace pathvane::testing

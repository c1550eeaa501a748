/*
 * Tests PassRecorder, which keeps the pass file of a measurement on disk. begin() names the file
 * for a new measurement, each write() stores a whole record and returns the path it actually wrote
 * (or none), and finish() ends the measurement. The tests expect each record to replace the file,
 * with a fall-back to the same file name in the user folder when the file's own place cannot be
 * written. They also expect the operator to be told or asked at most once per measurement, a
 * complete pass kept aside to be restored or dropped by finish(), and the file to be held from
 * begin() until finish().
 */
#include "app/pass_recorder.h"

#include <gtest/gtest.h>

#include "platform/pass_file.h"
#include "support/pass_fixture.h"
#include "support/program_fixture.h"

namespace pathvane::testing {
namespace {

namespace fs = std::filesystem;

class PassRecorderTest : public ProgramTest {
 protected:
  fs::path own() const { return folder_ / "pass.pvpass"; }
  // The spare place: the same file name inside the user folder the recorder is built with.
  fs::path spare() const { return user_folder_ / "pass.pvpass"; }
  // A failed read is reported through EXPECT_TRUE and counts as zero samples, so the caller's
  // comparison fails instead of dereferencing an empty record.
  static std::size_t samples_in(const fs::path& file) {
    const PassFileRead read = read_pass_file(file);
    EXPECT_TRUE(read.record.has_value()) << read.error;
    return read.record ? read.record->samples.size() : 0;
  }
};

TEST_F(PassRecorderTest, EachRecordReplacesTheFileWhereItBelongs) {
  PassRecorder recorder({user_folder_.path()});
  recorder.begin(own());
  // The second write replaces the file rather than adding to it: the count follows the latest
  // record, 3 then 4.
  EXPECT_EQ(recorder.write(sample_pass_record(false, 3)), own());
  EXPECT_EQ(samples_in(own()), 3u);
  EXPECT_EQ(recorder.write(sample_pass_record(false, 4)), own());
  EXPECT_EQ(samples_in(own()), 4u);
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_FALSE(fs::exists(spare()));
}

TEST_F(PassRecorderTest, AFileThatCannotBeWrittenGoesToTheSpareFolderAndTheOperatorIsToldOnce) {
  // A non-empty directory standing at the pass file's path makes every write there fail.
  fs::create_directories(own() / "in the way");
  PassRecorder recorder({user_folder_.path()});
  recorder.begin(own());
  EXPECT_EQ(recorder.write(sample_pass_record(false, 3)), spare());
  ASSERT_EQ(dialogs_->message_texts().size(), 1u);
  const std::string told = dialogs_->message_texts()[0];
  // rfind with position 0 only matches at the start, so this checks that the message begins with
  // the file and the reason.
  EXPECT_EQ(told.rfind("The pass file \"" + own().string() + "\" could not be written: ", 0), 0u)
      << told;
  EXPECT_NE(told.find(" The measurement goes on; the pass file is kept in \"" + spare().string() +
                      "\" instead from now on."),
            std::string::npos)
      << told;
  // The next Record goes there at once, without a word.
  EXPECT_EQ(recorder.write(sample_pass_record(false, 4)), spare());
  EXPECT_EQ(dialogs_->message_texts().size(), 1u);
  EXPECT_EQ(samples_in(spare()), 4u);
  EXPECT_EQ(recorder.target(), spare());
  // target() follows the fall-back while file() still names the place begin() was given.
  EXPECT_EQ(recorder.file(), own());
  // A new measurement tries its own place first again.
  recorder.begin(own());
  // begin() clears the fall-back and the message: the own place is tried again, fails, and the
  // operator is told a second time.
  EXPECT_EQ(recorder.write(sample_pass_record(false, 1)), spare());
  EXPECT_EQ(dialogs_->message_texts().size(), 2u);
}

TEST_F(PassRecorderTest, WithNowhereToWriteTheMeasurementGoesOnInMemoryAndTheOperatorIsAsked) {
  fs::create_directories(own() / "in the way");
  fs::create_directories(spare() / "in the way");
  PassRecorder recorder({user_folder_.path()});
  recorder.begin(own());
  EXPECT_FALSE(recorder.write(sample_pass_record(false, 3)).has_value());
  // The first question is the message that both places failed, the second asks where to keep the
  // file.
  ASSERT_EQ(dialogs_->questions.size(), 2u);
  const std::string told = dialogs_->message_texts().at(0);
  EXPECT_NE(told.find(" Nor in \"" + spare().string() + "\": "), std::string::npos) << told;
  EXPECT_NE(told.find("The measurement goes on in memory only"), std::string::npos) << told;
  EXPECT_EQ(dialogs_->questions[1].kind, RecordedQuestion::Kind::File);
  EXPECT_EQ(dialogs_->questions[1].file.title, "Keep the Pass File");
  EXPECT_EQ(dialogs_->questions[1].file.file_name, "pass.pvpass");
  // Asked once: the next Record tries again without asking.
  EXPECT_FALSE(recorder.write(sample_pass_record(false, 4)).has_value());
  EXPECT_EQ(dialogs_->questions.size(), 2u);
  // Once the operator's place is chosen, the pass is kept there.
  recorder.begin(own());
  const fs::path chosen = folder_ / "stick" / "pass.pvpass";
  fs::create_directories(chosen.parent_path());
  // The answer is queued before the write so the file question is answered with this path; later
  // writes keep going there.
  dialogs_->file_answers.push_back(chosen.string());
  EXPECT_EQ(recorder.write(sample_pass_record(false, 5)), chosen);
  EXPECT_EQ(samples_in(chosen), 5u);
  EXPECT_EQ(recorder.write(sample_pass_record(false, 6)), chosen);
  EXPECT_EQ(samples_in(chosen), 6u);
}

}  // namespace
}  // namespace pathvane::testing

namespace pathvane::testing {
namespace {

namespace fs = std::filesystem;

class KeptPassTest : public ProgramTest {
 protected:
  fs::path own() const { return folder_ / "pass.pvpass"; }
  fs::path kept() const { return folder_ / "pass (complete).pvpass"; }
};

TEST_F(KeptPassTest, AbandoningPutsTheCompletePassBackAndCompletingRemovesItsCopy) {
  const PassRecord complete = sample_pass_record(true);
  // The same steps run once abandoning the measurement and once completing it.
  for (const bool completed : {false, true}) {
    ASSERT_TRUE(write_pass_file(own(), complete).ok);
    PassRecorder recorder({user_folder_.path()});
    // A kept path makes begin() copy the complete pass aside before the measurement starts
    // overwriting it.
    recorder.begin(own(), kept());
    ASSERT_TRUE(fs::exists(kept()));
    recorder.write(sample_pass_record(false, 1));
    const PassFileRead meanwhile = read_pass_file(kept());
    ASSERT_TRUE(meanwhile.record.has_value()) << meanwhile.error;
    EXPECT_EQ(*meanwhile.record, complete);
    if (completed) recorder.write(sample_pass_record(true, 12));
    // finish() returns true only when the kept complete pass was put back, that is when the
    // measurement is abandoned.
    EXPECT_EQ(recorder.finish(completed), !completed);
    EXPECT_FALSE(fs::exists(kept())) << completed;
    const PassFileRead after = read_pass_file(own());
    ASSERT_TRUE(after.record.has_value()) << after.error;
    // Either way the file ends up complete: the restored pass when abandoned, the 12-sample
    // complete record when completed.
    EXPECT_TRUE(after.record->complete());
    if (!completed) {
      EXPECT_EQ(*after.record, complete);
    }
  }
}

TEST_F(KeptPassTest, TheFileIsLockedWhileMeasuredInto) {
  PassRecorder recorder({user_folder_.path()});
  recorder.begin(own());
  // A non-empty holder means the file is locked; it is released by finish().
  EXPECT_NE(pass_file_holder(own()), "");
  recorder.finish(true);
  EXPECT_EQ(pass_file_holder(own()), "");
}

}  // namespace
}  // namespace pathvane::testing

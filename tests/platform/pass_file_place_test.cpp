// The place of a new measurement's pass file: never the file of another video's pass, nor
// of a file another program measures into; a complete pass of the same video is kept.
#include "platform/pass_file_place.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/text_file.h"
#include "platform/pass_file.h"
#include "platform/pass_file_lock.h"
#include "support/pass_fixture.h"
#include "support/temp_folder.h"

namespace pathvane::testing {
namespace {

namespace fs = std::filesystem;

// The video of the sample pass record.
VideoFacts measured_video() {
  return sample_pass_record().video;
}

std::string pass_text(bool complete, const VideoFacts& video) {
  PassRecord record = sample_pass_record(complete, complete ? 12 : 3);
  record.video = video;
  return format_pass_file(record).text.value_or("");
}

TEST(PassFilePlace, EachVideoGetsItsOwnFileAndACompletePassIsKept) {
  const VideoFacts video = measured_video();
  VideoFacts other_folder = video;
  other_folder.file = "/elsewhere/pass 7.mp4";  // the same base name
  VideoFacts other_size = video;
  other_size.size += 1;
  VideoFacts other_hash = video;
  other_hash.sha256 = std::string(64, 'a');
  struct Case {
    const char* what;
    std::optional<std::string> first;   // what "pass 7.pvpass" holds (nothing: no file)
    std::optional<std::string> second;  // what "pass 7 (2).pvpass" holds
    const char* file;
    const char* kept;
  };
  const std::vector<Case> cases{
      {"no file yet", std::nullopt, std::nullopt, "pass 7.pvpass", ""},
      {"this video's incomplete pass", pass_text(false, video), std::nullopt, "pass 7.pvpass", ""},
      {"this video's complete pass", pass_text(true, video), std::nullopt, "pass 7.pvpass",
       "pass 7 (complete).pvpass"},
      {"another folder's video of the same name", pass_text(true, other_folder), std::nullopt,
       "pass 7 (2).pvpass", ""},
      {"the same name, another size", pass_text(false, other_size), std::nullopt,
       "pass 7 (2).pvpass", ""},
      {"the same name, another SHA-256", pass_text(false, other_hash), std::nullopt,
       "pass 7 (2).pvpass", ""},
      {"not a pass file", std::string("notes\n"), std::nullopt, "pass 7 (2).pvpass", ""},
      {"the second name holds this video's complete pass", pass_text(true, other_folder),
       pass_text(true, video), "pass 7 (2).pvpass", "pass 7 (2) (complete).pvpass"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.first) {
      ASSERT_TRUE(replace_text(folder / "pass 7.pvpass", *c.first).ok);
    }
    if (c.second) {
      ASSERT_TRUE(replace_text(folder / "pass 7 (2).pvpass", *c.second).ok);
    }
    const PassFilePlace place = place_pass_file(folder.path(), video);
    EXPECT_EQ(place.file, folder / c.file) << c.what;
    EXPECT_EQ(place.kept, *c.kept ? folder / c.kept : fs::path()) << c.what;
  }
}

TEST(PassFilePlace, AFileAnotherProgramMeasuresIntoIsPassedOver) {
  TempFolder folder;
  const VideoFacts video = measured_video();
  ASSERT_TRUE(replace_text(folder / "pass 7.pvpass", pass_text(false, video)).ok);
  {
    PassFileLock other;  // another program's hold on the file
    ASSERT_TRUE(other.take(folder / "pass 7.pvpass"));
    EXPECT_NE(pass_file_holder(folder / "pass 7.pvpass"), "");
    EXPECT_EQ(place_pass_file(folder.path(), video).file, folder / "pass 7 (2).pvpass");
  }
  EXPECT_EQ(pass_file_holder(folder / "pass 7.pvpass"), "");
  EXPECT_EQ(place_pass_file(folder.path(), video).file, folder / "pass 7.pvpass");
}

}  // namespace
}  // namespace pathvane::testing

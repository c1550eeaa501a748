/*
 * Checks that a pass record written with format_pass_file reads back equal through parse_pass_file
 * and formats again to the same bytes, that the optional camera shift of each sample and camera
 * check of the set-up survive the trip, and that every kind of bad file is refused with an error
 * that begins with what is wrong. Most bad cases are made by sealed_edit: the good text is parsed
 * as JSON, one field is changed, and seal_pass_text fits the digest again, so the check under test
 * fails rather than the digest check. The read_pass_file tests add the refusals that come before
 * any text is parsed (pipes, devices, folders, oversized files) and show the file's name leading
 * every error.
 */
#include "platform/pass_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

#include "support/pass_fixture.h"
#include "support/temp_folder.h"

namespace pathvane {
namespace {

using testing::sample_pass_record;

// Formats the record and fails the running test without stopping it when no text comes back,
// printing the format error; the empty string returned then makes the caller's own checks fail
// too.
std::string text_of(const PassRecord& record) {
  const PassFileText text = format_pass_file(record);
  EXPECT_TRUE(text.text.has_value()) << text.error;
  return text.text.value_or("");
}

// The file's text with its JSON changed, and its digest made to fit again: what a person
// who edits the file and works out its digest gets past the digest with.
std::string sealed_edit(const std::string& text, const std::function<void(QJsonObject&)>& edit) {
  // Text that is not a JSON object gives an empty object here, so the edit would build on nothing;
  // every caller passes text made by format_pass_file.
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  edit(o);
  // The edited object is written in Qt's indented layout, not necessarily the writer's own, before
  // it is sealed; the parser accepts any layout, as LaidOutAgainItStillReads shows.
  return seal_pass_text(QJsonDocument(o).toJson().toStdString());
}

// A missing key or a value that is not an object gives an empty object, so chained lookups never
// fail: a wrong field shows up only as a failed comparison.
QJsonObject child(const QJsonObject& o, const char* key) {
  return o[key].toObject();
}

// Sets o[path...] = value through nested objects.
void set_in(QJsonObject& o, const std::vector<const char*>& path, const QJsonValue& value) {
  // The path must hold at least one key; with one key the value is set directly.
  if (path.size() == 1) {
    o[path[0]] = value;
    return;
  }
  // QJsonObject values are copies, so the inner object is changed and then stored back, or the
  // change would be lost. For {"details", "line_length"} the details object is copied, its
  // line_length set, and the copy written over o["details"]; a missing inner key starts from an
  // empty object.
  QJsonObject inner = o[path[0]].toObject();
  set_in(inner, {path.begin() + 1, path.end()}, value);
  o[path[0]] = inner;
}

// The first sample's field set to value.
std::function<void(QJsonObject&)> first_sample(const char* key, const QJsonValue& value) {
  // The key pointer is captured as it is, so it must outlive the returned function; every caller
  // passes a string literal. The array and the sample are copied, changed and stored back, as in
  // set_in.
  return [key, value](QJsonObject& o) {
    QJsonArray samples = o["samples"].toArray();
    QJsonObject s = samples[0].toObject();
    s[key] = value;
    samples[0] = s;
    o["samples"] = samples;
  };
}

// Covers both a complete record and an incomplete one; the second comparison needs the writer to
// be deterministic, since a parsed record must give byte for byte the text it came from.
TEST(PassFile, ARecordReadsBackAsItWasAndWritesTheSameBytes) {
  for (const PassRecord& record : {sample_pass_record(true), sample_pass_record(false, 7)}) {
    const std::string text = text_of(record);
    const PassFileRead read = parse_pass_file(text);
    ASSERT_TRUE(read.record.has_value()) << read.error;
    EXPECT_EQ(*read.record, record);
    EXPECT_EQ(text_of(*read.record), text);
  }
}

// The camera's move measured on a sample's frame is kept with the sample; samples read
// without one stay without.
TEST(PassFile, TheCameraShiftOfEachSampleReadsBack) {
  PassRecord record = sample_pass_record(true);
  // EXPECT_EQ on the read record compares doubles exactly, so the written text has to give back
  // each value to the last bit.
  record.samples[0].camera_shift = MeasuredShift{1.4375, -0.71875, 0.000625, 0.0234, 0.4875};
  record.samples[2].camera_shift = MeasuredShift{-0.25, 0.125, 0, 0.015, 0.3125};
  const std::string text = text_of(record);
  const PassFileRead read = parse_pass_file(text);
  ASSERT_TRUE(read.record.has_value()) << read.error;
  EXPECT_EQ(*read.record, record);
  EXPECT_EQ(read.record->samples[0].camera_shift, record.samples[0].camera_shift);
  // Sample 1 was given no shift, and the JSON check further down shows the key is left out rather
  // than written as null.
  EXPECT_FALSE(read.record->samples[1].camera_shift.has_value());
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  const QJsonObject shift = o["samples"].toArray()[0].toObject()["camera_shift"].toObject();
  EXPECT_EQ(shift["dx_px"].toDouble(), 1.4375);
  EXPECT_EQ(shift["dy_px"].toDouble(), -0.71875);
  EXPECT_FALSE(o["samples"].toArray()[1].toObject().contains("camera_shift"));
}

// The set-up's check of its camera travels with the pass: a pass resumed from its file
// reads its later lines through the same lens as its first. A pass set up without the
// check is written as before.
TEST(PassFile, TheCameraCheckOfTheSetUpReadsBack) {
  PassRecord record = sample_pass_record(true);
  const std::string plain = text_of(record);
  // A record whose calibration was never given a lens writes no camera_check key, so such files
  // stay as they were.
  EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(plain))
                   .object()["setup"]
                   .toObject()
                   .contains("camera_check"));

  SetupLens lens;
  lens.state = SetupLens::State::Corrected;
  lens.k = -0.05;
  lens.k_error = 0.003;
  lens.centre_x = 6000;
  lens.centre_y = 4500;
  lens.unit_x = 7500;
  lens.unit_y = 7500;
  // set_lens reports whether it took the lens; the test stops if it refuses, since nothing after
  // it would mean anything.
  ASSERT_TRUE(record.calibration.set_lens(lens));
  record.calibration.buoy_rms_twips = 2.25;
  record.calibration.mark_steps = {15, 1.875, 1.875, 15, 1.875};
  const PassFileRead read = parse_pass_file(text_of(record));
  ASSERT_TRUE(read.record.has_value()) << read.error;
  EXPECT_EQ(read.record->calibration.lens, lens);
  EXPECT_EQ(read.record->calibration.lens_coefficients, record.calibration.lens_coefficients);
  EXPECT_EQ(read.record->calibration.buoy_rms_twips, 2.25);
  EXPECT_EQ(*read.record, record);
  // A point maps through the lens after reading, as before writing.
  const auto before = record.calibration.picture_to_course(1500, 1200);
  const auto after = read.record->calibration.picture_to_course(1500, 1200);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->x, after->x);
  EXPECT_EQ(before->y, after->y);

  // The unknown state is resealed so the digest passes; the refusal has to name the full dotted
  // path to the bad value.
  const std::string unknown = sealed_edit(text_of(record), [](QJsonObject& o) {
    QJsonObject setup = o["setup"].toObject();
    QJsonObject check = setup["camera_check"].toObject();
    QJsonObject l = check["lens"].toObject();
    l["state"] = "bent";
    check["lens"] = l;
    setup["camera_check"] = check;
    o["setup"] = setup;
  });
  const PassFileRead refused = parse_pass_file(unknown);
  EXPECT_FALSE(refused.record.has_value());
  EXPECT_NE(refused.error.find("setup.camera_check.lens.state"), std::string::npos) << refused.error;
}

// A pass file written before samples kept the camera's move opens as it did; a move that
// is there must be whole.
TEST(PassFile, AFileWithoutCameraShiftsStillOpens) {
  PassRecord record = sample_pass_record(true);
  record.samples[0].camera_shift = MeasuredShift{1, 2, 0, 0.02, 0.4};
  // Taking camera_shift out of a sample and resealing stands for a file written before samples had
  // it; it must open, with that sample's shift empty.
  const std::string older = sealed_edit(text_of(record), [](QJsonObject& o) {
    QJsonArray samples = o["samples"].toArray();
    QJsonObject s = samples[0].toObject();
    s.remove("camera_shift");
    samples[0] = s;
    o["samples"] = samples;
  });
  const PassFileRead read = parse_pass_file(older);
  ASSERT_TRUE(read.record.has_value()) << read.error;
  EXPECT_FALSE(read.record->samples[0].camera_shift.has_value());
  record.samples[0].camera_shift.reset();
  EXPECT_EQ(*read.record, record);

  // A shift object with dx_px, dy_px and roll_rad but no error_px is refused: the error names the
  // first missing field by its full path.
  const std::string broken = sealed_edit(text_of(sample_pass_record(true)), [](QJsonObject& o) {
    QJsonArray samples = o["samples"].toArray();
    QJsonObject s = samples[0].toObject();
    s["camera_shift"] = QJsonObject{{"dx_px", 1.0}, {"dy_px", 0.5}, {"roll_rad", 0.0}};
    samples[0] = s;
    o["samples"] = samples;
  });
  const PassFileRead refused = parse_pass_file(broken);
  EXPECT_FALSE(refused.record.has_value());
  EXPECT_NE(refused.error.find("samples[0].camera_shift.error_px"), std::string::npos)
      << refused.error;
}

TEST(PassFile, HoldsItsFieldsByName) {
  const std::string text = text_of(sample_pass_record());
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  // Format 1 is the one this version reads; 2 and 0 are refused in the bad-file cases.
  EXPECT_EQ(o["format"].toInt(), 1);
  EXPECT_EQ(child(o, "program")["name"].toString(), "Video Slalom Pathvane");
  EXPECT_EQ(child(o, "details")["boat"].toString(), "Tow 1");
  EXPECT_EQ(child(o, "details")["direction"].toString(), "toward camera");
  EXPECT_EQ(child(o, "video")["sha256"].toString().size(), 64);
  EXPECT_EQ(child(o, "video")["size_bytes"].toInteger(), 18418672);
  EXPECT_EQ(child(o, "frames")["start"].toInt(), 45);
  EXPECT_EQ(child(child(o, "setup")["grids"].toArray()[0].toObject(), "jump")["x_m"].toDouble(), 0);
  EXPECT_EQ(child(o, "setup")["grids"].toArray()[0].toObject()["file"].toString(),
            "/setups/SlalomOK.ipt");
  EXPECT_EQ(o["samples"].toArray().size(), 12);
  EXPECT_EQ(o["samples"].toArray()[0].toObject()["buoy"].toInt(), 1);
  EXPECT_EQ(child(o, "plan")["samples"].toArray().size(), 12);
  EXPECT_EQ(child(o, "pictures")["buoys"].toArray().size(), 6);
  // The stored report keeps its CRLF line ends.
  EXPECT_TRUE(child(o, "results")["report"].toString().startsWith("Slalom Pass Results\r\n"));
  EXPECT_EQ(o["measured"].toString(), "2026-03-07T09:04:30");
  EXPECT_EQ(o["digest"].toString().size(), 64);
}

TEST(PassFile, LaidOutAgainItStillReads) {
  const std::string text = text_of(sample_pass_record());
  // Compact layout drops the blanks and line breaks; the ASSERT_NE makes sure the layout really
  // differs, so the test cannot pass on the same text.
  const std::string compact =
      QJsonDocument::fromJson(QByteArray::fromStdString(text)).toJson(QJsonDocument::Compact).toStdString();
  ASSERT_NE(compact, text);
  EXPECT_TRUE(parse_pass_file(compact).record.has_value()) << parse_pass_file(compact).error;
}

// Every way a file can be wrong is refused with what is wrong.
TEST(PassFile, BadFilesAreRefusedWithWhatIsWrong) {
  const std::string good = text_of(sample_pass_record());
  const auto edited = [&good](const std::function<void(QJsonObject&)>& edit) {
    return sealed_edit(good, edit);
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;  // the start of the error
  };
  // Three letters of the skier's name are changed in place without resealing, so only the digest
  // check can catch it.
  std::string changed = good;
  changed.replace(changed.find("Ada Lindqvist"), 3, "Eve");
  // The object is written again without its digest key, which the parser refuses with its own
  // reason.
  QJsonObject bare = QJsonDocument::fromJson(QByteArray::fromStdString(good)).object();
  bare.remove("digest");
  const std::string without_digest = QJsonDocument(bare).toJson().toStdString();
  std::string unsealed = good;
  // The key "digest" with its quotes is 8 characters, so searching from 9 past its start skips the
  // key and the colon and finds the quote that opens the value; the 64 hexadecimal digits after
  // that quote are set to zeros.
  const std::size_t digest_at = unsealed.find("\"digest\"");
  unsealed.replace(unsealed.find('"', digest_at + 9) + 1, 64, std::string(64, '0'));
  const std::vector<Case> cases{
      {"empty", "", "it is empty"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "it is not a text file: byte 1 (0x89)"},
      {"nul inside", good.substr(0, 40) + std::string(1, '\0') + good.substr(40),
       "it is not a text file: byte 41 (0x00) is not text"},
      {"cut in half", good.substr(0, good.size() / 2), "it is cut short"},
      {"last brace gone", good.substr(0, good.rfind('}')), "it is cut short"},
      {"cut in a string", good.substr(0, good.find("Ada") + 2), "it is cut short"},
      {"not JSON", "Slalom Pass Results\r\n", "it is not a pass file: at byte 2 its JSON is wrong (illegal value)"},
      {"a list", "[1, 2, 3]", "it is not a pass file: it holds no JSON object"},
      {"no format", "{\"details\": {}}", "it is not a pass file: it has no \"format\" field"},
      {"future", edited([](QJsonObject& o) { o["format"] = 2; }),
       "it was written by a newer version of the program (pass file format 2; this version reads "
       "format 1)"},
      {"format not whole", edited([](QJsonObject& o) { o["format"] = 1.5; }),
       "\"format\" must be a whole number"},
      {"old format", edited([](QJsonObject& o) { o["format"] = 0; }),
       "its format 0 is not one this program reads"},
      {"edited", changed,
       "it has been changed since the program wrote it: its digest does not match its contents"},
      {"digest cleared", unsealed, "it has been changed since the program wrote it"},
      {"no digest", without_digest, "it holds no digest, so whether it was changed cannot be checked"},
      {"field missing", edited([](QJsonObject& o) { o.remove("samples"); }),
       "the field \"samples\" is missing"},
      {"inner field missing",
       edited([](QJsonObject& o) {
         // Removing an inner field must give the dotted path video.sha256 in the error.
         QJsonObject v = o["video"].toObject();
         v.remove("sha256");
         o["video"] = v;
       }),
       "the field \"video.sha256\" is missing"},
      {"unknown field", edited([](QJsonObject& o) { o["comment"] = "hi"; }),
       "it holds the field \"comment\", which a pass file does not have"},
      {"frame as text", edited(first_sample("frame", "45")), "\"samples[0].frame\" must be a whole number"},
      {"frame not whole", edited(first_sample("frame", 45.5)),
       "\"samples[0].frame\" must be a whole number from 0 to 9007199254740991"},
      {"negative frame", edited(first_sample("frame", -1)), "\"samples[0].frame\" must be a whole number"},
      {"buoy 7", edited(first_sample("buoy", 7)), "\"samples[0].buoy\" must be a whole number from 0 to 6"},
      {"number as text", edited(first_sample("course_x_m", "1.3")), "\"samples[0].course_x_m\" must be a number"},
      {"too many samples",
       edited([](QJsonObject& o) {
         // Copies of the first sample are added until there is one more than kMaxSamples; with the
         // limit of 700 the error reports 701 entries.
         QJsonArray many = o["samples"].toArray();
         while (many.size() <= kMaxSamples) many.append(many[0]);
         o["samples"] = many;
       }),
       "\"samples\" holds 701 entries, more than the 700 a pass can have"},
      {"line length", edited([](QJsonObject& o) { set_in(o, {"details", "line_length"}, "11.3"); }),
       "\"details.line_length\" must be one of the start screen's line lengths"},
      {"direction", edited([](QJsonObject& o) { set_in(o, {"details", "direction"}, "sideways"); }),
       "\"details.direction\" must be"},
      {"interval 4", edited([](QJsonObject& o) { set_in(o, {"details", "frame_interval"}, 4); }),
       "\"details.frame_interval\" must be 1, 2, 3 or 6"},
      {"hash", edited([](QJsonObject& o) { set_in(o, {"video", "sha256"}, QString(64, 'F')); }),
       "\"video.sha256\" must be 64 lower-case hexadecimal digits, or empty"},
      {"not unicode", edited([](QJsonObject& o) {
         // 0xD800 is a lone high surrogate, which cannot stand alone in valid Unicode text.
         set_in(o, {"details", "skier_name"}, QString(QChar(0xD800)));
       }),
       "\"details.skier_name\" holds text that is not valid Unicode"},
      {"time", edited([](QJsonObject& o) { o["saved"] = "yesterday"; }),
       "\"saved\" must be a date and time such as 2026-03-07T09:05:00"},
      {"complete without results", edited([](QJsonObject& o) { o["results"] = QJsonValue(); }),
       "it says the measurement ended but holds no results"},
      {"results without end", edited([](QJsonObject& o) { o["measured"] = QJsonValue(); }),
       "it holds results but no time the measurement ended"},
      {"another program", edited([](QJsonObject& o) { set_in(o, {"program", "name"}, "Other"); }),
       "it was not written by Video Slalom Pathvane"},
      {"coefficients", edited([](QJsonObject& o) {
         QJsonObject setup = o["setup"].toObject();
         QJsonObject in_use = setup["in_use"].toObject();
         // Three numbers where the setup in use needs 8.
         in_use["coefficients"] = QJsonArray{1, 2, 3};
         setup["in_use"] = in_use;
         o["setup"] = setup;
       }),
       "\"setup.in_use.coefficients\" must hold the 8 coefficients"},
      {"cross size", edited([](QJsonObject& o) { set_in(o, {"setup", "cross_size_twips"}, 5000); }),
       "\"setup.cross_size_twips\" must be a whole number from 15 to 105"},
      {"picture not base64",
       edited([](QJsonObject& o) {
         // The exclamation mark and blanks are not base64 characters.
         set_in(o, {"pictures", "setup", "jpeg"}, "not base64!");
       }),
       "\"pictures.setup.jpeg\" is not base64"},
      {"picture not JPEG",
       edited([](QJsonObject& o) {
         // Base64 of "GIF89a" decodes cleanly, so the refusal must come from the decoded bytes not
         // starting as a JPEG.
         set_in(o, {"pictures", "setup", "jpeg"}, QString::fromLatin1(QByteArray("GIF89a").toBase64()));
       }),
       "\"pictures.setup.jpeg\" is not a JPEG picture"},
      {"buoy pictures out of order",
       edited([](QJsonObject& o) {
         // Swapping the first two buoy pictures puts an unwanted buoy number at index 1, which the
         // reader refuses with the range of buoys that index may hold.
         QJsonObject pictures = o["pictures"].toObject();
         QJsonArray buoys = pictures["buoys"].toArray();
         const QJsonValue first = buoys[0];
         buoys[0] = buoys[1];
         buoys[1] = first;
         pictures["buoys"] = buoys;
         o["pictures"] = pictures;
       }),
       "\"pictures.buoys[1].buoy\" must be a whole number from 3 to 6"},
      {"huge number", edited(first_sample("distance_m", 1e308 * 10)), "\"samples[0].distance_m\" must be a number"},
  };
  // Each case must be refused, and rfind with a start of 0 returning 0 means the error begins with
  // the expected reason; the rest of the message is left free.
  for (const Case& c : cases) {
    const PassFileRead read = parse_pass_file(c.bytes);
    EXPECT_FALSE(read.record.has_value()) << c.name;
    EXPECT_EQ(read.error.rfind(c.reason, 0), 0u) << c.name << ": " << read.error;
  }
}

TEST(PassFile, TheErrorNamesTheFile) {
  testing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "cut.pvpass";
  const std::string good = text_of(sample_pass_record());
  // The first 1000 bytes of a good pass; the error gives that count and, like every read_pass_file
  // error, starts with the file's name.
  ASSERT_TRUE(replace_text(file, good.substr(0, 1000)).ok);
  const PassFileRead read = read_pass_file(file);
  EXPECT_FALSE(read.record.has_value());
  EXPECT_EQ(read.error, "The pass file \"" + file.string() +
                            "\" cannot be opened: it is cut short: its text ends after 1000 bytes, "
                            "before the pass is complete.");
  const PassFileRead missing = read_pass_file(folder.path() / "none.pvpass");
  // For a missing file only the opening that names the file is checked, since the reason after it
  // is not fixed by this test.
  EXPECT_EQ(missing.error.rfind("The pass file \"" + (folder.path() / "none.pvpass").string() +
                                    "\" cannot be opened: ",
                                0),
            0u)
      << missing.error;
}

TEST(PassFile, WhatIsNotARegularFileIsRefusedBeforeItIsRead) {
  testing::TempFolder folder;
  const std::filesystem::path pipe = folder.path() / "pipe.pvpass";
  // Opening the named pipe for reading would block until a writer came, so it must be refused
  // before any open; the folder itself is a third kind of file that is not regular.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A pipe would wait for ever for a writer; /dev/zero would be read until memory ran out.
  for (const std::filesystem::path& file :
       {pipe, std::filesystem::path("/dev/zero"), folder.path()}) {
    const PassFileRead read = read_pass_file(file);
    EXPECT_FALSE(read.record.has_value()) << file;
    EXPECT_EQ(read.error, "The pass file \"" + file.string() +
                              "\" cannot be opened: it is not a regular file (a folder, a pipe "
                              "or a device).");
  }
}

TEST(PassFile, AFileLargerThanAPassCanBeIsRefusedUnread) {
  testing::TempFolder folder;
  const std::string good = text_of(sample_pass_record());
  // Blanks after the object change nothing of its digest: a good pass, but far too large.
  const std::filesystem::path file = folder.path() / "large.pvpass";
  // The blanks keep the pass valid, but the reported size is good.size() plus kLargestPassFile, so
  // the refusal comes from the size alone, before any parsing.
  ASSERT_TRUE(replace_text(file, good + std::string(kLargestPassFile, ' ')).ok);
  const PassFileRead read = read_pass_file(file);
  EXPECT_FALSE(read.record.has_value());
  EXPECT_EQ(read.error.rfind("The pass file \"" + file.string() + "\" cannot be opened: it holds " +
                                 std::to_string(good.size() + kLargestPassFile) +
                                 " bytes, far more than a pass file holds",
                             0),
            0u)
      << read.error;
  // The same pass, as it was written, reads.
  ASSERT_TRUE(replace_text(file, good).ok);
  // The same file holding only the good text reads, so the refusal above was caused by size alone.
  EXPECT_TRUE(read_pass_file(file).record.has_value());
}

TEST(PassFile, AValueJsonCannotHoldIsRefusedAndTheFileStays) {
  testing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "pass.pvpass";
  // A good pass is written first so that a failed later write can be shown to leave its bytes as
  // they were.
  ASSERT_TRUE(write_pass_file(file, sample_pass_record()).ok);
  const std::string before = testing::file_bytes(file);
  PassRecord bad = sample_pass_record();
  // JSON has no NaN; the error names the field by its JSON key course_x_m, not by the record's
  // member name.
  bad.samples[3].course_x = std::numeric_limits<double>::quiet_NaN();
  const FileResult written = write_pass_file(file, bad);
  EXPECT_FALSE(written.ok);
  EXPECT_EQ(written.error,
            "the pass cannot be written: the value of \"samples[3].course_x_m\" is not a finite number");
  EXPECT_EQ(testing::file_bytes(file), before);
}

TEST(PassFile, MinusZeroIsWrittenAsZero) {
  PassRecord record = sample_pass_record();
  // Minus zero equals zero under EXPECT_EQ, so only signbit shows that the value read back is
  // positive zero.
  record.samples[0].deviation_exact = -0.0;
  const PassFileRead read = parse_pass_file(text_of(record));
  ASSERT_TRUE(read.record.has_value()) << read.error;
  EXPECT_FALSE(std::signbit(read.record->samples[0].deviation_exact));
}

}  // namespace
}  // namespace pathvane

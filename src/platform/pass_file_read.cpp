/*
 * Turns the bytes of a pass file into a PassRecord, or into one sentence saying why not.
 * parse_pass_file checks, in order, that the bytes are non-empty UTF-8 text, JSON, a single
 * object, of this program's format, and sealed by a matching digest. Only then does read_record
 * walk the object through Fields, with one reader for each part, each reader taking its fields and
 * calling done. A refusal anywhere abandons the whole read: the Refused is caught once in
 * parse_pass_file, so no partial record is returned. read_pass_file adds the file-level checks
 * (kind, size) and puts the file's name in front of the message.
 */
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <system_error>
#include <utility>

#include "platform/pass_file.h"
#include "platform/pass_file_fields.h"
#include "platform/pass_file_terms.h"

namespace pathvane {
namespace {

using namespace pass_file_terms;

// The 0-based list path used in messages; "samples" and 3 give "samples[3]".
std::string element(const std::string& list, qsizetype i) {
  return list + "[" + std::to_string(i) + "]";
}

// The element's own path becomes the prefix of its fields' names, so an error reads e.g.
// "plan.samples[2].frame".
Fields element_object(const QJsonArray& a, qsizetype i, const std::string& list) {
  return Fields::object_value(a.at(i), element(list, i));
}

CalibrationPoint read_point(Fields f) {
  CalibrationPoint p;
  p.screen_x = f.num("screen_x_twips");
  p.screen_y = f.num("screen_y_twips");
  p.survey_x = f.num("survey_x_m");
  p.survey_y = f.num("survey_y_m");
  f.done();
  return p;
}

// Slots 1 to 4 hold the corners named by kPointKeys; slot 0 is never filled from the file and
// stays value-initialised.
std::array<CalibrationPoint, 5> read_points(Fields f) {
  std::array<CalibrationPoint, 5> points{};
  for (std::size_t k = 1; k <= 4; ++k) points[k] = read_point(f.object(kPointKeys[k]));
  f.done();
  return points;
}

// owner is taken by reference so that the key is marked as taken in the caller's Fields before
// that caller runs done. array refuses more than 8 entries and the size test refuses fewer; entry
// a[0] goes to c[1], through to a[7] in c[8].
Coefficients read_coefficients(Fields& owner, const char* key) {
  const QJsonArray a = owner.array(key, 8);
  const std::string field = owner.name(key);
  if (a.size() != 8) refuse(quoted(field) + " must hold the 8 coefficients");
  Coefficients c;
  for (qsizetype i = 0; i < 8; ++i) {
    c[static_cast<int>(i) + 1] = Fields::number_value(a.at(i), element(field, i));
  }
  return c;
}

void read_jump(Fields f, double& x, double& y) {
  x = f.num("x_m");
  y = f.num("y_m");
  f.done();
}

// Unlike the in-use set-up, a stored grid also carries its file, description and exactly three
// last values.
StoredGrid read_grid(Fields f) {
  StoredGrid g;
  g.file_name = f.text("file");
  g.description = f.text("description");
  g.points = read_points(f.object("points"));
  g.coefficients = read_coefficients(f, "coefficients");
  read_jump(f.object("jump"), g.jump_x, g.jump_y);
  const QJsonArray last = f.array("last_values", 3);
  const std::string field = f.name("last_values");
  if (last.size() != 3) refuse(quoted(field) + " must hold 3 numbers");
  for (qsizetype i = 0; i < 3; ++i) {
    g.last_values[static_cast<std::size_t>(i)] =
        Fields::number_value(last.at(i), element(field, i));
  }
  f.done();
  return g;
}

PassDetails read_details(Fields f) {
  PassDetails d;
  d.skier_name = f.text("skier_name");
  d.tournament = f.text("tournament");
  d.location = f.text("location");
  d.date = f.text("date");
  d.boat = f.text("boat");
  d.driver = f.text("driver");
  d.video_file = f.text("video_file");
  d.line_length_text = f.text("line_length");
  bool known_line = false;
  // The caption must match one of kLineLengthOptions word for word (e.g. "11.25"), and the
  // effective length comes from the matching option, not from the text.
  for (const LineLengthOption& option : kLineLengthOptions) {
    if (d.line_length_text == option.caption) {
      known_line = true;
      d.effective_line_length = option.effective_length;
    }
  }
  if (!known_line) {
    refuse(quoted(f.name("line_length")) + " must be one of the start screen's line lengths");
  }
  const std::string direction = f.text("direction");
  if (direction != kTowards && direction != kAway) {
    refuse(quoted(f.name("direction")) + " must be \"" + kTowards + "\" or \"" + kAway + "\"");
  }
  d.towards_camera = direction == kTowards;
  const std::string method = f.text("method");
  bool known_method = false;
  // The method's name selects the three flags together, so every combination the record can hold
  // is one the start screen offers.
  for (const MethodName& m : kMethods) {
    if (method != m.name) continue;
    known_method = true;
    d.all_frames = m.all_frames;
    d.record_path = m.record_path;
    d.short_record = m.short_record;
  }
  if (!known_method)
    refuse(quoted(f.name("method")) + " must be one of the start screen's methods");
  // The range 1..6 followed by the test for 4 and 5 leaves exactly 1, 2, 3 and 6.
  d.frame_interval = static_cast<int>(f.whole("frame_interval", 1, 6));
  if (d.frame_interval == 4 || d.frame_interval == 5) {
    refuse(quoted(f.name("frame_interval")) + " must be 1, 2, 3 or 6");
  }
  f.done();
  return d;
}

VideoFacts read_video(Fields f) {
  VideoFacts v;
  v.file = f.text("file");
  v.size = static_cast<std::uint64_t>(f.whole("size_bytes", 0, kLargestWhole));
  v.frame_count = f.whole("frame_count", 0, kLargestWhole);
  v.frame_rate = f.num("frame_rate");
  if (v.frame_rate < 0) refuse(quoted(f.name("frame_rate")) + " must not be negative");
  v.sha256 = f.text("sha256");
  // hex starts false for any length but 64, so "" fails it and passes only through the empty test
  // below; upper-case digits such as "A" are refused.
  bool hex = v.sha256.size() == 64;
  for (char c : v.sha256) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!v.sha256.empty() && !hex) {
    refuse(quoted(f.name("sha256")) + " must be 64 lower-case hexadecimal digits, or empty");
  }
  f.done();
  return v;
}

FrameSelection read_frames(Fields f) {
  FrameSelection s;
  // Each frame is null when not selected; a frame that is given is a whole number from 0 up.
  s.setup = f.whole_or_null("setup", 0, kLargestWhole);
  s.start = f.whole_or_null("start", 0, kLargestWhole);
  s.end = f.whole_or_null("end", 0, kLargestWhole);
  s.selected = f.num("selected");
  f.done();
  return s;
}

void read_plan(Fields f, PassRecord& r) {
  r.pass_frame_count = f.whole("pass_frames", 0, kLargestWhole);
  const QJsonArray steps = f.array("samples", kMaxSamples);
  const std::string list = f.name("samples");
  for (qsizetype i = 0; i < steps.size(); ++i) {
    Fields step = element_object(steps, i, list);
    // Each planned step must carry its 1-based position: the first entry must say 1 and the third
    // 3, so no step is missing, repeated or out of order.
    step.whole("sample", i + 1, i + 1);
    PlannedSample p;
    // The frame is read as a whole number but stored as a double in the plan.
    p.frame = static_cast<double>(step.whole("frame", 0, kLargestWhole));
    p.distance = step.num("distance_m");
    step.done();
    r.plan.push_back(p);
  }
  f.done();
}

void read_camera_check(Fields f, Calibration& c) {
  Fields l = f.object("lens");
  SetupLens lens;
  const std::string state = l.text("state");
  // "not checked" leaves lens.state as a default-constructed SetupLens has it; any other text is
  // refused.
  if (state == "corrected")
    lens.state = SetupLens::State::Corrected;
  else if (state == "none")
    lens.state = SetupLens::State::NoCorrection;
  else if (state != "not checked")
    refuse(quoted(l.name("state")) + " must be \"corrected\", \"none\" or \"not checked\"");
  lens.k = l.num("k");
  lens.k_error = l.num("k_error");
  lens.centre_x = l.num("centre_x_twips");
  lens.centre_y = l.num("centre_y_twips");
  lens.unit_x = l.num("unit_x_twips");
  lens.unit_y = l.num("unit_y_twips");
  if (lens.unit_x <= 0 || lens.unit_y <= 0)
    refuse(quoted(l.name("unit_x_twips")) + " and the unit down must be above 0");
  l.done();
  // set_lens decides whether the lens values give a mapping, and a false answer refuses the file.
  if (!c.set_lens(lens)) refuse(quoted(f.name("lens")) + " gives the gate marks no mapping");
  // A null means no figure; a given value must not be negative.
  c.buoy_rms_twips = f.num_or_null("buoy_rms_twips");
  if (c.buoy_rms_twips && *c.buoy_rms_twips < 0)
    refuse(quoted(f.name("buoy_rms_twips")) + " must not be below 0");
  // The array refuses more than kCalibrationPoints entries and the size test refuses fewer; each
  // step must be above 0 and goes to slots 1..4.
  const QJsonArray steps = f.array("mark_steps_twips", kCalibrationPoints);
  if (steps.size() != kCalibrationPoints)
    refuse(quoted(f.name("mark_steps_twips")) + " must hold the 4 marks' steps");
  for (qsizetype k = 0; k < steps.size(); ++k) {
    const double step = Fields::number_value(steps[k], element(f.name("mark_steps_twips"), k));
    if (step <= 0) refuse(quoted(f.name("mark_steps_twips")) + " must be above 0");
    c.mark_steps[static_cast<std::size_t>(k) + 1] = step;
  }
  f.done();
}

void read_setup(Fields f, PassRecord& r) {
  Calibration& c = r.calibration;
  c.complete = f.flag("complete");
  // grid picks one of the stored grids, 1..kGridCount; cross_size_twips must be within 15..105.
  c.grid = static_cast<int>(f.whole("grid", 1, kGridCount));
  c.grid1_set = f.flag("grid1_set");
  r.cross_size = static_cast<int>(f.whole("cross_size_twips", 15, 105));
  c.front_ratio = f.num("front_ratio");
  c.back_ratio = f.num("back_ratio");
  Fields in_use = f.object("in_use");
  c.points = read_points(in_use.object("points"));
  c.coefficients = read_coefficients(in_use, "coefficients");
  read_jump(in_use.object("jump"), c.jump_x, c.jump_y);
  in_use.done();
  const QJsonArray grids = f.array("grids", kGridCount);
  if (grids.size() != kGridCount) refuse(quoted(f.name("grids")) + " must hold the 2 stored grids");
  // grids[0] goes to c.grids[1] and grids[1] to c.grids[2].
  for (qsizetype g = 0; g < kGridCount; ++g) {
    c.grids[static_cast<std::size_t>(g) + 1] = read_grid(element_object(grids, g, f.name("grids")));
  }
  // has does not mark the key, so object takes it here. When camera_check is absent, the
  // calibration keeps its lens and mark steps as they were.
  if (f.has("camera_check")) read_camera_check(f.object("camera_check"), c);
  f.done();
}

Sample read_sample(Fields f) {
  Sample s;
  // Unlike a planned step, a sample's number is only range-checked, not tied to its place in the
  // list; 0 is accepted.
  s.number = static_cast<int>(f.whole("sample", 0, kMaxSamples));
  s.frame = f.whole("frame", 0, kLargestWhole);
  s.distance = f.num("distance_m");
  s.line_x = f.num("line_x_twips");
  s.guide_y = f.num("guide_y_twips");
  s.course_x = f.num("course_x_m");
  s.course_y = f.num("course_y_m");
  s.deviation_exact = f.num("deviation_exact_m");
  s.deviation = f.num("deviation_m");
  // 0 is accepted as well as 1..kBuoyCount.
  s.buoy = static_cast<int>(f.whole("buoy", 0, kBuoyCount));
  // camera_shift is taken only when present; a sample without it leaves s.camera_shift as
  // constructed.
  if (f.has("camera_shift")) {
    Fields shift = f.object("camera_shift");
    MeasuredShift m;
    m.dx = shift.num("dx_px");
    m.dy = shift.num("dy_px");
    m.roll = shift.num("roll_rad");
    m.error = shift.num("error_px");
    m.error_twips = shift.num("error_twips");
    shift.done();
    s.camera_shift = m;
  }
  f.done();
  return s;
}

PassResults read_results(Fields f) {
  PassResults r;
  r.report = f.text("report");
  r.verdict = f.text("verdict");
  const QJsonArray buoys = f.array("buoys", kBuoyCount);
  // There must be exactly kBuoyCount entries, each numbered by its position (entry 0 says 1).
  // deviation and uncertainty may be null where there is no figure, but cumulative must be a
  // number.
  if (buoys.size() != kBuoyCount) refuse(quoted(f.name("buoys")) + " must hold the 6 buoys");
  for (qsizetype i = 0; i < kBuoyCount; ++i) {
    Fields b = element_object(buoys, i, f.name("buoys"));
    b.whole("buoy", i + 1, i + 1);
    BuoyResult& out = r.buoys[static_cast<std::size_t>(i)];
    out.samples = static_cast<int>(b.whole("samples", 0, kMaxSamplesPerBuoy));
    out.deviation = b.num_or_null("deviation_m");
    out.cumulative = b.num("cumulative_m");
    out.uncertainty = b.num_or_null("uncertainty_m");
    out.buoy_warning = b.flag("buoy_warning");
    out.cumulative_warning = b.flag("cumulative_warning");
    b.done();
  }
  f.done();
  return r;
}

// A picture's JPEG file, from canonical base64.
std::string read_jpeg(Fields& f) {
  const std::string text = f.text("jpeg");
  const std::string field = f.name("jpeg");
  const QByteArray encoded = QByteArray::fromStdString(text);
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  // Decoding and then encoding again must give back the very same text. So line breaks, blanks or
  // missing '=' padding make the base64 non-canonical, and it is refused even when it decodes.
  if (!decoded || decoded.decoded.toBase64() != encoded) refuse(quoted(field) + " is not base64");
  const QByteArray& bytes = decoded.decoded;
  // A JPEG file begins with the bytes FF D8.
  if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8) {
    refuse(quoted(field) + " is not a JPEG picture");
  }
  return bytes.toStdString();
}

PassPictures read_pictures(Fields f) {
  PassPictures pictures;
  // A null setup picture leaves pictures.setup as constructed.
  if (std::optional<Fields> setup = f.object_or_null("setup")) {
    pictures.setup.frame = setup->whole("frame", 0, kLargestWhole);
    pictures.setup.jpeg = read_jpeg(*setup);
    setup->done();
  }
  const QJsonArray buoys = f.array("buoys", kBuoyCount);
  int previous = 0;
  for (qsizetype i = 0; i < buoys.size(); ++i) {
    Fields b = element_object(buoys, i, f.name("buoys"));
    // The lowest allowed number is one above the previous entry's, so the buoy numbers must rise
    // strictly. For example [2, 5] fills slots 1 and 4, while a second 2 after 2 is refused
    // because it must be from 3 up.
    const int buoy = static_cast<int>(b.whole("buoy", previous + 1, kBuoyCount));
    StoredPicture& p = pictures.buoys[static_cast<std::size_t>(buoy - 1)];
    p.sample = static_cast<int>(b.whole("sample", 0, kMaxSamples));
    p.frame = b.whole("frame", 0, kLargestWhole);
    p.jpeg = read_jpeg(b);
    b.done();
    previous = buoy;
  }
  f.done();
  return pictures;
}

LocalTime read_time(Fields& f, const char* key) {
  const std::string text = f.text(key);
  const std::optional<LocalTime> t = parse_iso_time(text);
  if (!t) refuse(quoted(f.name(key)) + " must be a date and time such as 2026-03-07T09:05:00");
  return *t;
}

// The fields are read in a fixed order, and that order decides which fault is named when a file
// has several.
PassRecord read_record(Fields f) {
  PassRecord r;
  // parse_pass_file has already refused every format but kPassFileFormat, so the record states it
  // without reading it again.
  r.format = kPassFileFormat;
  Fields program = f.object("program");
  if (program.text("name") != kPassProgramName) {
    refuse(std::string("it was not written by ") + kPassProgramName);
  }
  r.program_version = program.text("version");
  program.done();
  r.saved = read_time(f, "saved");
  // The first take only looks for null; read_time takes the key again, which does no harm since
  // taken_ is a set.
  if (!f.take("measured").isNull()) r.measured = read_time(f, "measured");
  r.details = read_details(f.object("details"));
  r.video = read_video(f.object("video"));
  r.frames = read_frames(f.object("frames"));
  read_plan(f.object("plan"), r);
  read_setup(f.object("setup"), r);
  const QJsonArray samples = f.array("samples", kMaxSamples);
  for (qsizetype i = 0; i < samples.size(); ++i) {
    r.samples.push_back(read_sample(element_object(samples, i, "samples")));
  }
  const QJsonArray skipped = f.array("skipped_frames", kMaxSamples);
  for (qsizetype i = 0; i < skipped.size(); ++i) {
    r.skipped_frames.push_back(
        Fields::whole_value(skipped.at(i), element("skipped_frames", i), 0, kLargestWhole));
  }
  if (std::optional<Fields> results = f.object_or_null("results")) {
    r.results = read_results(*results);
  }
  // The measured time and the results come together: both present, or both null.
  if (r.measured && !r.results) refuse("it says the measurement ended but holds no results");
  if (!r.measured && r.results) refuse("it holds results but no time the measurement ended");
  r.pictures = read_pictures(f.object("pictures"));
  // The digest and the format were checked in parse_pass_file; they are taken here only so that
  // done does not refuse them as unknown.
  f.take(kDigestKey);
  f.take("format");
  f.done();
  return r;
}

// The position of the first byte that is not text (UTF-8 without control characters but
// tab, line feed and carriage return), or nothing.
std::optional<std::size_t> first_non_text(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return i;
      if (c == 0x7F) return i;
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return i;
    }
    if (i + length > bytes.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += length;
  }
  return std::nullopt;
}

// For example, 12 gives "0x0C".
std::string hex_byte(unsigned char c) {
  static constexpr const char* kDigits = "0123456789ABCDEF";
  return std::string("0x") + kDigits[c >> 4] + kDigits[c & 0xF];
}

}  // namespace

PassFileRead parse_pass_file(std::string_view bytes) {
  try {
    // These checks come before anything else, so a binary file is named as not text rather than as
    // bad JSON.
    if (bytes.empty()) refuse("it is empty");
    if (const std::optional<std::size_t> at = first_non_text(bytes)) {
      // The byte position in the message is counted from 1.
      refuse("it is not a text file: byte " + std::to_string(*at + 1) + " (" +
             hex_byte(static_cast<unsigned char>(bytes[*at])) + ") is not text");
    }
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
      // A parse error at or past the last non-blank byte means the text stops before the object
      // closes. For example, "{\"a\":1" followed by a line feed trims to 6 bytes, fails at offset
      // 6, and is reported as cut short after 6 bytes.
      std::size_t end = bytes.size();
      while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\n' ||
                         bytes[end - 1] == '\r' || bytes[end - 1] == '\t')) {
        --end;
      }
      if (error.offset >= 0 && static_cast<std::size_t>(error.offset) >= end) {
        refuse("it is cut short: its text ends after " + std::to_string(end) +
               " bytes, before the pass is complete");
      }
      refuse("it is not a pass file: at byte " + std::to_string(error.offset + 1) +
             " its JSON is wrong (" + error.errorString().toStdString() + ")");
    }
    if (!document.isObject()) refuse("it is not a pass file: it holds no JSON object");
    const QJsonObject object = document.object();
    const auto format = object.constFind(QLatin1String("format"));
    if (format == object.constEnd()) refuse("it is not a pass file: it has no \"format\" field");
    // Any whole number is accepted here so that the two comparisons below can tell a newer format
    // from an unknown older one. The format is checked before the digest, so a newer program's
    // file gets the newer-version message.
    const long long version = Fields::whole_value(*format, "format", -kLargestWhole, kLargestWhole);
    if (version > kPassFileFormat) {
      refuse("it was written by a newer version of the program (pass file format " +
             std::to_string(version) + "; this version reads format " +
             std::to_string(kPassFileFormat) + ")");
    }
    if (version < kPassFileFormat) {
      refuse("its format " + std::to_string(version) + " is not one this program reads");
    }
    const auto digest = object.constFind(QLatin1String(kDigestKey));
    if (digest == object.constEnd() || !digest->isString()) {
      refuse("it holds no digest, so whether it was changed cannot be checked");
    }
    // The digest must be a string equal to digest_of of the whole object.
    if (digest->toString() != digest_of(object)) {
      refuse(
          "it has been changed since the program wrote it: its digest does not match its contents");
    }
    return {read_record(Fields(object, "")), {}};
  } catch (const Refused& refused) {
    return {std::nullopt, refused.why};
  }
}

PassFileRead read_pass_file(const std::filesystem::path& file) {
  const std::string opening = "The pass file \"" + shown_file_name(file) + "\" cannot be opened: ";
  std::error_code ec;
  // A pipe would wait for ever for a writer, a device give bytes without end: anything
  // but a regular file is refused before it is opened.
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return {std::nullopt, opening + "it is not a regular file (a folder, a pipe or a device)."};
  }
  // If the size cannot be found, ec is set and this test is skipped; read_text below still stops
  // one byte past the limit, so an oversized file is caught all the same.
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  const auto too_large = [&](std::uintmax_t bytes) {
    return PassFileRead{std::nullopt, opening + "it holds " + std::to_string(bytes) +
                                          " bytes, far more than a pass file holds (at most " +
                                          std::to_string(kLargestPassFile) + ")."};
  };
  if (!ec && size > kLargestPassFile) return too_large(size);
  std::string bytes;
  std::string error;
  if (!read_text(file, bytes, &error, kLargestPassFile + 1)) {
    return {std::nullopt, opening + error + "."};
  }
  // Grown while it was read: no more than the limit is ever read.
  if (bytes.size() > kLargestPassFile) return too_large(bytes.size());
  PassFileRead read = parse_pass_file(bytes);
  // Only a refusal gets the file's name and a closing period.
  if (!read.record) read.error = opening + read.error + ".";
  return read;
}

}  // namespace pathvane

/*
 * Converts a pass record to and from its JSON pass file. Writing builds the JSON tree section by
 * section and refuses non-finite numbers or an unknown line length by throwing Refused. It then
 * adds a SHA-256 digest of the compact JSON, taken without the digest field. Reading first checks
 * that the bytes are UTF-8 text, that the JSON parses, that the format number matches and that the
 * digest matches. It then walks the tree with Fields, which checks each field's kind and range and
 * refuses any field left untaken. Refused never leaves this file: the public functions catch it
 * and return the reason as text.
 */
#include "platform/pass_file.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <set>
#include <system_error>
#include <utility>

namespace pathvane {
namespace {

// Every whole number below this is exact in a double, and so in a JSON number.
constexpr double kWholeLimit = 9007199254740992.0;  // 2^53
// One below kWholeLimit. It is the upper bound for sizes, frame counts and frame numbers when they
// are read.
constexpr long long kLargestWhole = 9007199254740991LL;

// The digest field is left out of what it digests, so it can sit inside the very object it covers.
constexpr const char* kDigestKey = "digest";

// Why a file is refused, or a record cannot be written. Thrown inside this file only.
struct Refused {
  std::string why;
};

// Every refusal, whether reading or writing, leaves through this throw. format_pass_file and
// parse_pass_file turn it into their error text.
[[noreturn]] void refuse(std::string why) {
  throw Refused{std::move(why)};
}

std::string quoted(const std::string& field) {
  return "\"" + field + "\"";
}

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

// ---- names of the set-up's gate points, point numbers 1..4 ----

constexpr std::array<const char*, 5> kPointKeys{"", "upper_right", "lower_right", "upper_left",
                                                 "lower_left"};

// One of the start screen's methods, with the three details flags it stands for. Reading sets all
// three from the matching entry.
struct MethodName {
  const char* name;
  bool all_frames, record_path, short_record;
};
// Writing picks entry 2 when all_frames is set, otherwise entry 1 when short_record is set,
// otherwise entry 0. A record with both flags set is therefore written as every frame.
constexpr std::array<MethodName, 3> kMethods{{{"full record path", false, true, false},
                                              {"short record path", false, false, true},
                                              {"full path every frame", true, false, false}}};
constexpr const char* kTowards = "toward camera";
constexpr const char* kAway = "away from camera";

// =======================================================================================
// Writing

// A number for the file: JSON holds finite numbers only; minus zero is written as zero.
QJsonValue number(double value, const std::string& field) {
  // The field path is used only in the refusal text, for example "samples[3].distance_m".
  if (!std::isfinite(value)) refuse("the value of " + quoted(field) + " is not a finite number");
  // -0.0 compares equal to 0, so minus zero takes this branch and is written as 0.0.
  return value == 0 ? QJsonValue(0.0) : QJsonValue(value);
}

QJsonValue whole(long long value) {
  // The reader accepts whole numbers only below 2^53 in size, the limit where a double stops being
  // exact.
  return QJsonValue(static_cast<qint64>(value));
}

QJsonValue whole_or_null(const std::optional<long long>& value) {
  return value ? whole(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject points_json(const std::array<CalibrationPoint, 5>& points, const std::string& field) {
  QJsonObject o;
  // Element 0 of the points array is not written. Points 1 to 4 go under their names from
  // kPointKeys.
  for (std::size_t k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = points[k];
    const std::string f = field + "." + kPointKeys[k];
    QJsonObject point;
    point["screen_x_twips"] = number(p.screen_x, f + ".screen_x_twips");
    point["screen_y_twips"] = number(p.screen_y, f + ".screen_y_twips");
    point["survey_x_m"] = number(p.survey_x, f + ".survey_x_m");
    point["survey_y_m"] = number(p.survey_y, f + ".survey_y_m");
    o[kPointKeys[k]] = point;
  }
  return o;
}

QJsonArray coefficients_json(const Coefficients& c, const std::string& field) {
  QJsonArray a;
  // Coefficients are 1-based in memory but 0-based in the file. c[1] is written as element [0],
  // named for example "setup.in_use.coefficients[0]" in a refusal.
  for (int i = 1; i <= 8; ++i) a.append(number(c[i], field + "[" + std::to_string(i - 1) + "]"));
  return a;
}

QJsonObject jump_json(double x, double y, const std::string& field) {
  QJsonObject o;
  o["x_m"] = number(x, field + ".x_m");
  o["y_m"] = number(y, field + ".y_m");
  return o;
}

QJsonObject details_json(const PassDetails& d) {
  QJsonObject o;
  o["skier_name"] = qs(d.skier_name);
  o["tournament"] = qs(d.tournament);
  o["location"] = qs(d.location);
  o["date"] = qs(d.date);
  o["boat"] = qs(d.boat);
  o["driver"] = qs(d.driver);
  o["video_file"] = qs(d.video_file);
  bool known_line = false;
  // The text must match one caption exactly. The reader refuses any other caption and looks the
  // effective length up by it, so an unknown one is refused here too.
  for (const LineLengthOption& option : kLineLengthOptions) {
    known_line = known_line || d.line_length_text == option.caption;
  }
  if (!known_line) {
    refuse("the line length " + quoted(d.line_length_text) + " is not one of the start screen's");
  }
  o["line_length"] = qs(d.line_length_text);
  // Stored as one of two fixed phrases, which the reader compares exactly.
  o["direction"] = d.towards_camera ? kTowards : kAway;
  const char* method = kMethods[0].name;
  if (d.all_frames) {
    method = kMethods[2].name;
  } else if (d.short_record) {
    method = kMethods[1].name;
  }
  o["method"] = method;
  // The reader accepts only 1, 2, 3 or 6 here.
  o["frame_interval"] = d.frame_interval;
  return o;
}

QJsonObject grid_json(const StoredGrid& g, const std::string& field) {
  QJsonObject o;
  o["file"] = qs(g.file_name);
  o["description"] = qs(g.description);
  o["points"] = points_json(g.points, field + ".points");
  o["coefficients"] = coefficients_json(g.coefficients, field + ".coefficients");
  o["jump"] = jump_json(g.jump_x, g.jump_y, field + ".jump");
  QJsonArray last;
  for (std::size_t i = 0; i < g.last_values.size(); ++i) {
    last.append(number(g.last_values[i], field + ".last_values[" + std::to_string(i) + "]"));
  }
  o["last_values"] = last;
  return o;
}

// NotChecked falls out of the switch to "not checked", as does any value outside the enumeration.
const char* lens_state_text(SetupLens::State state) {
  switch (state) {
    case SetupLens::State::NoCorrection: return "none";
    case SetupLens::State::Corrected: return "corrected";
    case SetupLens::State::NotChecked: break;
  }
  return "not checked";
}

// What the set-up's check of its camera left in the calibration: the lens, the found
// buoys' residual and the step each mark was placed in. Written only when there is any, so
// a pass set up without the check reads as it always did; without it a resumed pass would
// map its later lines without the lens its first lines were read through.
std::optional<QJsonObject> camera_check_json(const Calibration& c) {
  // Compared with a default-built Calibration: the lens and the mark steps must both equal the
  // defaults, and no buoy residual may be set, for the section to be left out.
  const Calibration plain;
  if (c.lens == plain.lens && !c.buoy_rms_twips && c.mark_steps == plain.mark_steps)
    return std::nullopt;
  QJsonObject lens;
  lens["state"] = lens_state_text(c.lens.state);
  lens["k"] = number(c.lens.k, "setup.camera_check.lens.k");
  lens["k_error"] = number(c.lens.k_error, "setup.camera_check.lens.k_error");
  lens["centre_x_twips"] = number(c.lens.centre_x, "setup.camera_check.lens.centre_x_twips");
  lens["centre_y_twips"] = number(c.lens.centre_y, "setup.camera_check.lens.centre_y_twips");
  lens["unit_x_twips"] = number(c.lens.unit_x, "setup.camera_check.lens.unit_x_twips");
  lens["unit_y_twips"] = number(c.lens.unit_y, "setup.camera_check.lens.unit_y_twips");
  QJsonObject o;
  o["lens"] = lens;
  o["buoy_rms_twips"] = c.buoy_rms_twips
                            ? number(*c.buoy_rms_twips, "setup.camera_check.buoy_rms_twips")
                            : QJsonValue(QJsonValue::Null);
  QJsonArray steps;
  // Mark steps are 1-based like the points. Entries 1 to kCalibrationPoints are written, and a
  // refusal names the whole list rather than one element.
  for (std::size_t k = 1; k <= std::size_t{kCalibrationPoints}; ++k)
    steps.append(number(c.mark_steps[k], "setup.camera_check.mark_steps_twips"));
  o["mark_steps_twips"] = steps;
  return o;
}

QJsonObject setup_json(const Calibration& c, int cross_size) {
  QJsonObject o;
  o["complete"] = c.complete;
  o["grid"] = c.grid;
  o["grid1_set"] = c.grid1_set;
  // The reader accepts 15 to 105 twips.
  o["cross_size_twips"] = cross_size;
  o["front_ratio"] = number(c.front_ratio, "setup.front_ratio");
  o["back_ratio"] = number(c.back_ratio, "setup.back_ratio");
  QJsonObject in_use;
  in_use["points"] = points_json(c.points, "setup.in_use.points");
  in_use["coefficients"] = coefficients_json(c.coefficients, "setup.in_use.coefficients");
  in_use["jump"] = jump_json(c.jump_x, c.jump_y, "setup.in_use.jump");
  o["in_use"] = in_use;
  QJsonArray grids;
  // Grids are 1-based in memory, so grid g is written as element g-1.
  for (std::size_t g = 1; g <= kGridCount; ++g) {
    grids.append(grid_json(c.grids[g], "setup.grids[" + std::to_string(g - 1) + "]"));
  }
  o["grids"] = grids;
  // Left out entirely, rather than written as null, when there is no check. The reader tests for
  // the key's presence.
  if (const std::optional<QJsonObject> check = camera_check_json(c)) o["camera_check"] = *check;
  return o;
}

QJsonObject sample_json(const Sample& s, std::size_t i) {
  const std::string f = "samples[" + std::to_string(i) + "]";
  QJsonObject o;
  // The reader accepts 0 to kMaxSamples.
  o["sample"] = s.number;
  o["frame"] = whole(s.frame);
  o["distance_m"] = number(s.distance, f + ".distance_m");
  o["line_x_twips"] = number(s.line_x, f + ".line_x_twips");
  o["guide_y_twips"] = number(s.guide_y, f + ".guide_y_twips");
  o["course_x_m"] = number(s.course_x, f + ".course_x_m");
  o["course_y_m"] = number(s.course_y, f + ".course_y_m");
  o["deviation_exact_m"] = number(s.deviation_exact, f + ".deviation_exact_m");
  o["deviation_m"] = number(s.deviation, f + ".deviation_m");
  // The reader accepts 0 to kBuoyCount.
  o["buoy"] = s.buoy;
  // The camera's move on the frame, when it was measured (files without it still load).
  if (s.camera_shift) {
    const MeasuredShift& m = *s.camera_shift;
    QJsonObject shift;
    shift["dx_px"] = number(m.dx, f + ".camera_shift.dx_px");
    shift["dy_px"] = number(m.dy, f + ".camera_shift.dy_px");
    shift["roll_rad"] = number(m.roll, f + ".camera_shift.roll_rad");
    shift["error_px"] = number(m.error, f + ".camera_shift.error_px");
    shift["error_twips"] = number(m.error_twips, f + ".camera_shift.error_twips");
    o["camera_shift"] = shift;
  }
  return o;
}

QJsonValue results_json(const std::optional<PassResults>& results) {
  if (!results) return QJsonValue(QJsonValue::Null);
  QJsonObject o;
  o["report"] = qs(results->report);
  o["verdict"] = qs(results->verdict);
  QJsonArray buoys;
  for (std::size_t i = 0; i < results->buoys.size(); ++i) {
    const BuoyResult& b = results->buoys[i];
    const std::string f = "results.buoys[" + std::to_string(i) + "]";
    QJsonObject buoy;
    // Buoys are numbered by position from 1. The reader checks that element i holds buoy i+1.
    buoy["buoy"] = static_cast<int>(i + 1);
    buoy["samples"] = b.samples;
    buoy["deviation_m"] =
        b.deviation ? number(*b.deviation, f + ".deviation_m") : QJsonValue(QJsonValue::Null);
    buoy["cumulative_m"] = number(b.cumulative, f + ".cumulative_m");
    buoy["uncertainty_m"] =
        b.uncertainty ? number(*b.uncertainty, f + ".uncertainty_m") : QJsonValue(QJsonValue::Null);
    buoy["buoy_warning"] = b.buoy_warning;
    buoy["cumulative_warning"] = b.cumulative_warning;
    buoys.append(buoy);
  }
  o["buoys"] = buoys;
  return o;
}

QString base64(const std::string& bytes) {
  return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64());
}

QJsonObject pictures_json(const PassPictures& pictures) {
  QJsonObject o;
  // An empty setup picture is written as null. Empty buoy pictures are left out of the list, so
  // the list may be shorter than kBuoyCount, with each entry naming its buoy.
  if (pictures.setup.empty()) {
    o["setup"] = QJsonValue(QJsonValue::Null);
  } else {
    QJsonObject setup;
    setup["frame"] = whole(pictures.setup.frame);
    // The JPEG bytes go in as base64 text. The reader accepts only the canonical form that
    // toBase64 produces here.
    setup["jpeg"] = base64(pictures.setup.jpeg);
    o["setup"] = setup;
  }
  QJsonArray buoys;
  for (std::size_t i = 0; i < pictures.buoys.size(); ++i) {
    const StoredPicture& p = pictures.buoys[i];
    if (p.empty()) continue;
    QJsonObject buoy;
    buoy["buoy"] = static_cast<int>(i + 1);
    buoy["sample"] = p.sample;
    buoy["frame"] = whole(p.frame);
    buoy["jpeg"] = base64(p.jpeg);
    buoys.append(buoy);
  }
  o["buoys"] = buoys;
  return o;
}

QJsonObject record_json(const PassRecord& r) {
  QJsonObject o;
  o["format"] = r.format;
  QJsonObject program;
  program["name"] = kPassProgramName;
  program["version"] = qs(r.program_version);
  o["program"] = program;
  o["saved"] = qs(iso_time(r.saved));
  // Written only once measuring has ended. The reader requires measured and results to be present
  // together.
  o["measured"] = r.measured ? QJsonValue(qs(iso_time(*r.measured))) : QJsonValue(QJsonValue::Null);
  o["details"] = details_json(r.details);

  QJsonObject video;
  video["file"] = qs(r.video.file);
  // Written as a signed whole number. The reader caps it at kLargestWhole.
  video["size_bytes"] = whole(static_cast<long long>(r.video.size));
  video["frame_count"] = whole(r.video.frame_count);
  video["frame_rate"] = number(r.video.frame_rate, "video.frame_rate");
  video["sha256"] = qs(r.video.sha256);
  o["video"] = video;

  QJsonObject frames;
  frames["setup"] = whole_or_null(r.frames.setup);
  frames["start"] = whole_or_null(r.frames.start);
  frames["end"] = whole_or_null(r.frames.end);
  // Written as a plain number that may hold a fraction, unlike the whole frame numbers around it.
  frames["selected"] = number(r.frames.selected, "frames.selected");
  o["frames"] = frames;

  QJsonObject plan;
  plan["pass_frames"] = whole(r.pass_frame_count);
  QJsonArray planned;
  for (std::size_t k = 0; k < r.plan.size(); ++k) {
    const std::string f = "plan.samples[" + std::to_string(k) + "]";
    QJsonObject step;
    // Steps are numbered from 1 in the file. The reader refuses a step whose number is not its
    // position plus one.
    step["sample"] = static_cast<int>(k + 1);
    step["frame"] = number(r.plan[k].frame, f + ".frame");
    step["distance_m"] = number(r.plan[k].distance, f + ".distance_m");
    planned.append(step);
  }
  plan["samples"] = planned;
  o["plan"] = plan;

  o["setup"] = setup_json(r.calibration, r.cross_size);
  QJsonArray samples;
  for (std::size_t i = 0; i < r.samples.size(); ++i) samples.append(sample_json(r.samples[i], i));
  o["samples"] = samples;
  QJsonArray skipped;
  for (long long f : r.skipped_frames) skipped.append(whole(f));
  o["skipped_frames"] = skipped;
  o["results"] = results_json(r.results);
  o["pictures"] = pictures_json(r.pictures);
  return o;
}

// The object is taken by value, so removing the digest leaves the caller's copy alone. The hash
// covers the compact serialisation, in which QJsonObject keeps its keys sorted, so neither
// indentation nor the order fields were added changes the digest.
QString digest_of(QJsonObject object) {
  object.remove(kDigestKey);
  const QByteArray compact = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return QString::fromLatin1(QCryptographicHash::hash(compact, QCryptographicHash::Sha256).toHex());
}

// =======================================================================================
// Reading

// One JSON object of the file: each field is taken once, with its kind checked; any
// field not taken is one a pass file does not have.
class Fields {
 public:
  // Wraps one JSON object together with the dotted path that names it in refusals, for example
  // "setup.in_use". The top-level object has an empty path.
  Fields(QJsonObject object, std::string path) : object_(std::move(object)), path_(std::move(path)) {}

  // For example, name("x_m") on path "setup.in_use.jump" gives "setup.in_use.jump.x_m".
  std::string name(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

  // Records the key as taken before looking it up. A missing key refuses at once.
  QJsonValue take(const char* key) {
    taken_.insert(key);
    const auto it = object_.constFind(QLatin1String(key));
    if (it == object_.constEnd()) refuse("the field " + quoted(name(key)) + " is missing");
    return *it;
  }

  // Whether the object holds the field (one that older files lack).
  bool has(const char* key) const { return object_.contains(QLatin1String(key)); }

  std::string text(const char* key) { return text_value(take(key), name(key)); }

  double num(const char* key) { return number_value(take(key), name(key)); }

  // null stands for an optional value that is not set. Any other value must be a finite number.
  std::optional<double> num_or_null(const char* key) {
    const QJsonValue v = take(key);
    if (v.isNull()) return std::nullopt;
    return number_value(v, name(key));
  }

  // lowest and highest are both inclusive.
  long long whole(const char* key, long long lowest, long long highest) {
    return whole_value(take(key), name(key), lowest, highest);
  }

  std::optional<long long> whole_or_null(const char* key, long long lowest, long long highest) {
    const QJsonValue v = take(key);
    if (v.isNull()) return std::nullopt;
    return whole_value(v, name(key), lowest, highest);
  }

  bool flag(const char* key) {
    const QJsonValue v = take(key);
    if (!v.isBool()) refuse(quoted(name(key)) + " must be true or false");
    return v.toBool();
  }

  // The nested object's path is extended by the key, so its refusals name the full field.
  Fields object(const char* key) { return object_value(take(key), name(key)); }

  std::optional<Fields> object_or_null(const char* key) {
    const QJsonValue v = take(key);
    if (v.isNull()) return std::nullopt;
    return object_value(v, name(key));
  }

  // The count is checked against the limit before any element is read, so an oversized list is
  // refused at once.
  QJsonArray array(const char* key, std::size_t largest) {
    const QJsonValue v = take(key);
    if (!v.isArray()) refuse(quoted(name(key)) + " must be a list");
    const QJsonArray a = v.toArray();
    if (static_cast<std::size_t>(a.size()) > largest) {
      refuse(quoted(name(key)) + " holds " + std::to_string(a.size()) + " entries, more than the " +
             std::to_string(largest) + " a pass can have");
    }
    return a;
  }

  // Every field of the object has been taken.
  void done() const {
    // Called once each object's fields have all been read. Any key present but never taken refuses
    // the whole file.
    for (auto it = object_.constBegin(); it != object_.constEnd(); ++it) {
      const std::string key = it.key().toStdString();
      if (!taken_.count(key)) {
        refuse("it holds the field " + quoted(name(key)) + ", which a pass file does not have");
      }
    }
  }

  static std::string text_value(const QJsonValue& v, const std::string& field) {
    if (!v.isString()) refuse(quoted(field) + " must be text");
    const QString q = v.toString();
    std::string s = q.toStdString();
    // The text is converted to UTF-8 and back and compared. A string that does not survive the
    // round trip unchanged, such as one holding an unpaired surrogate, is refused.
    if (QString::fromStdString(s) != q) refuse(quoted(field) + " holds text that is not valid Unicode");
    return s;
  }

  static double number_value(const QJsonValue& v, const std::string& field) {
    if (!v.isDouble()) refuse(quoted(field) + " must be a number");
    const double d = v.toDouble();
    if (!std::isfinite(d)) refuse(quoted(field) + " is not a finite number");
    // Minus zero is read back as 0.0, the same way number() writes it.
    return d == 0 ? 0.0 : d;
  }

  static long long whole_value(const QJsonValue& v, const std::string& field, long long lowest,
                               long long highest) {
    // JSON has a single number kind, so whole numbers arrive as doubles and are tested for having
    // no fraction.
    if (!v.isDouble()) refuse(quoted(field) + " must be a whole number");
    const double d = v.toDouble();
    // The negated size test also refuses NaN. The value must be below 2^53 in size, have no
    // fraction and lie in [lowest, highest]. For example, 3.5 fails the floor test and 2^53 fails
    // the size test.
    if (!(std::fabs(d) < kWholeLimit) || std::floor(d) != d || d < static_cast<double>(lowest) ||
        d > static_cast<double>(highest)) {
      refuse(quoted(field) + " must be a whole number from " + std::to_string(lowest) + " to " +
             std::to_string(highest));
    }
    return static_cast<long long>(d);
  }

  static Fields object_value(const QJsonValue& v, const std::string& field) {
    if (!v.isObject()) refuse(quoted(field) + " must be an object");
    return Fields(v.toObject(), field);
  }

 private:
  QJsonObject object_;
  std::string path_;
  std::set<std::string> taken_;
};

std::string element(const std::string& list, qsizetype i) {
  // For example, element("samples", 2) gives "samples[2]".
  return list + "[" + std::to_string(i) + "]";
}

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

std::array<CalibrationPoint, 5> read_points(Fields f) {
  std::array<CalibrationPoint, 5> points{};
  // Only points 1 to 4 are read; element 0 stays value-initialised.
  for (std::size_t k = 1; k <= 4; ++k) points[k] = read_point(f.object(kPointKeys[k]));
  f.done();
  return points;
}

Coefficients read_coefficients(Fields& owner, const char* key) {
  const QJsonArray a = owner.array(key, 8);
  const std::string field = owner.name(key);
  // array() has already capped the count at 8, so this refuses fewer than 8.
  if (a.size() != 8) refuse(quoted(field) + " must hold the 8 coefficients");
  Coefficients c;
  for (qsizetype i = 0; i < 8; ++i) {
    // File element i goes to coefficient i+1, undoing the writer's shift.
    c[static_cast<int>(i) + 1] = Fields::number_value(a.at(i), element(field, i));
  }
  return c;
}

void read_jump(Fields f, double& x, double& y) {
  x = f.num("x_m");
  y = f.num("y_m");
  f.done();
}

StoredGrid read_grid(Fields f) {
  StoredGrid g;
  g.file_name = f.text("file");
  g.description = f.text("description");
  g.points = read_points(f.object("points"));
  g.coefficients = read_coefficients(f, "coefficients");
  read_jump(f.object("jump"), g.jump_x, g.jump_y);
  const QJsonArray last = f.array("last_values", 3);
  const std::string field = f.name("last_values");
  // array() caps the count at 3, so this refuses a shorter list.
  if (last.size() != 3) refuse(quoted(field) + " must hold 3 numbers");
  for (qsizetype i = 0; i < 3; ++i) {
    g.last_values[static_cast<std::size_t>(i)] = Fields::number_value(last.at(i), element(field, i));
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
  for (const LineLengthOption& option : kLineLengthOptions) {
    // A matching caption also gives the effective line length, which the file does not store.
    if (d.line_length_text == option.caption) {
      known_line = true;
      d.effective_line_length = option.effective_length;
    }
  }
  if (!known_line) {
    refuse(quoted(f.name("line_length")) + " must be one of the start screen's line lengths");
  }
  const std::string direction = f.text("direction");
  // Only the two exact phrases the writer uses are accepted.
  if (direction != kTowards && direction != kAway) {
    refuse(quoted(f.name("direction")) + " must be \"" + kTowards + "\" or \"" + kAway + "\"");
  }
  d.towards_camera = direction == kTowards;
  const std::string method = f.text("method");
  bool known_method = false;
  for (const MethodName& m : kMethods) {
    // Skips entries whose name differs. The matching entry sets all three flags, so flags held by
    // d beforehand do not survive.
    if (method != m.name) continue;
    known_method = true;
    d.all_frames = m.all_frames;
    d.record_path = m.record_path;
    d.short_record = m.short_record;
  }
  if (!known_method) refuse(quoted(f.name("method")) + " must be one of the start screen's methods");
  // The range keeps 1 to 6, and the next test drops 4 and 5, leaving 1, 2, 3 or 6.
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
  // Read within 0 to kLargestWhole, then widened to unsigned.
  v.size = static_cast<std::uint64_t>(f.whole("size_bytes", 0, kLargestWhole));
  v.frame_count = f.whole("frame_count", 0, kLargestWhole);
  v.frame_rate = f.num("frame_rate");
  if (v.frame_rate < 0) refuse(quoted(f.name("frame_rate")) + " must not be negative");
  v.sha256 = f.text("sha256");
  // hex starts true only for exactly 64 characters and stays true while each one is 0-9 or a-f. An
  // empty string is also accepted.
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
  // null leaves the optional frame unset. A given frame must be 0 or above.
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
    // The number must equal the step's position plus one. It is checked but not stored.
    step.whole("sample", i + 1, i + 1);
    PlannedSample p;
    // Read as a whole number and stored in the plan's double frame.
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
  // "not checked" leaves lens.state at its default. Any other text is refused.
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
  // Both units must be above 0, while k and the centre may take any finite value.
  if (lens.unit_x <= 0 || lens.unit_y <= 0)
    refuse(quoted(l.name("unit_x_twips")) + " and the unit down must be above 0");
  l.done();
  // set_lens may refuse the lens, and the whole file is then refused.
  if (!c.set_lens(lens))
    refuse(quoted(f.name("lens")) + " gives the gate marks no mapping");
  // null leaves the residual unset. A given residual must not be negative.
  c.buoy_rms_twips = f.num_or_null("buoy_rms_twips");
  if (c.buoy_rms_twips && *c.buoy_rms_twips < 0)
    refuse(quoted(f.name("buoy_rms_twips")) + " must not be below 0");
  const QJsonArray steps = f.array("mark_steps_twips", kCalibrationPoints);
  // Exactly kCalibrationPoints steps, each above 0, stored 1-based from mark_steps[1].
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
  // 1 to kGridCount.
  c.grid = static_cast<int>(f.whole("grid", 1, kGridCount));
  c.grid1_set = f.flag("grid1_set");
  // 15 to 105 twips.
  r.cross_size = static_cast<int>(f.whole("cross_size_twips", 15, 105));
  c.front_ratio = f.num("front_ratio");
  c.back_ratio = f.num("back_ratio");
  Fields in_use = f.object("in_use");
  c.points = read_points(in_use.object("points"));
  c.coefficients = read_coefficients(in_use, "coefficients");
  read_jump(in_use.object("jump"), c.jump_x, c.jump_y);
  in_use.done();
  const QJsonArray grids = f.array("grids", kGridCount);
  // array() caps the count at kGridCount, so this refuses a shorter list.
  if (grids.size() != kGridCount) refuse(quoted(f.name("grids")) + " must hold the 2 stored grids");
  for (qsizetype g = 0; g < kGridCount; ++g) {
    c.grids[static_cast<std::size_t>(g) + 1] = read_grid(element_object(grids, g, f.name("grids")));
  }
  // The section is optional. Without it, the calibration's lens and steps stay as default-built.
  // With it, every field of the section is taken and checked.
  if (f.has("camera_check")) read_camera_check(f.object("camera_check"), c);
  f.done();
}

Sample read_sample(Fields f) {
  Sample s;
  // The sample number is taken as written, within 0 to kMaxSamples. Unlike plan steps, it is not
  // tied to the sample's position.
  s.number = static_cast<int>(f.whole("sample", 0, kMaxSamples));
  s.frame = f.whole("frame", 0, kLargestWhole);
  s.distance = f.num("distance_m");
  s.line_x = f.num("line_x_twips");
  s.guide_y = f.num("guide_y_twips");
  s.course_x = f.num("course_x_m");
  s.course_y = f.num("course_y_m");
  s.deviation_exact = f.num("deviation_exact_m");
  s.deviation = f.num("deviation_m");
  s.buoy = static_cast<int>(f.whole("buoy", 0, kBuoyCount));
  // The camera shift is optional. When present, all five of its fields are required.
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
  // Every buoy must be listed in order, each numbered by its position.
  const QJsonArray buoys = f.array("buoys", kBuoyCount);
  if (buoys.size() != kBuoyCount) refuse(quoted(f.name("buoys")) + " must hold the 6 buoys");
  for (qsizetype i = 0; i < kBuoyCount; ++i) {
    Fields b = element_object(buoys, i, f.name("buoys"));
    b.whole("buoy", i + 1, i + 1);
    BuoyResult& out = r.buoys[static_cast<std::size_t>(i)];
    // 0 to kMaxSamplesPerBuoy.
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
  // Decoding stops at any bad character, and re-encoding must give back the same text. Only
  // canonical base64 passes: no line breaks, missing padding or stray bits.
  if (!decoded || decoded.decoded.toBase64() != encoded) refuse(quoted(field) + " is not base64");
  const QByteArray& bytes = decoded.decoded;
  // The bytes must number at least three and begin with FF D8, the JPEG start marker.
  if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8) {
    refuse(quoted(field) + " is not a JPEG picture");
  }
  return bytes.toStdString();
}

PassPictures read_pictures(Fields f) {
  PassPictures pictures;
  // A null setup leaves pictures.setup empty.
  if (std::optional<Fields> setup = f.object_or_null("setup")) {
    pictures.setup.frame = setup->whole("frame", 0, kLargestWhole);
    pictures.setup.jpeg = read_jpeg(*setup);
    setup->done();
  }
  const QJsonArray buoys = f.array("buoys", kBuoyCount);
  int previous = 0;
  for (qsizetype i = 0; i < buoys.size(); ++i) {
    Fields b = element_object(buoys, i, f.name("buoys"));
    // The lower bound is the previous buoy plus one, so buoy numbers must rise strictly while gaps
    // are allowed. For example, 1, 3, 6 passes, but 2 followed by 2 is refused.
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
  // parse_iso_time decides the accepted form; any text it rejects is refused.
  if (!t) refuse(quoted(f.name(key)) + " must be a date and time such as 2026-03-07T09:05:00");
  return *t;
}

PassRecord read_record(Fields f) {
  PassRecord r;
  // Set to the format this program reads, since parse_pass_file has already checked the file's
  // number against it.
  r.format = kPassFileFormat;
  Fields program = f.object("program");
  if (program.text("name") != kPassProgramName) {
    refuse(std::string("it was not written by ") + kPassProgramName);
  }
  r.program_version = program.text("version");
  program.done();
  r.saved = read_time(f, "saved");
  // When the value is not null, read_time takes the key again, which only re-inserts it into the
  // taken set.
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
  // measured and results must come together: both present or both absent.
  if (r.measured && !r.results) refuse("it says the measurement ended but holds no results");
  if (!r.measured && r.results) refuse("it holds results but no time the measurement ended");
  r.pictures = read_pictures(f.object("pictures"));
  // digest and format were checked before read_record. Taking them here only marks them, so that
  // done() lets them through.
  f.take(kDigestKey);
  f.take("format");
  f.done();
  return r;
}

// The position of the first byte that is not text (UTF-8 without control characters but
// tab, line feed and carriage return), or nothing.
std::optional<std::size_t> first_non_text(std::string_view bytes) {
  // Walks UTF-8 by hand. ASCII control characters other than tab, line feed and carriage return
  // are refused, and so is DEL. For other bytes, the lead byte sets the sequence length.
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
    // Lead bytes C0 and C1 could start only overlong two-byte forms, so they are left out here and
    // length 2 needs no overlong test below. F5 and above, and stray continuation bytes, fall to
    // the else branch.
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
    // A sequence cut off by the end of the bytes is refused at its lead byte.
    if (i + length > bytes.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      code = (code << 6) | (next & 0x3F);
    }
    // Refuses overlong three- and four-byte forms, code points past 10FFFF and the surrogates D800
    // to DFFF. For example, E0 80 80 gives code 0, below 800, and so is overlong.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += length;
  }
  return std::nullopt;
}

std::string hex_byte(unsigned char c) {
  static constexpr const char* kDigits = "0123456789ABCDEF";
  // Upper-case digits, so byte 27 gives "0x1B".
  return std::string("0x") + kDigits[c >> 4] + kDigits[c & 0xF];
}

}  // namespace

PassFileText format_pass_file(const PassRecord& record) {
  try {
    QJsonObject object = record_json(record);
    // The digest is taken before its key exists, then inserted. digest_of also removes that key,
    // so the reader's recomputation over the same object matches.
    object[kDigestKey] = digest_of(object);
    // Written indented; the digest does not depend on the layout because it is taken over the
    // compact form.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return {text.toStdString(), {}};
  } catch (const Refused& refused) {
    return {std::nullopt, refused.why};
  }
}

PassFileRead parse_pass_file(std::string_view bytes) {
  try {
    if (bytes.empty()) refuse("it is empty");
    // Non-text bytes are caught before parsing so the message can name the byte, counting from 1.
    // For example, a NUL as the tenth byte reads "byte 10 (0x00)".
    if (const std::optional<std::size_t> at = first_non_text(bytes)) {
      refuse("it is not a text file: byte " + std::to_string(*at + 1) + " (" +
             hex_byte(static_cast<unsigned char>(bytes[*at])) + ") is not text");
    }
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
      // Trailing blanks are ignored when telling a cut-off file from a malformed one. A parse
      // error at or past the last non-blank byte means the text simply stopped.
      std::size_t end = bytes.size();
      while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r' ||
                         bytes[end - 1] == '\t')) {
        --end;
      }
      if (error.offset >= 0 && static_cast<std::size_t>(error.offset) >= end) {
        refuse("it is cut short: its text ends after " + std::to_string(end) +
               " bytes, before the pass is complete");
      }
      refuse("it is not a pass file: at byte " + std::to_string(error.offset + 1) + " its JSON is wrong (" +
             error.errorString().toStdString() + ")");
    }
    if (!document.isObject()) refuse("it is not a pass file: it holds no JSON object");
    const QJsonObject object = document.object();
    const auto format = object.constFind(QLatin1String("format"));
    if (format == object.constEnd()) refuse("it is not a pass file: it has no \"format\" field");
    // Only the whole-number test applies here; the range is nearly unbounded, so a number that is
    // too new and one that is too old each get their own message below.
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
    // A missing digest, or one that is not text, refuses the file before any field is read.
    if (digest == object.constEnd() || !digest->isString()) {
      refuse("it holds no digest, so whether it was changed cannot be checked");
    }
    // Recomputed over the parsed object. Changing a value, adding a field or removing one alters
    // the digest, while changes of whitespace do not.
    if (digest->toString() != digest_of(object)) {
      refuse("it has been changed since the program wrote it: its digest does not match its contents");
    }
    // The top-level object gets an empty path, so its field names appear bare in refusals.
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
  // When status fails, exists is false, and the read below reports the problem.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return {std::nullopt, opening + "it is not a regular file (a folder, a pipe or a device)."};
  }
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  const auto too_large = [&](std::uintmax_t bytes) {
    return PassFileRead{std::nullopt, opening + "it holds " + std::to_string(bytes) +
                                          " bytes, far more than a pass file holds (at most " +
                                          std::to_string(kLargestPassFile) + ")."};
  };
  // A size that cannot be read is not refused here; the capped read below catches an oversized
  // file instead.
  if (!ec && size > kLargestPassFile) return too_large(size);
  std::string bytes;
  std::string error;
  // Asks for one byte beyond the limit, so a file that grew past it after the size check shows up
  // as too large below.
  if (!read_text(file, bytes, &error, kLargestPassFile + 1)) {
    return {std::nullopt, opening + error + "."};
  }
  // Grown while it was read: no more than the limit is ever read.
  if (bytes.size() > kLargestPassFile) return too_large(bytes.size());
  PassFileRead read = parse_pass_file(bytes);
  // Parse refusals get the same opening and a closing full stop.
  if (!read.record) read.error = opening + read.error + ".";
  return read;
}

FileResult write_pass_file(const std::filesystem::path& file, const PassRecord& record) {
  const PassFileText text = format_pass_file(record);
  // A refused record is reported without touching the file on disk.
  if (!text.text) return {false, "the pass cannot be written: " + text.error};
  return replace_text(file, *text.text);
}

// Sets the digest that matches the given JSON text's contents, replacing any digest already there,
// since digest_of leaves that key out. Text that is not a JSON object comes back unchanged.
std::string seal_pass_text(std::string_view text) {
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (!document.isObject()) return std::string(text);
  QJsonObject object = document.object();
  object[kDigestKey] = digest_of(object);
  return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

// The digest the text's contents would carry, whether or not it carries one. The result is empty
// when the text is not a JSON object.
std::string pass_digest(std::string_view text) {
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (!document.isObject()) return "";
  return digest_of(document.object()).toStdString();
}

}  // namespace pathvane

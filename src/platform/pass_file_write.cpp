/*
 * Turns a PassRecord into indented JSON text. record_json builds the object section by section
 * through the helpers below, and each number passes through number(), which throws Refused naming
 * the field's dotted path when the value is not finite. format_pass_file catches that refusal and
 * returns it as the error in place of text; otherwise it adds a digest computed over the compact
 * object without its digest key. write_pass_file hands the text to replace_text, and
 * seal_pass_text and pass_digest apply the same digest to text that is already written.
 */
#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cmath>

#include "platform/pass_file.h"
#include "platform/pass_file_terms.h"

namespace pathvane {

QString pass_file_terms::digest_of(QJsonObject object) {
  // The digest key is dropped first, so an object that already carries a digest hashes the same as
  // it did before sealing; resealing and checking both rely on this.
  object.remove(kDigestKey);
  // The compact form makes the digest independent of the indentation the file was saved with, and
  // QJsonObject keeps its keys sorted, so the key order in the text does not matter either.
  const QByteArray compact = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return QString::fromLatin1(QCryptographicHash::hash(compact, QCryptographicHash::Sha256).toHex());
}

namespace {

using namespace pass_file_terms;

// A number for the file: JSON holds finite numbers only; minus zero is written as zero.
QJsonValue number(double value, const std::string& field) {
  // The field path makes the refusal point at one value, for example "samples[3].distance_m".
  if (!std::isfinite(value)) refuse("the value of " + quoted(field) + " is not a finite number");
  // -0.0 == 0 is true, so minus zero is written as plain 0 and a record's digest does not depend
  // on the sign of a zero.
  return value == 0 ? QJsonValue(0.0) : QJsonValue(value);
}

QJsonValue whole(long long value) {
  return QJsonValue(static_cast<qint64>(value));
}

QJsonValue whole_or_null(const std::optional<long long>& value) {
  // An empty optional is written as JSON null, not left out.
  return value ? whole(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject points_json(const std::array<CalibrationPoint, 5>& points, const std::string& field) {
  QJsonObject o;
  // Slot 0 of the points array is not written; points 1..4 take their keys from kPointKeys, whose
  // entry 0 is empty.
  for (std::size_t k = 1; k <= 4; ++k) {
    const CalibrationPoint& p = points[k];
    // Builds paths such as "setup.in_use.points.upper_right.screen_x_twips" for refusals.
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
  // The coefficients sit at 1..8 in c but at 0..7 in the array, so c[1] is reported as
  // "coefficients[0]".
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
  // The text must equal one caption exactly; any other spelling, for example a different case,
  // refuses the whole record.
  bool known_line = false;
  for (const LineLengthOption& option : kLineLengthOptions) {
    known_line = known_line || d.line_length_text == option.caption;
  }
  if (!known_line) {
    refuse("the line length " + quoted(d.line_length_text) + " is not one of the start screen's");
  }
  o["line_length"] = qs(d.line_length_text);
  o["direction"] = d.towards_camera ? kTowards : kAway;
  // all_frames wins over short_record: with both set the method is "full path every frame". With
  // neither set it is "full record path".
  const char* method = kMethods[0].name;
  if (d.all_frames) {
    method = kMethods[2].name;
  } else if (d.short_record) {
    method = kMethods[1].name;
  }
  o["method"] = method;
  // Written as it stands, without the finite check that number() applies.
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
  // Written in stored order; the index in the path is the array position.
  for (std::size_t i = 0; i < g.last_values.size(); ++i) {
    last.append(number(g.last_values[i], field + ".last_values[" + std::to_string(i) + "]"));
  }
  o["last_values"] = last;
  return o;
}

const char* lens_state_text(SetupLens::State state) {
  switch (state) {
    case SetupLens::State::NoCorrection:
      return "none";
    case SetupLens::State::Corrected:
      return "corrected";
    case SetupLens::State::NotChecked:
      // NotChecked falls through to the shared return, as does any value that is not listed.
      break;
  }
  return "not checked";
}

// What the set-up's check of its camera left in the calibration: the lens, the found
// buoys' residual and the step each mark was placed in. Written only when there is any, so
// a pass set up without the check reads as it always did; without it a resumed pass would
// map its later lines without the lens its first lines were read through.
std::optional<QJsonObject> camera_check_json(const Calibration& c) {
  // A default-made Calibration is the measure of "no check made": its lens and mark steps are the
  // values a pass set up without the check carries.
  const Calibration plain;
  // Any one difference, whether a non-default lens, a residual or changed mark steps, writes the
  // whole block, lens included.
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
  // Mark steps run 1..kCalibrationPoints, skipping slot 0. Every step shares one field name, so a
  // refusal here does not say which step failed.
  for (std::size_t k = 1; k <= std::size_t{kCalibrationPoints}; ++k)
    steps.append(number(c.mark_steps[k], "setup.camera_check.mark_steps_twips"));
  o["mark_steps_twips"] = steps;
  return o;
}

QJsonObject setup_json(const Calibration& c, int cross_size) {
  QJsonObject o;
  // These are bools and ints and are stored directly, with no finite check.
  o["complete"] = c.complete;
  o["grid"] = c.grid;
  o["grid1_set"] = c.grid1_set;
  o["cross_size_twips"] = cross_size;
  o["front_ratio"] = number(c.front_ratio, "setup.front_ratio");
  o["back_ratio"] = number(c.back_ratio, "setup.back_ratio");
  QJsonObject in_use;
  in_use["points"] = points_json(c.points, "setup.in_use.points");
  in_use["coefficients"] = coefficients_json(c.coefficients, "setup.in_use.coefficients");
  in_use["jump"] = jump_json(c.jump_x, c.jump_y, "setup.in_use.jump");
  o["in_use"] = in_use;
  QJsonArray grids;
  // Grids 1..kGridCount go to array positions 0..kGridCount-1, matching the index in their paths.
  for (std::size_t g = 1; g <= kGridCount; ++g) {
    grids.append(grid_json(c.grids[g], "setup.grids[" + std::to_string(g - 1) + "]"));
  }
  o["grids"] = grids;
  // Without a check the key is absent, not null.
  if (const std::optional<QJsonObject> check = camera_check_json(c)) o["camera_check"] = *check;
  return o;
}

QJsonObject sample_json(const Sample& s, std::size_t i) {
  const std::string f = "samples[" + std::to_string(i) + "]";
  QJsonObject o;
  o["sample"] = s.number;
  // The frame is a whole number and needs no finite check; the measured values below go through
  // number().
  o["frame"] = whole(s.frame);
  o["distance_m"] = number(s.distance, f + ".distance_m");
  o["line_x_twips"] = number(s.line_x, f + ".line_x_twips");
  o["guide_y_twips"] = number(s.guide_y, f + ".guide_y_twips");
  o["course_x_m"] = number(s.course_x, f + ".course_x_m");
  o["course_y_m"] = number(s.course_y, f + ".course_y_m");
  o["deviation_exact_m"] = number(s.deviation_exact, f + ".deviation_exact_m");
  o["deviation_m"] = number(s.deviation, f + ".deviation_m");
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
    // Buoy numbers are written from 1, so the entry at index 0 is buoy 1.
    buoy["buoy"] = static_cast<int>(i + 1);
    buoy["samples"] = b.samples;
    // A missing deviation or uncertainty becomes null; cumulative_m is written for every buoy.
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
  // Latin-1 is enough because base64 output is plain ASCII.
  return QString::fromLatin1(
      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64());
}

QJsonObject pictures_json(const PassPictures& pictures) {
  QJsonObject o;
  // A setup picture that is missing is written as null rather than as an empty object.
  if (pictures.setup.empty()) {
    o["setup"] = QJsonValue(QJsonValue::Null);
  } else {
    QJsonObject setup;
    setup["frame"] = whole(pictures.setup.frame);
    setup["jpeg"] = base64(pictures.setup.jpeg);
    o["setup"] = setup;
  }
  QJsonArray buoys;
  for (std::size_t i = 0; i < pictures.buoys.size(); ++i) {
    const StoredPicture& p = pictures.buoys[i];
    // Empty buoy pictures are left out, so the array holds only the pictures that exist. For
    // example, with pictures at indexes 0 and 2 the array has two entries, marked buoy 1 and buoy
    // 3.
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
  o["measured"] = r.measured ? QJsonValue(qs(iso_time(*r.measured))) : QJsonValue(QJsonValue::Null);
  o["details"] = details_json(r.details);

  QJsonObject video;
  video["file"] = qs(r.video.file);
  // The stored size is cast to long long for whole().
  video["size_bytes"] = whole(static_cast<long long>(r.video.size));
  video["frame_count"] = whole(r.video.frame_count);
  video["frame_rate"] = number(r.video.frame_rate, "video.frame_rate");
  video["sha256"] = qs(r.video.sha256);
  o["video"] = video;

  QJsonObject frames;
  frames["setup"] = whole_or_null(r.frames.setup);
  frames["start"] = whole_or_null(r.frames.start);
  frames["end"] = whole_or_null(r.frames.end);
  // The selected frame is a double, so it gets the finite check instead of whole().
  frames["selected"] = number(r.frames.selected, "frames.selected");
  o["frames"] = frames;

  QJsonObject plan;
  plan["pass_frames"] = whole(r.pass_frame_count);
  QJsonArray planned;
  for (std::size_t k = 0; k < r.plan.size(); ++k) {
    const std::string f = "plan.samples[" + std::to_string(k) + "]";
    QJsonObject step;
    // Plan steps are numbered from 1, and their frame is a double, so it passes through number().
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

}  // namespace

PassFileText format_pass_file(const PassRecord& record) {
  try {
    QJsonObject object = record_json(record);
    // The digest is computed before the key is added. digest_of would drop it anyway, so the order
    // only spares a removal.
    object[kDigestKey] = digest_of(object);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // An empty error string goes with text that was formatted.
    return {text.toStdString(), {}};
  } catch (const Refused& refused) {
    return {std::nullopt, refused.why};
  }
}

FileResult write_pass_file(const std::filesystem::path& file, const PassRecord& record) {
  const PassFileText text = format_pass_file(record);
  // A refusal is not written to disk; its reason comes back with the prefix added.
  if (!text.text) return {false, "the pass cannot be written: " + text.error};
  return replace_text(file, *text.text);
}

std::string seal_pass_text(std::string_view text) {
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  // Text that is not a JSON object comes back unchanged and unsealed.
  if (!document.isObject()) return std::string(text);
  QJsonObject object = document.object();
  // Any digest the text already had is replaced, and the output is re-indented by Qt whatever the
  // input layout was.
  object[kDigestKey] = digest_of(object);
  return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

std::string pass_digest(std::string_view text) {
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  // Text that is not an object gives the empty string.
  if (!document.isObject()) return "";
  // This is the digest the text's content calls for; a digest field already in the text plays no
  // part, because digest_of removes it.
  return digest_of(document.object()).toStdString();
}

}  // namespace pathvane

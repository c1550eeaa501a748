/*
 * Turns a saved pass into the bytes of an A4 PDF. pass_pdf first rebuilds what the results screen
 * shows: it loads the record into a RunState, then works out the uncertainty and the results from
 * that state. lay_out then runs the page builders in a fixed order (facts and report, graph,
 * setup, buoy frames, camera moves), all writing through one Sheet whose y position moves down the
 * page. The layout runs twice. The first run has no painter and only counts pages; the second
 * draws, and knows the total that each footer's "Page n of N" needs.
 */
#include "app/pass_dossier.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/camera_sway_check.h"
#include "app/dossier_sheet.h"
#include "core/course_geometry.h"
#include "core/course_overlay.h"
#include "core/line_keys.h"
#include "core/number_text.h"
#include "core/path_graph.h"
#include "core/report.h"
#include "core/sequence_logic.h"
#include "core/twips.h"
#include "core/uncertainty.h"
#include "core/verdict.h"
#include "platform/stored_picture.h"
#include "screens/course_overlay_painter.h"
#include "screens/path_graph_painter.h"

namespace pathvane {
namespace {

using namespace dossier;

// Formats the value with general_form and adds " m".
std::string metres(double value) {
  return general_form(value) + " m";
}

// A number with a fixed count of decimals.
std::string fixed(double value, int decimals) {
  // The precision is passed to "%.*f" as an argument, so fixed(12.3456, 2) gives "12.35".
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// Only the last part of the path; "C:/v/run7.avi" gives "run7.avi".
std::string base_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The path without its last part; a bare file name gives an empty folder.
std::string folder_of(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// An unset frame prints "not selected", never a number.
std::string frame_text(const std::optional<long long>& frame) {
  return frame ? std::to_string(*frame) : std::string("not selected");
}

// What the pages are made of: the record, loaded as the results screen would show it.
struct Dossier {
  // References to the caller's record and facts, which must outlive the Dossier; the other three
  // fields are filled by pass_pdf before any page is laid out.
  const PassRecord& record;
  const DossierFacts& facts;
  RunState state;
  PassResults results;
  PassUncertainty uncertainty;
};

// rfind(prefix, 0) == 0 is a starts-with test, so a verdict that begins with the "out" or "within"
// text gets red or green, and any other verdict gets amber.
QColor verdict_colour(const std::string& verdict) {
  if (verdict.rfind(kVerdictOut, 0) == 0) return kRed;
  if (verdict.rfind(kVerdictWithin, 0) == 0) return kGreen;
  return kAmber;
}

// all_frames is tested first, so it wins even when short_record is also set. When neither is set,
// the text is "Full Record Path" whatever record_path holds.
std::string method_text(const PassDetails& d) {
  if (d.all_frames) return "Full Path Every Frame, frame interval " + std::to_string(d.frame_interval);
  if (d.short_record) return "Short Record Path";
  return "Full Record Path";
}

// ---- page 1: the facts and the report ----

void facts_pages(Sheet& s, const Dossier& d) {
  // Page 1: the title, where and when, any warnings, the verdict, three fact tables and then the
  // report.
  const PassRecord& r = d.record;
  const PassDetails& details = r.details;
  s.paragraph("Slalom Pass Record", sans(18, true), kInk, 2);
  std::string where;
  // Joins only the parts that are not empty, e.g. tournament "Open", no location, date "06/01"
  // gives "Open  -  06/01".
  for (const std::string& part : {details.tournament, details.location, details.date}) {
    if (part.empty()) continue;
    if (!where.empty()) where += "  -  ";
    where += part;
  }
  if (!where.empty()) s.paragraph(q(where), sans(11), kGrey, 4);
  // An incomplete record says how many of the planned frames it holds, e.g. "12 of 40".
  if (!r.complete()) {
    s.paragraph(q("MEASUREMENT INCOMPLETE: " + std::to_string(r.samples.size()) + " of " +
                  std::to_string(r.plan.size()) +
                  " planned frames recorded. The figures below cover those frames only."),
                sans(10, true), kRed);
  }
  if (!d.facts.note.empty()) s.paragraph(q(d.facts.note), sans(9, true), kRed);
  // In every-frame mode the results carry no record verdict, so a fixed sentence stands in its
  // place.
  if (details.all_frames) {
    s.paragraph("Full path deviation measurement: no record verdict.", sans(12, true));
  } else {
    s.paragraph(q(d.results.verdict), sans(13, true), verdict_colour(d.results.verdict), 8);
  }

  s.heading("The run");
  s.table({{"Skier Name", details.skier_name},
           {"Tournament", details.tournament},
           {"Location", details.location},
           {"Date", details.date},
           {"Boat", details.boat},
           {"Driver", details.driver},
           {"Line Length", details.line_length_text + " m"},
           {"Boat Direction", details.towards_camera ? "Coming toward Camera" : "Going away from Camera"},
           {"Measurement Method", method_text(details)}});

  s.heading("The video");
  const VideoFacts& v = r.video;
  s.table({{"File", base_name(v.file)},
           {"Folder", folder_of(v.file)},
           {"Size", std::to_string(v.size) + " bytes"},
           {"Frames", std::to_string(v.frame_count) + " at " + general_form(v.frame_rate) +
                          " frames a second"},
           {"SHA-256", v.sha256.empty() ? std::string("not worked out") : v.sha256}},
          120, {false, false, false, false, true});

  s.heading("The measurement");
  const StoredGrid& grid = r.calibration.grids[1];
  std::string skipped;
  // The skipped frames in order, separated by ", "; the row adds them only when there are some.
  for (long long f : r.skipped_frames) skipped += (skipped.empty() ? "" : ", ") + std::to_string(f);
  s.table({{"Setup file", grid.file_name.empty() ? std::string("none (marked by hand)") : grid.file_name},
           {"Setup description", grid.description},
           {"Frames selected", "setup " + frame_text(r.frames.setup) + ", start " +
                                   frame_text(r.frames.start) + ", end " + frame_text(r.frames.end)},
           {"Frames planned", std::to_string(r.plan.size())},
           {"Samples recorded", std::to_string(r.samples.size()) +
                                    (skipped.empty() ? "" : "; frames skipped: " + skipped)},
           {"Measurement ended",
            r.measured ? date_mm_dd_yyyy(*r.measured) + " " + time_hh_mm_ss(*r.measured)
                       : std::string("not complete")},
           {"Pass file", d.facts.pass_file.empty() ? std::string("none") : d.facts.pass_file},
           {"Program", std::string("Video Slalom Pathvane ") + r.program_version}});

  s.heading("Report");
  const QFont font = mono(8.5);
  // Measured against the writer, so the spacing is in the PDF's own units; the same figure moves y
  // in both runs, and both runs therefore break pages at the same lines.
  const double line = QFontMetricsF(font, &s.writer_).lineSpacing();
  for (const std::string& text : split_lines(d.results.report)) {
    // Asks the sheet for one line of room before each line; this is how a long report runs on to
    // the next page.
    s.ensure(line);
    // In the counting run there is no painter, but y still advances below.
    if (s.p) {
      s.p->setFont(font);
      s.p->setPen(kInk);
      // drawText at a point places the baseline there, so the line's top is moved down by the
      // ascent.
      s.p->drawText(QPointF(0, s.y + QFontMetricsF(font, &s.writer_).ascent()), q(text));
    }
    s.y += line;
  }
}

// ---- the path graph ----

void draw_graph(QPainter& p, const QRectF& area, const Dossier& d) {
  // The screen's graph, stretched to the area: across, 20 cm either side of the
  // reference line and the buoy labels; along, the 259 m of the course.
  constexpr double x0 = 6100, x1 = 9500, y0 = 150, y1 = 6500;
  // Maps graph units to the area: with x0..x1 = 3400 units across, a 270-point wide area gives
  // about 0.079 points a unit.
  const double sx = area.width() / (x1 - x0);
  const double sy = area.height() / (y1 - y0);
  const auto at = [&](double tx, double ty) {
    return QPointF(area.left() + (tx - x0) * sx, area.top() + (ty - y0) * sy);
  };
  PathGraphStyle style;
  style.line = QPen(kInk, 0.8, Qt::SolidLine);
  style.dotted_line = QPen(kGrey, 0.5, Qt::DotLine);
  style.error_bar = QPen(kBlue, 0.9);
  style.mean_fill = kBlue;
  style.mean_size = 3;
  style.path = QPen(kRed, 0.8);
  style.sample_fill = kRed;
  style.sample_radius = 1.2;
  PathGraphPainter graph(p, style, at);
  graph.draw_lines();
  const bool towards = d.state.details.towards_camera;
  const std::array<std::string, 6> labels = buoy_label_texts(towards);
  p.setFont(sans(9, true));
  p.setPen(kInk);
  for (const GraphLabel& place : kBuoyLabels) {
    // Takes the number after the name's first five characters, minus 3, as the index into the six
    // label texts. A name numbered 3 gives index 0, and 8 gives index 5.
    const int index = QString(place.name).mid(5).toInt() - 3;
    p.drawText(QRectF(at(place.x, place.y), QSizeF(360 * sx, 300 * sy)), Qt::AlignCenter,
               q(labels[static_cast<std::size_t>(index)]));
  }
  // The scale under the box, each figure under its line.
  p.setFont(sans(7));
  // The figures are 300 units apart, and each step is labelled 10 cm; 7800 is the reference line.
  const std::array<std::pair<double, const char*>, 5> scale{
      {{7200, "20"}, {7500, "10"}, {7800, "0"}, {8100, "10"}, {8400, "20 cm"}}};
  for (const auto& [x, text] : scale) {
    const QPointF under = at(x, 6135);
    // A box 40 points wide, centred on the figure's x and starting 3 points below the scale point,
    // centres the text under its line.
    p.drawText(QRectF(under.x() - 20, under.y() + 3, 40, 10), Qt::AlignHCenter | Qt::AlignTop, text);
  }

  // Each buoy's mean with its uncertainty, under the path.
  if (!d.state.details.all_frames) graph.draw_error_bars(error_bars(d.state.buoys, d.uncertainty));
  graph.draw_path(path_points(d.state.buoys, towards));
}

void graph_page(Sheet& s, const Dossier& d) {
  s.new_page();
  s.heading("Path of the boat through the course");
  const double top = s.y;
  const double graph_width = 270;
  // The graph takes the room left on the page less 30 points, but never more than 600.
  const double graph_height = std::min(600.0, s.room() - 30);
  if (s.p) draw_graph(*s.p, QRectF(0, top, graph_width, graph_height), d);
  const double x = graph_width + 16;
  const double w = s.width - x;
  double y = top;
  // text_at returns the height it used, so y steps down by each block plus a gap.
  y += s.text_at(x, y, w,
                 "The path joins the recorded samples in order (red), 20 cm either side of the "
                 "boat's reference line; a deviation to the right as the camera sees it plots to "
                 "the left. Blue: each buoy's mean deviation with its uncertainty either side. "
                 "The lines reach out to the side of each skier buoy.",
                 sans(8), kGrey) + 10;
  // Every-frame mode has no buoy table or verdict, so the page ends below the graph.
  if (d.state.details.all_frames) {
    s.y = top + graph_height + kGap;
    return;
  }
  // The buoys' figures.
  const double c[4] = {x, x + 30, x + 90, x + 155};
  const QFont bold = sans(8.5, true);
  const QFont plain = sans(8.5);
  // A row is as tall as its tallest cell, so wrapped text does not run into the next row.
  y += std::max({s.text_at(c[0], y, 30, "Buoy", bold), s.text_at(c[1], y, 60, "Deviation", bold),
                 s.text_at(c[2], y, 65, "Cumulative", bold),
                 s.text_at(c[3], y, w - 155, "Uncertainty", bold)}) +
       4;
  for (int b = 1; b <= kBuoyCount; ++b) {
    const BuoyResult& r = d.results.buoys[static_cast<std::size_t>(b - 1)];
    const std::string dev = r.deviation ? metres(*r.deviation) : std::string("no sample");
    const std::string unc = r.uncertainty ? "+/- " + metres(*r.uncertainty) : std::string("-");
    double h = std::max({s.text_at(c[0], y, 30, QString::number(b), plain),
                         s.text_at(c[1], y, 60, q(dev), plain),
                         s.text_at(c[2], y, 65, q(metres(r.cumulative)), plain),
                         s.text_at(c[3], y, w - 155, q(unc), plain)});
    y += h + 1;
    // Any warnings go on their own red lines under the buoy's row, indented to the second column.
    if (r.buoy_warning) y += s.text_at(c[1], y, w - 30, kBuoyWarning, sans(7.5, true), kRed) + 1;
    if (r.cumulative_warning) {
      y += s.text_at(c[1], y, w - 30, q(cumulative_warning(b)), sans(7.5, true), kRed) + 1;
    }
    y += 3;
  }
  y += 8;
  y += s.text_at(x, y, w, q(d.results.verdict), sans(10, true), verdict_colour(d.results.verdict));
  // The next content starts below whichever is lower, the text column or the graph.
  s.y = std::max(y, top + graph_height) + kGap;
}

// ---- pictures ----

// The picture fitted into w x h, keeping its shape.
QRectF fitted(const QImage& picture, double x, double y, double w, double h) {
  // The smaller of the two ratios keeps the shape. A 1280 x 720 picture in 340 x 255 scales by
  // 0.2656 and becomes 340 x 191.25. Both callers pass only pictures that are not null.
  const double scale = std::min(w / picture.width(), h / picture.height());
  return {x, y, picture.width() * scale, picture.height() * scale};
}

void setup_page(Sheet& s, const Dossier& d) {
  const PassRecord& r = d.record;
  s.new_page();
  s.heading("Set-up");
  const QImage picture = picture_of(r.pictures.setup);
  if (picture.isNull()) {
    s.paragraph("No setup picture was kept with this pass.", sans(9), kGrey);
  } else {
    // Converted to RGB32, a format QPainter can paint on, before the overlay is drawn.
    QImage shown = picture.convertToFormat(QImage::Format_RGB32);
    {
      QPainter painter(&shown);
      painter.setRenderHint(QPainter::Antialiasing, true);
      CourseOverlayPainter overlay(painter, Qt::white);
      overlay.gate_circles(r.calibration, 2.0 * r.cross_size);
      overlay.course_crosses(r.calibration, boat_guide_buoys(), r.cross_size);
    }
    // The setup picture is at most 390 points high, across the full width.
    const QRectF place = fitted(shown, 0, s.y, s.width, 390);
    if (s.p) s.p->drawImage(place, shown);
    s.y += place.height() + 4;
    s.paragraph(q("Setup frame " + std::to_string(r.pictures.setup.frame) + " (" +
                  std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
                  " capture): the four gate buoys as marked (circles) and the twelve boat-guide "
                  "buoys placed through the calibration (crosses). The crosses should stand on "
                  "the buoys."),
                sans(8), kGrey);
  }
  std::vector<std::pair<std::string, std::string>> rows;
  // kNames is indexed by the buoy's enum value, so its order must follow the GateBuoy values.
  for (GateBuoy buoy : kGateBuoys) {
    static constexpr const char* kNames[] = {"Upper left", "Upper right", "Lower left", "Lower right"};
    const CalibrationPoint& p = r.calibration.point(buoy);
    rows.push_back({kNames[static_cast<int>(buoy)],
                    "screen " + general_form(p.screen_x) + ", " + general_form(p.screen_y) +
                        " twips; survey " + general_form(p.survey_x) + ", " +
                        general_form(p.survey_y) + " m"});
  }
  std::string coefficients;
  // Prints coefficients 1 to 8, two spaces apart; index 0 is not shown.
  for (int i = 1; i <= 8; ++i) {
    coefficients += (i > 1 ? "  " : "") + general_form(r.calibration.coefficients[i]);
  }
  rows.push_back({"Coefficients", coefficients});
  rows.push_back({"Set-up complete", r.calibration.complete ? "yes" : "no"});
  s.table(rows, 100, {false, false, false, false, true, false});
}

// The sample measured on a buoy's picture.
const Sample* sample_of(const PassRecord& r, const StoredPicture& picture) {
  // The loop goes through every sample, so when several match, the last one is returned; no match
  // gives null.
  const Sample* found = nullptr;
  for (const Sample& sample : r.samples) {
    if (sample.frame == picture.frame && sample.number == picture.sample) found = &sample;
  }
  return found;
}

void buoy_block(Sheet& s, const Dossier& d, int buoy, const StoredPicture& stored) {
  const PassRecord& r = d.record;
  const QImage picture = picture_of(stored);
  const Sample* sample = sample_of(r, stored);
  constexpr double kBlock = 340;
  // Asks for the block's full height before starting, so a buoy's heading, picture and caption
  // stay together.
  s.ensure(kBlock);
  s.paragraph(q("Buoy " + std::to_string(buoy) + ": frame " + std::to_string(stored.frame) +
                (stored.sample > 0 ? ", sample " + std::to_string(stored.sample) : std::string())),
              sans(11, true), kInk, 3);
  if (picture.isNull()) {
    s.paragraph("The picture kept with the pass cannot be read.", sans(9), kGrey);
    return;
  }
  QImage shown = picture.convertToFormat(QImage::Format_RGB32);
  std::optional<QPointF> guide_centre;
  if (sample) {
    // The guide's centre comes from the calibration; when course_to_picture gives nothing, the
    // yellow line is left out but the red line is still drawn.
    const double sign = r.calibration.course_y_sign();
    const auto guide = r.calibration.course_to_picture(
        course::kReferenceLineX,
        guide_line_course_y(r.details.towards_camera, sign, sample->distance));
    if (guide) guide_centre = QPointF(guide->x, guide->y);
  }
  {
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::Antialiasing, true);
    CourseOverlayPainter overlay(painter, Qt::white);
    overlay.gate_circles(r.calibration, 2.0 * r.cross_size);
    overlay.course_crosses(r.calibration, measurement_crosses(), r.cross_size);
    if (sample) {
      overlay.set_colour(kLineRed);
      // The overlay works in twips, so the image height in pixels is converted before the red line
      // is drawn across the whole frame.
      overlay.line(sample->line_x, 0, sample->line_x, twips::from_pixels(shown.height()));
      if (guide_centre) {
        overlay.set_colour(kGuideYellow);
        // The yellow line is drawn at the sample's guide_y, reaching kGuideHalfLength either side
        // of the guide's centre.
        overlay.line(guide_centre->x() - kGuideHalfLength, sample->guide_y,
                     guide_centre->x() + kGuideHalfLength, sample->guide_y);
      }
    }
  }
  const double top = s.y;
  const QRectF place = fitted(shown, 0, top, 340, 255);
  if (s.p) s.p->drawImage(place, shown);

  // The crossing magnified, pixel by pixel.
  const double inset_x = place.right() + 10;
  const double inset_w = s.width - inset_x;
  if (sample) {
    const QPointF at(twips::to_pixels(sample->line_x), twips::to_pixels(sample->guide_y));
    constexpr int kCrop = 96;
    // A 96-pixel square centred on the crossing: a crossing at (200.7, 50.2) gives a square from
    // (152, 2).
    const QRect crop(static_cast<int>(std::floor(at.x())) - kCrop / 2,
                     static_cast<int>(std::floor(at.y())) - kCrop / 2, kCrop, kCrop);
    // Near an edge the square is clipped to the picture. For a crossing at (10, 10) the square
    // starts at (-38, -38) and the part inside is 58 x 58; it is placed 38 x zoom in, so the
    // crossing stays central and black fills the rest.
    const QRect inside = crop.intersected(picture.rect());
    if (!inside.isEmpty() && s.p) {
      const double zoom = inset_w / kCrop;
      const QRectF box(inset_x, top, inset_w, inset_w);
      s.p->save();
      s.p->setClipRect(box);
      // Without smoothing, each video pixel shows as a solid block.
      s.p->setRenderHint(QPainter::SmoothPixmapTransform, false);
      s.p->fillRect(box, Qt::black);
      const QRectF target(inset_x + (inside.left() - crop.left()) * zoom,
                          top + (inside.top() - crop.top()) * zoom, inside.width() * zoom,
                          inside.height() * zoom);
      // The crop is taken from the unmarked picture, so only the two lines drawn below cover the
      // pixels.
      s.p->drawImage(target, picture.copy(inside));
      const double lx = inset_x + (at.x() - crop.left()) * zoom;
      const double gy = top + (at.y() - crop.top()) * zoom;
      s.p->setPen(QPen(kLineRed, 1.2));
      s.p->drawLine(QPointF(lx, top), QPointF(lx, top + inset_w));
      s.p->setPen(QPen(kGuideYellow, 1.2));
      s.p->drawLine(QPointF(inset_x, gy), QPointF(inset_x + inset_w, gy));
      s.p->restore();
      s.p->setPen(QPen(kGrey, 0.5));
      s.p->drawRect(box);
    }
    if (!inside.isEmpty()) {
      const double below = top + inset_w + 4;
      // The inset's zoom divided by the main picture's scale. An inset 180 wide shows 1.875 points
      // a pixel; a 640-pixel frame at 340 points shows 0.531; the result is about 3.5.
      const double larger = (inset_w / kCrop) / (place.width() / picture.width());
      s.text_at(inset_x, below, inset_w,
                q("The crossing of the lines, " + fixed(larger, 1) +
                  " times larger than in the frame on the left."),
                sans(7), kGrey);
    }
  }
  // The next content starts below the main picture; the inset and its note are placed with text_at
  // and do not move y.
  s.y = top + place.height() + 4;
  std::string caption;
  if (sample) {
    caption = "Red: the measurement line, where the operator put the centre of the boat (x = " +
              fixed(twips::to_pixels(sample->line_x), 1) +
              " px). Yellow: the guide line, where the boat should be on this frame (y = " +
              fixed(twips::to_pixels(sample->guide_y), 1) + " px). This frame reads course x " +
              fixed(sample->course_x, 3) + " m, a deviation of " + general_form(sample->deviation) +
              " m from the reference line (+ to the right as the camera sees it).";
  }
  // The buoy's combined figures from the results, beside the figures of this one sample.
  const BuoyResult& result = d.results.buoys[static_cast<std::size_t>(buoy - 1)];
  if (result.deviation) {
    caption += (caption.empty() ? "" : " ") + std::string("Buoy ") + std::to_string(buoy) +
               ": deviation " + metres(*result.deviation) + " (+ towards the buoy) over " +
               std::to_string(result.samples) + (result.samples == 1 ? " sample" : " samples") +
               (result.uncertainty ? ", +/- " + metres(*result.uncertainty) : std::string()) + ".";
  }
  if (!caption.empty()) s.paragraph(q(caption), sans(7.5), kGrey, 12);
}

void buoy_pages(Sheet& s, const Dossier& d) {
  // The section heading and new page come only before the first buoy that has a picture; with
  // none, no page is added.
  bool first = true;
  for (int b = 1; b <= kBuoyCount; ++b) {
    const StoredPicture& stored = d.record.pictures.buoys[static_cast<std::size_t>(b - 1)];
    if (stored.empty()) continue;
    if (first) {
      s.new_page();
      s.heading("Measured frames, one for each buoy");
      first = false;
    }
    buoy_block(s, d, b, stored);
  }
}

// Lays out every page; returns the number of pages.
// The camera's move on each sample's frame, by which its line was read.
void sway_pages(Sheet& s, const Dossier& d) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Sample& sample : d.record.samples) {
    // Only samples with a camera shift get a row.
    if (!sample.camera_shift) continue;
    const std::string shift = camera_shift_text(*sample.camera_shift);
    rows.push_back({"Frame " + std::to_string(sample.frame) +
                        (sample.number > 0 ? " (sample " + std::to_string(sample.number) + ")" : ""),
                    shift.substr(shift.find(": ") + 2) + "; error " +
                        fixed(sample.camera_shift->error, 2) + " px"});
  }
  // No page when no sample has a shift.
  if (rows.empty()) return;
  s.new_page();
  s.heading("The camera's move since the setup frame, sample by sample (video pixels)");
  s.table(rows, 140);
}

int lay_out(QPdfWriter& writer, QPainter* painter, int total, const Dossier& d) {
  const PassDetails& details = d.record.details;
  const QString header =
      q("Video Slalom Pathvane  -  pass record  -  " +
        (details.skier_name.empty() ? std::string("(no skier name)") : details.skier_name) +
        "  -  " + base_name(d.record.video.file));
  const QString footer = q("Printed " + date_mm_dd_yyyy(d.facts.printed) + " " +
                           time_hh_mm_ss(d.facts.printed) + " by Video Slalom Pathvane " +
                           d.facts.program_version);
  // The sheet gets the total page count, 0 in the counting run, along with the header and footer
  // for every page.
  Sheet sheet(writer, painter, total, header, footer);
  facts_pages(sheet, d);
  graph_page(sheet, d);
  setup_page(sheet, d);
  buoy_pages(sheet, d);
  sway_pages(sheet, d);
  sheet.finish_page();
  // After the last page is finished, the sheet's page number is the page count.
  return sheet.page;
}

}  // namespace

std::string pass_pdf(const PassRecord& record, const DossierFacts& facts) {
  // The state, results and uncertainty start empty and are filled in order: each step reads what
  // the one before it made.
  Dossier d{record, facts, {}, {}, {}};
  load_pass(record, d.state);
  d.uncertainty = pass_uncertainty(d.state, LineKeys::kStepTwips);
  d.results = pass_results(d.state, measurement_date(d.state, facts.printed));

  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer must be open for writing before the writer is built on it.
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer is scoped so that it is gone, and the PDF finished, before the bytes are read
    // below.
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    // At 72 dots an inch one device unit is one point, which is the unit of every size in the page
    // builders.
    writer.setResolution(72);
    writer.setTitle(q("Slalom pass record: " + record.details.skier_name + " - " +
                      base_name(record.video.file)));
    writer.setCreator(q("Video Slalom Pathvane " + facts.program_version));
    // The first run has no painter: it only lays out, to count pages.
    const int pages = lay_out(writer, nullptr, 0, d);
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The second run draws, with the count from the first run for the footers.
    lay_out(writer, &painter, pages, d);
    painter.end();
  }
  return bytes.toStdString();
}

FileResult write_pass_pdf(const std::filesystem::path& file, const PassRecord& record,
                          const DossierFacts& facts) {
  // The file goes through replace_text.
  return replace_text(file, pass_pdf(record, facts));
}

}  // namespace pathvane

/*
 * Checks the set-up frame against the surveyed course. CaptureOnFrame converts between the
 * calibration's picture twips (15 per picture pixel) and the shown frame's coordinates.
 * find_course_buoys projects each surveyed buoy into the frame and looks for it in the warmth
 * image. fill_residuals measures how far each found buoy lies from its projection, and check_lens
 * fits a lens distortion to the kept buoys and decides whether it is worth correcting;
 * checked_buoy_text writes one buoy's row.
 */
#include "screens/camera_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pathvane {
namespace {

constexpr double kTwips = 15;
constexpr double kBuoyRadius = 0.115;  // metres: a slalom buoy is 23 cm across
constexpr double kWorthCorrecting = 0.01;  // metres

// Formats with a fixed number of decimals: fixed(0.1234, 2) gives "0.12".
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

SetupLens lens_of(const vision::LensFit& fit, const PictureFrame& frame) {
  SetupLens lens;
  lens.state = SetupLens::State::Corrected;
  lens.k = fit.k;
  lens.k_error = fit.k_error;
  lens.centre_x = frame.centre_x;
  lens.centre_y = frame.centre_y;
  lens.unit_x = frame.unit_x;
  lens.unit_y = frame.unit_y;
  return lens;
}

}  // namespace

PicturePoint2 CaptureOnFrame::frame_of_twips(PicturePoint2 t) const {
  // A twip position first becomes a picture pixel position measured to the pixel's centre (+0.5),
  // then is scaled into the shown area. With area_x 10, area_width 1280 and picture_width 640,
  // twip x 0 gives 10 + 0.5 * 2 = 11.
  return {area_x + (t.x / kTwips + 0.5) * area_width / picture_width,
          area_y + (t.y / kTwips + 0.5) * area_height / picture_height};
}

PicturePoint2 CaptureOnFrame::twips_of_frame(PicturePoint2 f) const {
  // The inverse of frame_of_twips: frame x 11 in the same example gives 15 * ((11 - 10) * 640 /
  // 1280 - 0.5) = 0 twips.
  return {kTwips * ((f.x - area_x) * picture_width / area_width - 0.5),
          kTwips * ((f.y - area_y) * picture_height / area_height - 0.5)};
}

PictureFrame CaptureOnFrame::lens_frame() const {
  // A stored pixel's shape comes from the display shape: display aspect 4/3 on a 720 x 480 picture
  // gives 4/3 * 480 / 720 = 0.889.
  const double pixel_aspect = display_aspect * picture_height / picture_width;
  PictureFrame frame = PictureFrame::of_picture(picture_width, picture_height, pixel_aspect);
  // Centre and units move from picture pixels to twips by the same rule as twips_of_frame, so the
  // lens fit works in the calibration's units.
  frame.centre_x = kTwips * (frame.centre_x - 0.5);
  frame.centre_y = kTwips * (frame.centre_y - 0.5);
  frame.unit_x *= kTwips;
  frame.unit_y *= kTwips;
  return frame;
}

std::vector<CheckedBuoy> find_course_buoys(const cv::Mat& warmth, const CaptureOnFrame& capture,
                                           const Calibration& calibration) {
  std::vector<CheckedBuoy> checked;
  std::vector<vision::BuoySearch> searches;
  std::vector<std::size_t> searched;  // index in checked of each search
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    CheckedBuoy c;
    c.buoy = b;
    c.status = CheckedBuoy::Status::OutOfPicture;
    const auto at = calibration.course_to_picture(b.x, b.y);
    const auto left = calibration.course_to_picture(b.x - kBuoyRadius, b.y);
    const auto right = calibration.course_to_picture(b.x + kBuoyRadius, b.y);
    if (at && left && right) {
      const PicturePoint2 spot = capture.frame_of_twips({at->x, at->y});
      // The radius is half the projected span between the buoy's left and right edges, scaled from
      // twips to frame units.
      const double rx = std::abs(right->x - left->x) / 2 * capture.frame_per_twip_x();
      // A round buoy on pixels as wide against their height as the frame's are.
      const double ry = rx * capture.display_aspect * capture.area_height / capture.area_width;
      if (std::isfinite(spot.x) && std::isfinite(spot.y) && std::isfinite(rx) && rx > 0) {
        // Radii below 0.5 are raised to 0.5 so even a distant buoy gets a search area. searched
        // records which checked entry this search belongs to, since skipped buoys get no search.
        searches.push_back({{spot.x, spot.y}, std::max(rx, 0.5), std::max(ry, 0.5)});
        searched.push_back(checked.size());
      }
    }
    checked.push_back(c);
  }
  const std::vector<vision::FoundBuoy> found = vision::find_buoys(warmth, searches);
  for (std::size_t s = 0; s < found.size(); ++s) {
    CheckedBuoy& c = checked[searched[s]];
    // Two spots closer than their buoys' sizes put together merge into one blob.
    bool merged = false;
    for (std::size_t o = 0; o < searches.size(); ++o) {
      if (o == s) continue;
      // The y difference is scaled by radius_x / radius_y, so the oval search area counts as a
      // circle before its distance is compared.
      const double d = std::hypot(searches[o].predicted.x - searches[s].predicted.x,
                                  (searches[o].predicted.y - searches[s].predicted.y) *
                                      searches[s].radius_x / searches[s].radius_y);
      merged = merged || d < 1.5 * (searches[o].radius_x + searches[s].radius_x);
    }
    switch (found[s].status) {
      case vision::FoundBuoy::Status::OutOfPicture:
        c.status = CheckedBuoy::Status::OutOfPicture;
        break;
      case vision::FoundBuoy::Status::NotFound:
        c.status = merged ? CheckedBuoy::Status::Hidden : CheckedBuoy::Status::NotFound;
        break;
      case vision::FoundBuoy::Status::Found:
        // A found buoy merged with a neighbour counts as hidden, though its seen position is still
        // recorded.
        c.status = merged ? CheckedBuoy::Status::Hidden : CheckedBuoy::Status::Found;
        c.seen = capture.twips_of_frame({found[s].centre.x, found[s].centre.y});
        break;
    }
  }
  return checked;
}

std::optional<double> fill_residuals(std::vector<CheckedBuoy>& buoys,
                                     const Calibration& calibration) {
  double squares = 0;
  int kept = 0;
  for (CheckedBuoy& c : buoys) {
    if (c.status != CheckedBuoy::Status::Found) continue;
    const auto spot = calibration.course_to_picture(c.buoy.x, c.buoy.y);
    const auto course = calibration.picture_to_course(c.seen.x, c.seen.y);
    if (!spot || !course) continue;
    const double dx = c.seen.x - spot->x, dy = c.seen.y - spot->y;
    // Dividing twips by 15 gives pixels: dx 30 and dy 40 twips give 50 / 15 = 3.33 px. residual_m
    // is the across-course distance only.
    c.residual_px = std::hypot(dx, dy) / kTwips;
    c.residual_m = std::abs(course->x - c.buoy.x);
    // Unkept buoys still get their residuals but stay out of the root mean square.
    if (!c.kept) continue;
    squares += dx * dx + dy * dy;
    ++kept;
  }
  if (kept == 0) return std::nullopt;
  // The result is in twips: two kept buoys with squared distances 900 and 2500 give sqrt(3400 / 2)
  // = 41.2.
  return std::sqrt(squares / kept);
}

LensCheck check_lens(const std::vector<CheckedBuoy>& buoys, const CaptureOnFrame& capture,
                     const Calibration& calibration) {
  LensCheck check;
  const PictureFrame frame = capture.lens_frame();
  std::vector<vision::BuoyObservation> observations;
  for (const CheckedBuoy& c : buoys) {
    if (c.status != CheckedBuoy::Status::Found || !c.kept) continue;
    observations.push_back({c.seen, c.buoy.x, c.buoy.y});
  }
  check.buoys_used = static_cast<int>(observations.size());
  check.fit = vision::fit_lens(observations, frame);
  // A lens that cannot be determined was not checked; one that changes nothing needs no
  // correction.
  check.lens.state = SetupLens::State::NoCorrection;
  if (!check.fit.determinable) {
    check.lens.state = SetupLens::State::NotChecked;
    check.text = "Lens distortion cannot be determined: " + check.fit.reason;
    return check;
  }
  // How far the lens moves the course position of each kept buoy against the marks alone.
  Calibration plain = calibration;
  plain.set_lens(SetupLens{});
  Calibration bent = plain;
  const bool solved = bent.set_lens(lens_of(check.fit, frame));
  for (const vision::BuoyObservation& o : observations) {
    const auto a = plain.picture_to_course(o.seen.x, o.seen.y);
    const auto b = bent.picture_to_course(o.seen.x, o.seen.y);
    if (a && b) check.largest_effect_m = std::max(check.largest_effect_m, std::abs(a->x - b->x));
  }
  check.text = "Lens: k = " + fixed(check.fit.k, 3) + " +/- " + fixed(check.fit.k_error, 3) +
               ", residuals " + fixed(check.fit.rms_without_lens / kTwips, 2) + " px -> " +
               fixed(check.fit.rms_with_lens / kTwips, 2) + " px";
  // The fitted lens is adopted only when set_lens accepted it and it moves some kept buoy by more
  // than 0.01 m across; otherwise the state stays NoCorrection.
  if (solved && check.largest_effect_m > kWorthCorrecting) {
    check.lens = lens_of(check.fit, frame);
  } else {
    check.text += "; it moves no buoy by more than 1 cm: not corrected";
  }
  return check;
}

std::string checked_buoy_text(const CheckedBuoy& c) {
  switch (c.status) {
    case CheckedBuoy::Status::OutOfPicture:
      return "out of the picture";
    case CheckedBuoy::Status::Hidden:
      return "hidden";
    case CheckedBuoy::Status::NotFound:
      return "not found";
    case CheckedBuoy::Status::Found:
      break;
  }
  return fixed(c.residual_px, 2) + " px, " + fixed(c.residual_m * 100, 1) + " cm across";
}

}  // namespace pathvane

#pragma once
// The camera checked on the set-up frame once the four gate buoys are marked: every
// surveyed buoy searched where the gate calibration puts it, its residual against that
// calibration (picture pixels and centimetres on the water), and the lens fitted over the
// buoys the operator keeps. Plain C++ on the vision layer; the setup screen shows it.
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/course_buoys.h"
#include "vision/buoy_finder.h"
#include "vision/grey_picture.h"
#include "vision/lens_fit.h"

namespace pathvane {

// How the capture picture (twips, the centre of capture pixel j at 15 j) stands on the
// decoded frame the buoys are searched in: the part of the frame the picture shows.
struct CaptureOnFrame {
  double area_x = 0, area_y = 0, area_width = 800, area_height = 600;  // frame pixels
  double picture_width = 800, picture_height = 600;                    // capture pixels
  double display_aspect = 4.0 / 3.0;  // the picture as it is seen, width over height

  PicturePoint2 frame_of_twips(PicturePoint2 twips) const;
  PicturePoint2 twips_of_frame(PicturePoint2 frame) const;
  // The capture in twips as the lens model normalises it.
  PictureFrame lens_frame() const;
  // Frame pixels in one twip, across and down.
  double frame_per_twip_x() const { return area_width / picture_width / 15; }
  double frame_per_twip_y() const { return area_height / picture_height / 15; }
};

// One surveyed buoy as the search left it.
struct CheckedBuoy {
  enum class Status { Found, Hidden, OutOfPicture, NotFound };
  course::SurveyedBuoy buoy;
  Status status = Status::NotFound;
  PicturePoint2 seen;  // the found centre at the water line, twips
  bool kept = true;    // the operator's choice; only found buoys count
  // Against the calibration in use (through the lens when it is corrected): picture
  // distance in capture pixels, and metres across the course (where every result is read).
  double residual_px = 0, residual_m = 0;
};

// Every surveyed buoy searched on the frame (its warmth picture, see warmth_picture), in
// the order of course::surveyed_buoys(). A buoy whose spot lies next to another buoy's on
// the picture, so that the two merge, is hidden.
std::vector<CheckedBuoy> find_course_buoys(const cv::Mat& warmth, const CaptureOnFrame& capture,
                                           const Calibration& calibration);

struct LensCheck {
  vision::LensFit fit;          // over the found buoys kept
  int buoys_used = 0;
  double largest_effect_m = 0;  // how far the lens moves a kept buoy's course position
  SetupLens lens;               // Corrected when determined and worth more than a centimetre
  std::string text;             // the line the screen shows
};

// The lens fitted over the found buoys kept, and the lens the calibration should take.
LensCheck check_lens(const std::vector<CheckedBuoy>& buoys, const CaptureOnFrame& capture,
                     const Calibration& calibration);

// Each found buoy's residual against the calibration (through its lens when corrected);
// the root mean square over the found buoys kept, twips (nothing without one).
std::optional<double> fill_residuals(std::vector<CheckedBuoy>& buoys,
                                     const Calibration& calibration);

// "out of the picture", "hidden", "not found" or "0.12 px, 1.3 cm across".
std::string checked_buoy_text(const CheckedBuoy& buoy);

}  // namespace pathvane

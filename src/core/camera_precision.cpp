#include "core/camera_precision.h"

#include <charconv>

#include "core/course_geometry.h"
#include "core/sequence_logic.h"
#include "core/twips.h"
#include "core/uncertainty.h"

namespace pathvane {
namespace {

// The pixel span on the reference line level with a skier buoy.
std::optional<double> span_at(const Calibration& calibration, bool towards_camera, int buoy) {
  const double y = guide_line_course_y(towards_camera, calibration.course_y_sign(),
                                       course::skier_buoy_distance(buoy));
  const auto span =
      lateral_span(calibration.coefficients, course::kReferenceLineX, y, twips::kPerPixel);
  // A pixel wider than any course says only that the set-up is unusable.
  if (span && *span > course::kLength) return std::nullopt;
  return span;
}

// Centimetres with one decimal, whatever the locale.
std::string centimetres(double metres) {
  char text[64];
  const auto written =
      std::to_chars(text, text + sizeof text, metres * 100, std::chars_format::fixed, 1);
  return std::string(text, written.ptr);
}

}  // namespace

CameraPrecision camera_precision(const Calibration& calibration, bool towards_camera) {
  CameraPrecision precision;
  precision.buoy1 = span_at(calibration, towards_camera, 1);
  precision.buoy6 = span_at(calibration, towards_camera, course::kSkierBuoys);
  // The farthest skier buoy is the first one a boat coming toward the camera meets.
  precision.farthest = span_at(calibration, true, 1);
  return precision;
}

std::vector<std::string> camera_precision_lines(const CameraPrecision& precision) {
  if (!precision.buoy1 || !precision.buoy6) {
    return {"Camera precision: this set-up does not place the skier buoys on the picture"};
  }
  std::vector<std::string> lines{
      "Camera precision: one capture pixel spans " + centimetres(*precision.buoy1) +
      " cm across the course at buoy 1 and " + centimetres(*precision.buoy6) + " cm at buoy 6"};
  if (precision.too_coarse()) lines.emplace_back(kCoarseCameraWarning);
  return lines;
}

}  // namespace pathvane

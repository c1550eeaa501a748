#pragma once
// What a set-up can tell about its camera before anything is measured: how much of the
// course across one capture pixel covers at the first and the last skier buoy, and
// whether half a pixel at the skier buoy farthest from the camera is more than a record
// limit can take.
#include <optional>
#include <string>
#include <vector>

#include "core/calibration.h"

namespace pathvane {

// Half a pixel at the farthest skier buoy beyond this many metres cannot settle a 20 cm
// limit reliably.
inline constexpr double kCoarsestHalfPixel = 0.05;

inline constexpr const char* kCoarseCameraWarning =
    "this camera cannot settle a 20 cm limit reliably: film with a longer lens or a higher "
    "resolution";

struct CameraPrecision {
  // The course-x width one capture pixel covers on the boat's reference line level with
  // skier buoy 1 and skier buoy 6 of the run's direction, and with the skier buoy farthest
  // from the camera, metres; nothing where the set-up has no image.
  std::optional<double> buoy1, buoy6, farthest;
  bool too_coarse() const { return farthest && *farthest / 2 > kCoarsestHalfPixel; }
};

// The precision of a set-up for a boat coming toward the camera or going away from it.
CameraPrecision camera_precision(const Calibration& calibration, bool towards_camera);

// What the setup screen shows: the spans in centimetres, one decimal, and the warning
// when the camera is too coarse.
std::vector<std::string> camera_precision_lines(const CameraPrecision& precision);

}  // namespace pathvane

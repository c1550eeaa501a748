#pragma once
// What the camera does to a picture point beyond the plane projective mapping: the lens
// bends it about the picture's centre (a one-parameter division model), and a swaying
// tower moves the whole picture by a small shift and roll after the set-up frame.
//
// Picture points are in the caller's own unit (twips of the capture, or video pixels).
// The picture frame says where the picture's centre is and how long one normalised unit
// is across and down, so that normalised coordinates measure equal lengths both ways (the
// pixels of a 720 x 480 video seen at 4:3 are narrower than tall) and the picture's corner
// lies at radius 1.
//
//   seen = shift(distort(ideal))        ideal = undistort(unshift(seen))
//
// where ideal is the point a distortion-free camera standing as at the set-up frame would
// show. The projective calibration works on ideal points.
#include <optional>

#include "core/projective.h"

namespace pathvane {

struct PicturePoint2 {
  double x = 0, y = 0;
};

struct PictureFrame {
  double centre_x = 0, centre_y = 0;  // the picture's centre, caller's unit
  double unit_x = 1, unit_y = 1;      // caller's units in one normalised unit, across and down

  // A picture width x height of the caller's unit whose content spans [0, width] x
  // [0, height] (pixel i covering [i, i + 1)), seen with pixels pixel_aspect times as wide
  // as they are tall.
  static PictureFrame of_picture(double width, double height, double pixel_aspect = 1.0);
  // The 800 x 600 capture in twips (the centre of capture pixel j at 15 j), for a video
  // seen at display_aspect (width over height).
  static PictureFrame of_capture_twips(double display_aspect = 4.0 / 3.0);

  PicturePoint2 to_normal(PicturePoint2 p) const;
  PicturePoint2 from_normal(PicturePoint2 n) const;
};

// The division model: ideal = seen / (1 + k r^2), r the seen point's normalised radius.
// k < 0 is barrel distortion (the corners drawn in by about -k of their radius), k > 0
// pincushion.
struct DivisionLens {
  double k = 0;

  PicturePoint2 undistort(const PictureFrame& frame, PicturePoint2 seen) const;
  // The seen point of an ideal one; nothing when the model has no such point (far beyond
  // the picture for a strong pincushion).
  std::optional<PicturePoint2> distort(const PictureFrame& frame, PicturePoint2 ideal) const;
};

// The camera's move since the set-up frame: the picture shifted by dx, dy (caller's unit)
// and turned by roll (radians, clockwise on the picture as y runs down) about its centre.
struct CameraShift {
  double dx = 0, dy = 0, roll = 0;

  // Where a point of the set-up frame's picture stands on the moved picture, and back.
  PicturePoint2 apply(const PictureFrame& frame, PicturePoint2 p) const;
  PicturePoint2 remove(const PictureFrame& frame, PicturePoint2 p) const;
};

// Lens and shift together, and the projective mapping through them.
struct PictureCorrection {
  PictureFrame frame;
  DivisionLens lens;
  CameraShift shift;

  PicturePoint2 to_ideal(PicturePoint2 seen) const;
  std::optional<PicturePoint2> to_seen(PicturePoint2 ideal) const;
};

// A seen picture point to the course through coefficients solved from ideal points, and
// a course point to where it is seen; nothing where the mapping has no image.
std::optional<MappedPoint> corrected_picture_to_course(const Coefficients& c,
                                                       const PictureCorrection& correction,
                                                       PicturePoint2 seen);
std::optional<PicturePoint2> corrected_course_to_picture(const Coefficients& c,
                                                         const PictureCorrection& correction,
                                                         double course_x, double course_y);

}  // namespace pathvane

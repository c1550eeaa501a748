#pragma once
// How far the deviation measured at each skier buoy can be trusted.
//
// A buoy's figure is the mean of the deviations read in its frames. It can be off for
// four reasons, each worked out here in metres across the course:
//  (a) placing: the measurement line moves in steps, so it can stand up to half a step
//      from the boat's centre; half a step is turned into metres through the calibration
//      at each point where the line was read, and the largest of them is kept (a boat
//      holding its line lands on the same side of a step in every frame, so this does
//      not average out over the frames);
//  (b) calibration: each gate mark can stand up to half a step from its buoy, across or
//      along the picture. Each of the eight moves (four marks, two directions) is made
//      in both senses, the mapping solved again and the buoy's recorded points mapped
//      again; the larger change of the buoy's mean counts for the move, and the eight
//      are combined as the root of the sum of their squares (independent errors, never
//      less than the largest of them);
//  (c) rounding: every sample is stored to the whole centimetre and the mean printed to
//      the millimetre: 5.5 mm;
//  (d) spread: the standard error of the mean of the stored samples, with three samples
//      or more.
// When the set-up's check measured its camera, (b) moves each mark by what was measured
// instead: half the step the marks were placed in (an eighth of a pixel with the loupe's
// fine steps, half a pixel for a mark snapped to a buoy), combined with the root mean square residual of
// the surveyed buoys found on the set-up frame (a distance on the picture: each direction
// takes its share, a root of two less); and a fifth part is added:
//  (e) lens: the lens correction's k moved by its standard error both ways, the buoy's
//      recorded points mapped again through it; the larger change of the buoy's mean.
// And where the camera's move was measured on each frame:
//  (f) sway: where the camera's move was measured on a frame and the line read through
//      it, twice the move's standard error (about 95 in 100 moves lie within it) in
//      metres through the calibration at the point read; the largest over the frames.
// The limits (a) and (c), and the spread (d), which holds the same frames' errors, are
// added: they hold in every frame of the buoy alike, and an official needs a figure the
// error stays within, not a typical error. The calibration (b), the lens (e) and the sway
// (f) come from independent measurements (the marks and buoys of the set-up frame, the
// rows of buoys' bend, each frame's still patches): they join as the root of the sum of
// their squares, never less than the largest of them, before being added to the rest.
//
// The cumulative deviation cum(b) adds the signed buoy figures dev(1) .. dev(b). The
// gate marks are the same for all buoys, so their effect is carried through the sum
// move by move (a mark that pushes every reading the same way partly cancels between
// buoys on opposite sides); the other parts come from different frames and so are
// independent between buoys: they add as the root of the sum of their squares. The
// calibration part is then added to the rest as for one buoy.
#include <array>
#include <optional>
#include <vector>

#include "core/projective.h"
#include "core/run_state.h"

namespace pathvane {

// Rounding of a buoy's figure: samples stored to whole centimetres, the mean printed to
// whole millimetres.
inline constexpr double kSampleRounding = 0.005;
inline constexpr double kPrintedRounding = 0.0005;
inline constexpr double kRounding = kSampleRounding + kPrintedRounding;
// The spread counts from this many samples on.
inline constexpr int kSpreadMinimumSamples = 3;

// A point of the capture picture, twips.
struct PicturePoint {
  double x = 0, y = 0;
};

// What one buoy's figure was made from.
struct BuoyReadings {
  std::vector<PicturePoint> points;  // where the line crossed the guide line in each frame
  std::vector<double> stored;        // the stored deviations the mean is made of, metres
  // The standard error of the camera's move at each point, twips (none, or 0: the move
  // was not measured there).
  std::vector<double> sway_twips;
};

// The share of the camera's move's standard error that bounds it: about 95 in 100.
inline constexpr double kSwayErrorFactor = 2.0;

// The uncertainty of one buoy's mean deviation and its parts, metres.
struct BuoyUncertainty {
  bool known = false;      // false: no reading, or the calibration cannot map them
  double placing = 0;      // (a)
  double calibration = 0;  // (b)
  double rounding = 0;     // (c)
  double spread = 0;       // (d)
  double lens = 0;         // (e)
  double sway = 0;         // (f)
  double total = 0;        // (a) + (c) + (d) + root of the sum of the squares of (b), (e), (f)
};

struct PassUncertainty {
  std::array<BuoyUncertainty, kBuoyCount> buoys{};  // buoy b at index b - 1
  // The uncertainty of cum(b) over the buoys that have readings up to b; nothing when a
  // buoy up to b has readings whose uncertainty is not known.
  std::array<std::optional<double>, kBuoyCount> cumulative{};
};

// How far the course x of a picture point moves when the point moves by half a step
// left or right (the larger of the two), metres; nothing where the mapping has no image.
std::optional<double> half_step_span(const Coefficients& c, PicturePoint p, double step_twips);

// The course-x width of a picture span of width_twips centred on the picture point of a
// course point, metres: how much of the course across one capture pixel covers there.
std::optional<double> lateral_span(const Coefficients& c, double course_x, double course_y,
                                   double width_twips);

// What the set-up's check measured of its calibration. Left as made, (b) is worked from
// half the line's step, as for marks placed by whole pixels with nothing measured.
struct CalibrationEvidence {
  double mark_step_twips = 0;            // the step the marks were placed in; 0: the line's
  std::optional<double> buoy_rms_twips;  // the found buoys' residual, root mean square
  SetupLens lens;                        // the lens the readings are mapped through
};

// The uncertainty of every buoy and of the cumulative deviation. The gate marks and
// survey values are points 1..4 (index 0 unused); in_use are the coefficients the
// readings were taken with; towards_camera gives the sign of each buoy in the cumulative
// sum; step_twips is the step in which the line and the marks are placed.
PassUncertainty pass_uncertainty(const std::array<CalibrationPoint, 5>& gate,
                                 const Coefficients& in_use,
                                 const std::array<BuoyReadings, kBuoyCount>& readings,
                                 bool towards_camera, double step_twips,
                                 const CalibrationEvidence& evidence = {});

// The same for a measured pass: the readings of each buoy are the recorded samples filed
// under it, with the stored deviations of the buoy; the evidence is the calibration's.
PassUncertainty pass_uncertainty(const RunState& state, double step_twips);

// An uncertainty as the report prints it and the verdict uses it: rounded up to whole
// centimetres, in millimetres (so 0.0123 m gives 20). Nothing for a figure that is not a
// usable number.
std::optional<long long> uncertainty_mm(double metres);

}  // namespace pathvane

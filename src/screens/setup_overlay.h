#pragma once
// What the setup screen draws over its picture: marker crosses, the gate circles, the
// course's boat-guide crosses, the accuracy lattice and, after E&xit, the large crosses
// and the gate sides. Nothing is kept as pixels: every paint draws afresh from the
// calibration and this short list of what is on show.
#include <array>
#include <optional>

#include "core/accuracy.h"
#include "core/calibration.h"
#include "core/run_state.h"

class QPainter;

namespace pathvane {

class Magnifier;
class SetupCameraCheck;

class SetupOverlay {
 public:
  // A marker cross's arm per gate buoy, in the order of kGateBuoys; none where no cross.
  std::array<std::optional<double>, 4> crosses{};
  bool gate_circles = false;
  std::optional<double> course_arm;        // the boat-guide buoys' crosses, "Show Course"
  bool leaving_frame = false;              // large crosses and the gate sides, after E&xit
  std::optional<AccuracyLattice> lattice;  // the accuracy lines across the course

  // Paints it over the picture, gate circles of cross_radius; the camera check's marks
  // go over the crosses and under what E&xit leaves.
  void paint(QPainter& painter, const Calibration& calibration, double cross_radius,
             const SetupCameraCheck& camera_check) const;

  // In the loupe, each placed mark as a fine cross at its exact, fractional place,
  // whatever is drawn over the picture.
  static void paint_loupe_marks(QPainter& painter, const Calibration& calibration,
                                const Magnifier& loupe);
};

}  // namespace pathvane

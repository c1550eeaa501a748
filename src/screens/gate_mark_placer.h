#pragma once
// The four gate marks of the setup screen as the operator places them: a click puts the
// chosen buoy's mark, the micro-adjust arrows nudge it, and with the grid locked every
// mark moves by as much as the chosen one. Each mark moved shows in its boxes and as a
// marker cross, and keeps the step it was placed in (the calibration's mark steps).
#include <functional>
#include <optional>

#include "core/calibration.h"

namespace pathvane {

class GatePointBoxes;
class SetupOverlay;

class GateMarkPlacer {
 public:
  // cross_size: the arm of a new marker cross (twips); redraw: the overlay has changed.
  GateMarkPlacer(Calibration& calibration, GatePointBoxes& boxes, SetupOverlay& overlay,
                 std::function<int()> cross_size, std::function<void()> redraw);

  // The chosen mark goes to (x, y), placed in a step of step twips.
  void place(GateBuoy chosen, double x, double y, double step, bool locked);
  // The chosen mark (every mark, locked) moves by (dx, dy), a step as large as the move.
  void nudge(std::optional<GateBuoy> chosen, double dx, double dy, bool locked);
  // A mark typed in its boxes: the mark and its cross move, to a whole pixel's step.
  void move(GateBuoy buoy, double x, double y);

 private:
  // A mark moved: its boxes show it, then it moves.
  void update(GateBuoy buoy, double x, double y);
  double& step_of(GateBuoy buoy);

  Calibration& calibration_;
  GatePointBoxes& boxes_;
  SetupOverlay& overlay_;
  std::function<int()> cross_size_;
  std::function<void()> redraw_;
};

}  // namespace pathvane

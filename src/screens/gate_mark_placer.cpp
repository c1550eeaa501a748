/*
 * Moves the four gate marks in the calibration and keeps each mark's boxes, its marker cross and
 * its mark step in line with it. place and nudge decide which marks move and by how much. Each
 * moved mark goes through update, which writes its boxes and then calls move. move stores the
 * position, sets the step back to one pixel, gives the mark a fresh cross and asks for a redraw.
 * The callers write the step after that, so their step replaces the pixel step.
 */
#include "screens/gate_mark_placer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/gate_point_boxes.h"
#include "screens/setup_overlay.h"

namespace pathvane {
namespace {

constexpr double kPixelTwips = 15;  // one pixel of the capture picture

}  // namespace

GateMarkPlacer::GateMarkPlacer(Calibration& calibration, GatePointBoxes& boxes,
                               SetupOverlay& overlay, std::function<int()> cross_size,
                               std::function<void()> redraw)
    : calibration_(calibration),
      boxes_(boxes),
      overlay_(overlay),
      cross_size_(std::move(cross_size)),
      redraw_(std::move(redraw)) {}

double& GateMarkPlacer::step_of(GateBuoy buoy) {
  return calibration_.mark_steps[static_cast<std::size_t>(point_number(buoy))];
}

void GateMarkPlacer::place(GateBuoy chosen, double x, double y, double step, bool locked) {
  // The offset is measured from the chosen mark's position before the loop moves it, so every
  // locked mark shifts by the same amount.
  const double dx = x - calibration_.point(chosen).screen_x;
  const double dy = y - calibration_.point(chosen).screen_y;
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration_.point(b);
    if (b == chosen) {
      update(b, x, y);
      // The step is written after update, because move has just set it back to one pixel.
      step_of(b) = step;
    } else if (locked) {
      update(b, p.screen_x + dx, p.screen_y + dy);
      // A mark that only follows the chosen one keeps the coarser of its own step and the chosen
      // step.
      step_of(b) = std::max(step_of(b), step);
    }
  }
}

void GateMarkPlacer::nudge(std::optional<GateBuoy> chosen, double dx, double dy, bool locked) {
  // The step is the larger part of the move: a nudge of (1.875, 0) gives a step of 1.875 twips.
  const double step = std::max(std::abs(dx), std::abs(dy));
  for (GateBuoy b : kGateBuoys) {
    const CalibrationPoint& p = calibration_.point(b);
    // With nothing chosen and the grid unlocked, no mark moves.
    if (!locked && chosen != b) continue;
    update(b, p.screen_x + dx, p.screen_y + dy);
    step_of(b) = step;
  }
}

void GateMarkPlacer::update(GateBuoy buoy, double x, double y) {
  boxes_.show_mark(buoy, x, y);
  move(buoy, x, y);
}

void GateMarkPlacer::move(GateBuoy buoy, double x, double y) {
  calibration_.point(buoy).screen_x = x;
  calibration_.point(buoy).screen_y = y;
  // A typed mark stands to a whole pixel; a placing that did better says so after this.
  step_of(buoy) = kPixelTwips;
  overlay_.crosses[static_cast<std::size_t>(buoy)] = cross_size_();
  redraw_();
}

}  // namespace pathvane

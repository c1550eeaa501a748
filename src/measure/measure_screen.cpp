/*
 * Constructs the measurement screen widget named "Measure", keeping a reference to the program.
 */
#include "measure/measure_screen.h"

#include "app/program.h"

namespace pathvane {

MeasureScreen::MeasureScreen(Program& program) : program_(program) {
  setObjectName("Measure");
  setWindowTitle("Form2");
}

}  // namespace pathvane

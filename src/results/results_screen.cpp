/*
 * Sets the results screen's object name and window title and keeps the program.
 */
#include "results/results_screen.h"

#include "app/program.h"

namespace pathvane {

ResultsScreen::ResultsScreen(Program& program) : program_(program) {
  setObjectName("Results");
  setWindowTitle("Slalom Pass Deviation");
}

}  // namespace pathvane

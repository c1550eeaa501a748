#pragma once
// The measuring cycle behind "Proceed to Measure".
namespace pathvane {

class Program;

// Checks the set-up, then shows each planned frame on the measurement screen in turn and
// stores what the operator records. Runs inside the click, yielding to the event loop
// while it waits for the operator.
void run_sequence(Program& program);

}  // namespace pathvane

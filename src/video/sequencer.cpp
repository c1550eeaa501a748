// Placeholder until the measuring cycle lands.
#include "video/sequencer.h"

namespace pathvane {

void run_sequence(Program&) {}

}  // namespace pathvane

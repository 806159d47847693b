// Recording fake of the jog moves the screens start.
#include "core/control/jog_moves.h"
#include "tests/fakes/call_log.h"

void Jog_ZeroSpindleAxis() { FakeCalls_Record("Jog_ZeroSpindleAxis"); }

// Recording fake of the machine keys' cycle start, for tests that link the
// production screen's own keys (a quick-run slot key starts through it).
#include "tests/fakes/call_log.h"
#include "ui/machine_keys.h"

void KeyCmd_CycleStart(int state) { FakeCalls_Record("KeyCmd_CycleStart", {static_cast<double>(state)}); }

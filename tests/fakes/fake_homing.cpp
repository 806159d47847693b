// Recording fake of homing and go-to-zero, for tests of the keys that ask
// for them.
#include "screens/production/homing.h"
#include "tests/fakes/call_log.h"

void Homing_RunAxis(int n) { FakeCalls_Record("Homing_RunAxis", {static_cast<double>(n)}); }
void Homing_GoToZero(int n) { FakeCalls_Record("Homing_GoToZero", {static_cast<double>(n)}); }
void Homing_SetWorkZeroAll(int n) { FakeCalls_Record("Homing_SetWorkZeroAll", {static_cast<double>(n)}); }

// Recording fake of the on-screen keypad.
#include "ui/keypad.h"
#include "tests/fakes/call_log.h"

void Keypad_NextLayout() { FakeCalls_Record("Keypad_NextLayout"); }

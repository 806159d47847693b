// Recording fake of the panel's key scan set-up and LED test
// (core/control/panel_scan.cpp).
#include "core/control/panel_scan.h"
#include "tests/fakes/call_log.h"

void Card_InitKeyScan() { FakeCalls_Record("Card_InitKeyScan"); }
void Io_LedTest() { FakeCalls_Record("Io_LedTest"); }

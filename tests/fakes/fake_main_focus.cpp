// Recording fake of the production screen's focus marking.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_Refresh() { FakeCalls_Record("MainScr_Refresh"); }

// Recording fake of the production screen's override live edit.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_EditOverride() { FakeCalls_Record("MainScr_EditOverride"); }

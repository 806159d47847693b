// Recording fakes of the scanned-code handlers, for tests of the production
// screen's other modules.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_ScanOpen() { FakeCalls_Record("MainScr_ScanOpen"); }
void MainScr_ScanQueue() { FakeCalls_Record("MainScr_ScanQueue"); }

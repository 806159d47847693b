// Recording fakes of the production screen's page builders and panel
// requests that other modules define (the headless stand-ins of
// ui/headless/main_pages.cpp), for tests of the screen's own modules.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_ScanOpen() { FakeCalls_Record("MainScr_ScanOpen"); }
void MainScr_ScanQueue() { FakeCalls_Record("MainScr_ScanQueue"); }

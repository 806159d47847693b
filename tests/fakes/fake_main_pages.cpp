// Recording fakes of the production screen's page builders and panel
// requests that other modules define (the headless stand-ins of
// ui/headless/main_pages.cpp), for tests of the screen's own modules.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_EnterListPage() { FakeCalls_Record("MainScr_EnterListPage"); }
void MainScr_LeavePage() { FakeCalls_Record("MainScr_LeavePage"); }
void MainScr_SelectPage() { FakeCalls_Record("MainScr_SelectPage"); }
void MainScr_ScanOpen() { FakeCalls_Record("MainScr_ScanOpen"); }
void MainScr_KeyPage() { FakeCalls_Record("MainScr_KeyPage"); }
void MainScr_ScanQueue() { FakeCalls_Record("MainScr_ScanQueue"); }
void History_Page() { FakeCalls_Record("History_Page"); }
void WorkList_Page() { FakeCalls_Record("WorkList_Page"); }
void MainScr_Reset() { FakeCalls_Record("MainScr_Reset"); }
void MainScr_AxisRows() { FakeCalls_Record("MainScr_AxisRows"); }
void MainScr_SwitchPanel(int menu) { FakeCalls_Record("MainScr_SwitchPanel", {static_cast<double>(menu)}); }
void MainScr_RunMdiLine(int index) { FakeCalls_Record("MainScr_RunMdiLine", {static_cast<double>(index)}); }
void MainScr_HighlightField() { FakeCalls_Record("MainScr_HighlightField"); }
void MainScr_ClearMessage() { FakeCalls_Record("MainScr_ClearMessage"); }

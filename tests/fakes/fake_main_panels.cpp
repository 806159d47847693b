// Recording fakes of the production screen's panels (panel switch, position
// rows, tool list, page-entry handlers).
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

// Puts each panel and page call into the shared call log and does nothing else, so a test can
// check which calls came and in what order.
void MainScr_SwitchPanel(int menu) { FakeCalls_Record("MainScr_SwitchPanel", {static_cast<double>(menu)}); }
void MainScr_AxisRows() { FakeCalls_Record("MainScr_AxisRows"); }
// Takes no argument itself; the logged number is the MainScr_ProbeArmed answer read at the moment
// of the call.
void MainScr_ToolPanel() { FakeCalls_Record("MainScr_ToolPanel", {static_cast<double>(MainScr_ProbeArmed())}); }
void MainScr_ClearMessage() { FakeCalls_Record("MainScr_ClearMessage"); }
void MainScr_EnterListPage() { FakeCalls_Record("MainScr_EnterListPage"); }
void MainScr_LeavePage() { FakeCalls_Record("MainScr_LeavePage"); }
void MainScr_SelectPage() { FakeCalls_Record("MainScr_SelectPage"); }
void MainScr_KeyPage() { FakeCalls_Record("MainScr_KeyPage"); }
void MainScr_Reset() { FakeCalls_Record("MainScr_Reset"); }

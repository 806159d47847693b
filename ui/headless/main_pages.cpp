// Headless stand-ins for the production screen's request handlers and page
// builders that are not built yet: each request is printed and returns the
// screen to idle, so a stored request is not repeated every pass.
#include <cstdio>

#include "screens/production/main_screen.h"

namespace {
void Printed(const char* name) {
  std::printf("[headless] main screen: %s\n", name);
  std::fflush(stdout);
}
void Performed(const char* name) {
  Printed(name);
  gMainSubState = MAIN_SUB_IDLE;
}
}  // namespace

void MainScr_EnterListPage() { Performed("MainScr_EnterListPage"); }
void MainScr_LeavePage() { Performed("MainScr_LeavePage"); }
void MainScr_SelectPage() { Performed("MainScr_SelectPage"); }
void MainScr_ScanOpen() { Performed("MainScr_ScanOpen"); }
void MainScr_KeyPage() { Performed("MainScr_KeyPage"); }
void MainScr_ScanQueue() { Performed("MainScr_ScanQueue"); }
void History_Page() { Performed("History_Page"); }
void WorkList_Page() { Performed("WorkList_Page"); }

// Softkey requests of the panels, printed.
void MainScr_Reset() { Printed("MainScr_Reset"); }
void MainScr_AxisRows() { Printed("MainScr_AxisRows"); }
void MainScr_SwitchPanel(int) { Printed("MainScr_SwitchPanel"); }
void MainScr_RunMdiLine(int) { Printed("MainScr_RunMdiLine"); }

// The probe panel's multi-tool selection, until the panels exist.
int gMultiProbeArmed = 0;
void MainScr_ToolPanel() {}
// Listing highlight and message clear of the main loop, quiet (every pass).
void MainScr_HighlightField() {}
void MainScr_ClearMessage() {}

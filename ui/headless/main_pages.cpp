// Headless stand-ins for the production screen's request handlers and page
// builders that are not built yet: each request is printed and returns the
// screen to idle, so a stored request is not repeated every pass. The idle
// pass stays quiet.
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

void MainScr_TrackFocus() {}
void MainScr_Activate() { Performed("MainScr_Activate"); }
void MainScr_FocusUp() { Performed("MainScr_FocusUp"); }
void MainScr_FocusDown() { Performed("MainScr_FocusDown"); }
void MainScr_ValueEntry() { Performed("MainScr_ValueEntry"); }
void MainScr_Choice() { Performed("MainScr_Choice"); }
void MainScr_PageChoice() { Performed("MainScr_PageChoice"); }
void MainScr_EnterListPage() { Performed("MainScr_EnterListPage"); }
void MainScr_LeavePage() { Performed("MainScr_LeavePage"); }
void MainScr_CoordTablePage() { Performed("MainScr_CoordTablePage"); }
void MainScr_SelectPage() { Performed("MainScr_SelectPage"); }
void MainScr_ScanOpen() { Performed("MainScr_ScanOpen"); }
void MainScr_KeyPage() { Performed("MainScr_KeyPage"); }
void MainScr_ScanQueue() { Performed("MainScr_ScanQueue"); }
void History_Page() { Performed("History_Page"); }
void WorkList_Page() { Performed("WorkList_Page"); }
void Teach_FilePage() { Performed("Teach_FilePage"); }
void Teach_ShowSteps() { Performed("Teach_ShowSteps"); }
void MainScr_ParamPage(int) { Performed("MainScr_ParamPage"); }
void Teach_TypeChoice(int) { Performed("Teach_TypeChoice"); }

// Softkey requests of the panels, printed.
void MainScr_Reset() { Printed("MainScr_Reset"); }
void MainScr_AxisRows() { Printed("MainScr_AxisRows"); }
void MainScr_SwitchPanel(int) { Printed("MainScr_SwitchPanel"); }
void MainScr_StartLineKey(int) { Printed("MainScr_StartLineKey"); }
void MainScr_SetWorkZero(int) { Printed("MainScr_SetWorkZero"); }
void MainScr_RunMdiLine(int) { Printed("MainScr_RunMdiLine"); }
void MainScr_SubPanelKey(int) { Printed("MainScr_SubPanelKey"); }

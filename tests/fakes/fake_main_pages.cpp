// Recording fakes of the production screen's request handlers and page
// builders, for tests of the update pass and the window.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_TrackFocus() { FakeCalls_Record("MainScr_TrackFocus"); }
void MainScr_Activate() { FakeCalls_Record("MainScr_Activate"); }
void MainScr_FocusUp() { FakeCalls_Record("MainScr_FocusUp"); }
void MainScr_FocusDown() { FakeCalls_Record("MainScr_FocusDown"); }
void MainScr_ValueEntry() { FakeCalls_Record("MainScr_ValueEntry"); }
void MainScr_Choice() { FakeCalls_Record("MainScr_Choice"); }
void MainScr_PageChoice() { FakeCalls_Record("MainScr_PageChoice"); }
void MainScr_EnterListPage() { FakeCalls_Record("MainScr_EnterListPage"); }
void MainScr_LeavePage() { FakeCalls_Record("MainScr_LeavePage"); }
void MainScr_CoordTablePage() { FakeCalls_Record("MainScr_CoordTablePage"); }
void MainScr_SelectPage() { FakeCalls_Record("MainScr_SelectPage"); }
void MainScr_ScanOpen() { FakeCalls_Record("MainScr_ScanOpen"); }
void MainScr_KeyPage() { FakeCalls_Record("MainScr_KeyPage"); }
void MainScr_ScanQueue() { FakeCalls_Record("MainScr_ScanQueue"); }
void History_Page() { FakeCalls_Record("History_Page"); }
void WorkList_Page() { FakeCalls_Record("WorkList_Page"); }
void Teach_FilePage() { FakeCalls_Record("Teach_FilePage"); }
void Teach_ShowSteps() { FakeCalls_Record("Teach_ShowSteps"); }
void MainScr_ParamPage(int group) { FakeCalls_Record("MainScr_ParamPage", {static_cast<double>(group)}); }
void Teach_TypeChoice(int list) { FakeCalls_Record("Teach_TypeChoice", {static_cast<double>(list)}); }
void Teach_ResetProgram() { FakeCalls_Record("Teach_ResetProgram"); }

// Recording fakes of the teach pages that the production screen's update
// pass, window and teach-panel softkey call.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void Teach_FilePage() { FakeCalls_Record("Teach_FilePage"); }
void Teach_ShowSteps(int row) { FakeCalls_Record("Teach_ShowSteps", {static_cast<double>(row)}); }
void Teach_ResetProgram() { FakeCalls_Record("Teach_ResetProgram"); }
void MainScr_SubPanelKey(int index) { FakeCalls_Record("MainScr_SubPanelKey", {static_cast<double>(index)}); }

// Recording fakes of the production screen's focus marking, work-set
// choice and probe panel, for the pages that call them.
#include "core/machine/param_table.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

int gMultiProbeArmed = 0;

void MainScr_Refresh() { FakeCalls_Record("MainScr_Refresh"); }
void MainScr_ToolPanel() { FakeCalls_Record("MainScr_ToolPanel", {static_cast<double>(gMultiProbeArmed)}); }
void MainScr_WorkSetChoiceCb(int ok, int item) {
  FakeCalls_Record("MainScr_WorkSetChoiceCb", {static_cast<double>(ok), static_cast<double>(item)});
}

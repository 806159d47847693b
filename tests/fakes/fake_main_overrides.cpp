// Recording fake of the production screen's override live edit and setters.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_EditOverride() { FakeCalls_Record("MainScr_EditOverride"); }
void MainScr_SetFeedOverride(int percent) {
  FakeCalls_Record("MainScr_SetFeedOverride", {static_cast<double>(percent)});
}
void MainScr_SetSpindleOverride(int percent) {
  FakeCalls_Record("MainScr_SetSpindleOverride", {static_cast<double>(percent)});
}

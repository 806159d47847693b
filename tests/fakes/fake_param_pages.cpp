// Recording fakes of the production screen's parameter pages (parameter page
// and work-coordinate table), for tests of the update pass.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_CoordTablePage() { FakeCalls_Record("MainScr_CoordTablePage"); }
void MainScr_ParamPage(int group) { FakeCalls_Record("MainScr_ParamPage", {static_cast<double>(group)}); }

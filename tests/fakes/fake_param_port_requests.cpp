// Recording fakes of the requests the key handler makes of the parameter and
// port screens, for tests that run the key handler without those screens.
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "tests/fakes/call_log.h"

void ParamScr_SetSubState(int s) { FakeCalls_Record("ParamScr_SetSubState", {static_cast<double>(s)}); }
void ParamScr_AskGotoNumber() { FakeCalls_Record("ParamScr_AskGotoNumber"); }
void PortScr_SetSubState(int s) { FakeCalls_Record("PortScr_SetSubState", {static_cast<double>(s)}); }

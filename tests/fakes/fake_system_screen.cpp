// Recording fake of the system screen's requests: each call goes to the call log.
#include "screens/management/system_screen.h"
#include "tests/fakes/call_log.h"

void SysScr_SetSubState(int s) { FakeCalls_Record("SysScr_SetSubState", {static_cast<double>(s)}); }
void SysScr_Update() { FakeCalls_Record("SysScr_Update"); }

// Recording fake of the trail screen's requests: each call goes to the call log.
#include "screens/management/trail_screen.h"
#include "tests/fakes/call_log.h"

void TrailScr_SetSubState(int s) { FakeCalls_Record("TrailScr_SetSubState", {static_cast<double>(s)}); }
void TrailScr_Update() { FakeCalls_Record("TrailScr_Update"); }

// Recording fake of the message screen's requests: each call goes to the call log.
#include "screens/management/message_screen.h"
#include "tests/fakes/call_log.h"

void MsgScr_SetSubState(int s) { FakeCalls_Record("MsgScr_SetSubState", {static_cast<double>(s)}); }
void MsgScr_Update() { FakeCalls_Record("MsgScr_Update"); }

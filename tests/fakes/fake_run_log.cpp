// Recording fake of the run bookkeeping: timer and program-end calls logged.
#include "core/run_log.h"
#include "tests/fakes/call_log.h"

void RunLog_Timer(int mode) { FakeCalls_Record("RunLog_Timer", {static_cast<double>(mode)}); }
void RunLog_ProgramEnd(int code) { FakeCalls_Record("RunLog_ProgramEnd", {static_cast<double>(code)}); }

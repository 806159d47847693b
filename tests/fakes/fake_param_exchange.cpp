// Recording fake of the parameter exchange: the commit is logged.
#include "core/machine/param_exchange.h"
#include "tests/fakes/call_log.h"

void Param_CommitEdits() { FakeCalls_Record("Param_CommitEdits"); }
void Param_ExportSettingFile() { FakeCalls_Record("Param_ExportSettingFile"); }

void Param_CheckLimits() { FakeCalls_Record("Param_CheckLimits"); }
void Param_SetScreenHooks(const ParamScreenHooks&) {}

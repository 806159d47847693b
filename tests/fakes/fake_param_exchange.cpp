// Recording fake of the parameter exchange: the commit is logged.
#include "core/machine/param_exchange.h"
#include "tests/fakes/call_log.h"

void Param_CommitEdits(std::span<const ParamEdit>) { FakeCalls_Record("Param_CommitEdits"); }
int Param_ExportSettingFile(std::string&) {
  FakeCalls_Record("Param_ExportSettingFile");
  return PARAM_EXPORTED;
}

void Param_CheckLimits() { FakeCalls_Record("Param_CheckLimits"); }

// Recording fake of the macro variables: MacroVar_Read records ("MacroVar_Read",
// {n}) in the shared call log and answers through gFakeVarReadHook when set,
// else 0 with the value 0.0.
#include <functional>

#include "interp/macro_vars.h"
#include "tests/fakes/call_log.h"

std::function<int32_t(int32_t, double*)> gFakeVarReadHook;

int32_t MacroVar_Read(int32_t n, double* value) {
  FakeCalls_Record("MacroVar_Read", {static_cast<double>(n)});
  if (gFakeVarReadHook) return gFakeVarReadHook(n, value);
  *value = 0.0;
  return 0;
}

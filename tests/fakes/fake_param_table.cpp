// Fake of the parameter table module for tests of its readers: the table and
// the bounds-checked accessors only (no files, no fix-ups). Tests set
// gParamTable[n].value directly.
#include "core/machine/param_table.h"

#include "platform/convert.h"
#include "tests/fakes/call_log.h"

std::array<ParamRecord, PARAM_COUNT> gParamTable;

double Param_Get(int n) { return n >= 0 && n < PARAM_COUNT ? gParamTable[static_cast<size_t>(n)].value.load() : 0.0; }

int32_t Param_Int(int n) { return Conv_TruncI32(Param_Get(n)); }

void Param_Set(int n, double v) {
  if (n >= 0 && n < PARAM_COUNT) gParamTable[static_cast<size_t>(n)].value = v;
}

// Saving is recorded, never written.
int Param_SaveOne(int n) {
  FakeCalls_Record("Param_SaveOne", {static_cast<double>(n)});
  return 0;
}

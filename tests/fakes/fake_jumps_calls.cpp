// Stand-in for the jumps-and-calls module in tests: the repeat counters only.
#include "interp/parse/jumps_calls.h"

int32_t gRepeatLimit = 50000;
int32_t gRepeatCount = 1;

// ---- recording jumps and calls -------------------------------------------------
// Each records its name and arguments in the shared call log and returns its
// script's next result (default 1). gFakeJumpHook, when set, runs first with
// the name and the first argument, so a test can move the scanner and make a
// jump real.
#include <functional>
#include <string>

#include "tests/fakes/call_log.h"

std::function<void(const std::string&, int)> gFakeJumpHook;

namespace {
int Record(const std::string& name, std::initializer_list<double> args, int first) {
  FakeCalls_Record(name, args);
  if (gFakeJumpHook) gFakeJumpHook(name, first);
  return FakeCalls_Result(name, 1);
}
}  // namespace

int GcProg_Goto(int n) { return Record("GcProg_Goto", {double(n)}, n); }
int GcProg_WhileJump(int n) { return Record("GcProg_WhileJump", {double(n)}, n); }
int GcProg_EndJump(int n) { return Record("GcProg_EndJump", {double(n)}, n); }
int GcProg_Call(int p, int count, int startCount) {
  return Record("GcProg_Call", {double(p), double(count), double(startCount)}, p);
}
int GcProg_PassArgs(int p) { return Record("GcProg_PassArgs", {double(p)}, p); }
int GcProg_Return() { return Record("GcProg_Return", {}, 0); }
int GcProg_OpenAt(const char*, int offset) { return Record("GcProg_OpenAt", {double(offset)}, offset); }
void GcProg_ResetCalls(int startProg) { FakeCalls_Record("GcProg_ResetCalls", {double(startProg)}); }
void GcProg_ReportFileChanged() { FakeCalls_Record("GcProg_ReportFileChanged"); }

// Recording fake of the program index: locals of the programs a test marks
// as indexed, written by GcProg_SetLocals under the index's rules; every
// call is logged with (p, n, k).
#include "interp/parse/prog_index.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_prog_index.h"

std::set<int> gFakeIndexedPrograms;
std::map<int, std::vector<double>> gFakeLocals;

void GcProg_SetLocals(int p, int n, const double* values, int k) {
  FakeCalls_Record("GcProg_SetLocals", {static_cast<double>(p), static_cast<double>(n), static_cast<double>(k)});
  if (gFakeIndexedPrograms.count(p) == 0 || n < 0 || k < 0 || n + k > 50) return;
  auto& locals = gFakeLocals[p];
  locals.resize(50, 0.0);
  for (int i = 0; i < k; ++i) locals[static_cast<size_t>(n + i)] = values[i];
}

// ---- the parser's part: records, labels, frames and single locals ---------------
// Recorded as ("GcProg_AddProgram", {p, offset, line}), ("GcProg_AddLabel",
// {p, n, offset, line}), ("GcProg_PushFrame", {p, caller}) and
// ("GcProg_SetLocal", {p, n, v}); the lookups are not recorded.

std::map<int, int> gFakeCallers;

int GcProg_HeaderProgram(int n, int) { return n; }

ProgRecord* GcProg_AddProgram(int p, int offset, int line, const char*) {
  FakeCalls_Record("GcProg_AddProgram", {double(p), double(offset), double(line)});
  gFakeIndexedPrograms.insert(p);
  return nullptr;  // the record is opaque to the callers under test
}

void GcProg_AddLabel(int p, int n, int offset, int line, const char*) {
  FakeCalls_Record("GcProg_AddLabel", {double(p), double(n), double(offset), double(line)});
  gFakeIndexedPrograms.insert(p);
}

int GcProg_PushFrame(int p, int caller, int, int, int, const int32_t*, const double*, int, const char*) {
  FakeCalls_Record("GcProg_PushFrame", {double(p), double(caller)});
  if (gFakeIndexedPrograms.count(p) == 0) return 0;
  gFakeCallers[p] = caller;
  return 1;
}

int GcProg_Caller(int p) {
  auto it = gFakeCallers.find(p);
  return gFakeIndexedPrograms.count(p) == 0 || it == gFakeCallers.end() ? -1 : it->second;
}

int GcProg_SetCallerBlock(int p, int offset) {
  FakeCalls_Record("GcProg_SetCallerBlock", {double(p), double(offset)});
  return gFakeIndexedPrograms.count(p) != 0 ? 1 : 0;
}

void GcProg_SetBareCall(int p, bool bare) { FakeCalls_Record("GcProg_SetBareCall", {double(p), bare ? 1.0 : 0.0}); }

// The fake's locals are all set: no read is refused.
bool GcProg_LocalUnsetInBareCall(int, int) { return false; }

double GcProg_GetLocal(int p, int n) {
  auto it = gFakeLocals.find(p);
  if (it == gFakeLocals.end() || n < 0 || static_cast<size_t>(n) >= it->second.size()) return 0.0;
  return it->second[static_cast<size_t>(n)];
}

bool GcProg_ReadLocal(int p, int n, double& out) {
  out = GcProg_GetLocal(p, n);
  return true;
}

void GcProg_SetLocal(int p, int n, double v) {
  FakeCalls_Record("GcProg_SetLocal", {double(p), double(n), v});
  gFakeIndexedPrograms.insert(p);
  auto& locals = gFakeLocals[p];
  locals.resize(50, 0.0);
  if (n >= 0 && n < 50) locals[static_cast<size_t>(n)] = v;
}

std::set<int> gFakeLibraryPrograms;
int GcProg_IsLibrary(int p) { return gFakeLibraryPrograms.count(p) != 0 ? 1 : 0; }

int GcProg_IndexLibraries(std::vector<LibraryProblem>*) {
  FakeCalls_Record("GcProg_IndexLibraries");
  return 0;
}

void GcProg_SetLibraryReport(void (*)(const LibraryProblem&)) {}

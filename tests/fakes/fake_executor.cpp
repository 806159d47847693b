// Stand-in for the statement executor in tests: the modal tables only.
#include "interp/exec/executor.h"

std::array<double, WORD_COUNT> gModalWords{};
std::array<int32_t, MODAL_G_GROUPS> gPrevModalG{};
ModalM gModalM = Modal_None<MODAL_M_GROUPS>();

// ---- recording Interp_ExecStatement ------------------------------------------
// Records ("Interp_ExecStatement", {kind}) in the shared call log. The result
// comes from gFakeExecHook when set (which may also look at the block), else
// from the script of "Interp_ExecStatement" (default 0).
#include <functional>

#include "tests/fakes/call_log.h"

std::function<int(StatementKind)> gFakeExecHook;

StepResult Interp_ExecStatement(StatementKind kind) {
  FakeCalls_Record("Interp_ExecStatement", {static_cast<double>(kind)});
  return StepError(gFakeExecHook ? gFakeExecHook(kind) : FakeCalls_Result("Interp_ExecStatement", 0));
}

// Logged as ("Interp_PointBreakPastBlock").
void Interp_PointBreakPastBlock() { FakeCalls_Record("Interp_PointBreakPastBlock"); }

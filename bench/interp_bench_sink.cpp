// interp_bench's back end: the planner is a counting sink, so the figure is
// the interpreter's alone (see bench/interp_bench.cpp).
#include <atomic>
#include <cstdint>

#include "bench/interp_bench.h"
#include "core/machine/machine_state.h"
#include "interp/cutcomp/cutcomp.h"
#include "planner/lookahead.h"
#include "planner/move_submit.h"
#include "planner/special_segments.h"

namespace {
int64_t gSegments = 0;
int64_t gSpecials = 0;
}  // namespace

const char* InterpBench_Title() { return "interpreter alone, planner behind a counting sink"; }
const char* InterpBench_OutName() { return "segments"; }
bool InterpBench_WithPlanner() { return false; }

void InterpBench_BeginRun() {
  gSegments = gSpecials = 0;
  gStreamGo = 0;
}

int64_t InterpBench_EndRun() { return gSegments; }
void InterpBench_RunWaits() {}

// Like the real planner, the first queued move of a run starts streaming.
StepResult Plan_SubmitMoves() {
  gSegments += gCompOutCount;
  if (gCompOutCount > 0) gStreamGo.store(1, std::memory_order_release);
  return STEP_DONE;
}
StepResult Plan_QueueMarker() {
  ++gSpecials;
  return STEP_DONE;
}
StepResult Plan_QueueDwell(int32_t) {
  ++gSpecials;
  return STEP_DONE;
}
StepResult Plan_QueueOutputs(uint32_t, uint32_t, double) {
  ++gSpecials;
  return STEP_DONE;
}
StepResult Plan_SyncWait() { return STEP_DONE; }
void Plan_ResetLookAhead() {}
void Plan_Advance(int32_t) {}
void Plan_FinalFlush() {}

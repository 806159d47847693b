// Recording fake of the look-ahead driver: ("Plan_ResetLookAhead") and
// ("Plan_Advance", {flush}) in the shared call log; gFakePlanAdvanceHook runs
// at every Plan_Advance (a test's stand-in for the first node's release).
#include <functional>

#include "planner/lookahead.h"
#include "tests/fakes/call_log.h"

SegmentNode* gPlanCursor = nullptr;
SegmentNode* gPlanAnchor = nullptr;
int32_t gPlanWindowCount = 0;

std::function<void(int32_t)> gFakePlanAdvanceHook;

void Plan_ResetLookAhead() {
  FakeCalls_Record("Plan_ResetLookAhead");
  gPlanCursor = nullptr;
  gPlanAnchor = nullptr;
  gPlanWindowCount = 0;
}

void Plan_Advance(int32_t flush) {
  FakeCalls_Record("Plan_Advance", {static_cast<double>(flush)});
  if (gFakePlanAdvanceHook) gFakePlanAdvanceHook(flush);
}

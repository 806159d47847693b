// Recording fake of line and arc segment planning: keeps every call instead
// of queuing nodes, so producers can be checked call by call.
#include "tests/fakes/fake_seg_plan.h"

#include <cmath>

#include "tests/fakes/call_log.h"

std::vector<FakeLineCall> gFakeLineCalls;
std::vector<FakeArcCall> gFakeArcCalls;
int gFakeLineFailAt = -1;
int32_t gFakeLineResult = 0;
std::function<void(int)> gFakeLineHook;

namespace {
int gLineCallIndex = 0;
}

void Plan_SetScreenHooks(const PlanScreenHooks&) {}

void FakeSegPlan_Reset() {
  gFakeLineCalls.clear();
  gFakeArcCalls.clear();
  gFakeLineFailAt = -1;
  gFakeLineResult = 0;
  gFakeLineHook = nullptr;
  gLineCallIndex = 0;
}

StepResult Plan_EnqueueLine(int32_t motion, const AxisTable& start, AxisTable& delta, int32_t steps,
                         int32_t dominantAxis, double targetSpeed, double feed, const BlockState& block) {
  int index = gLineCallIndex++;
  if (gFakeLineHook) gFakeLineHook(index);
  if (index == gFakeLineFailAt) return StepError(gFakeLineResult);
  gFakeLineCalls.push_back({motion, start, delta, steps, dominantAxis, targetSpeed, feed, block.line});
  return STEP_DONE;
}

StepResult Plan_EnqueueArc(AxisTable& start, double x0, double y0, double x1, double y1,
                        const std::array<double, 3>& others, int32_t plane, int32_t direction, double feed,
                        const BlockState& block, int32_t chordMode) {
  gFakeArcCalls.push_back({start, x0, y0, x1, y1, others, plane, direction, feed, block.line, chordMode});
  return STEP_DONE;
}

// The rest of the module: the direct rapid's queue hand-over is logged in the
// shared call log; the checks answer as the module would for sound input.

void Plan_ResetRunNotes() { FakeCalls_Record("Plan_ResetRunNotes"); }

bool Plan_DirectRapidTakeUp(std::array<int64_t, AXIS_MAX>& pulses, const PlanPara&) {
  FakeCalls_Record("Plan_DirectRapidTakeUp", {static_cast<double>(pulses[0]), static_cast<double>(pulses[1]),
                                              static_cast<double>(pulses[2])});
  return true;
}

void Plan_HoldTailForDirectRapid(double feed) { FakeCalls_Record("Plan_HoldTailForDirectRapid", {feed}); }

bool Plan_SkipBeforeStartLine() { return false; }

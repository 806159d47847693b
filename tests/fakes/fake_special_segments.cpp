// Recording fake of the special segments: every call is logged with its
// arguments and answers its scripted result (0 when none is scripted).
#include "planner/special_segments.h"
#include "tests/fakes/call_log.h"

StepResult Plan_QueueMarker() {
  FakeCalls_Record("Plan_QueueMarker");
  return StepError(FakeCalls_Result("Plan_QueueMarker"));
}

StepResult Plan_QueueDwell(int32_t milliseconds) {
  FakeCalls_Record("Plan_QueueDwell", {static_cast<double>(milliseconds)});
  return StepError(FakeCalls_Result("Plan_QueueDwell"));
}

StepResult Plan_QueueOutputs(uint32_t mask, uint32_t values, double spindleSpeed) {
  FakeCalls_Record("Plan_QueueOutputs", {static_cast<double>(mask), static_cast<double>(values), spindleSpeed});
  return StepError(FakeCalls_Result("Plan_QueueOutputs"));
}

StepResult Plan_SyncWait() {
  FakeCalls_Record("Plan_SyncWait");
  return StepError(FakeCalls_Result("Plan_SyncWait"));
}

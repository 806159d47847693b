// Recording fake of move submission: logs each call with the segment count,
// keeps copies of the submitted segments and answers the scripted result.
#include "planner/move_submit.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_move_submit.h"

std::vector<CompSegment> gFakeSubmittedSegments;

StepResult Plan_SubmitMoves() {
  FakeCalls_Record("Plan_SubmitMoves", {static_cast<double>(gCompOutCount)});
  for (int i = 0; i < gCompOutCount && i < COMP_OUT_SIZE; ++i) gFakeSubmittedSegments.push_back(gCompOut[static_cast<size_t>(i)]);
  return StepError(FakeCalls_Result("Plan_SubmitMoves"));
}

// Recording fake of the tool-centre-point walk: Rtcp_StartLine and
// Rtcp_FollowArc are logged with the segment's end X, Y, Z; Rtcp_StartLine
// answers its scripted result (0 when none is scripted).
#include "planner/rtcp_transform.h"
#include "tests/fakes/call_log.h"

StepResult Rtcp_StartLine(const CompSegment& item) {
  FakeCalls_Record("Rtcp_StartLine", {item.end[0], item.end[1], item.end[2]});
  return StepError(FakeCalls_Result("Rtcp_StartLine"));
}

void Rtcp_FollowArc(const CompSegment& item) {
  FakeCalls_Record("Rtcp_FollowArc", {item.end[0], item.end[1], item.end[2]});
}

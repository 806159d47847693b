// Recording fake of the tool-centre-point state: switching on and off is
// logged (switch-on with the program position X..B it was given).
#include "planner/rtcp_state.h"
#include "tests/fakes/call_log.h"

void Rtcp_Enable(std::span<const double, AXIS_MAX> p) { FakeCalls_Record("Rtcp_Enable", {p[0], p[1], p[2], p[3], p[4]}); }
void Rtcp_Disable() { FakeCalls_Record("Rtcp_Disable"); }

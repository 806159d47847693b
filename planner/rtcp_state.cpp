// Tool-centre-point state (see rtcp_state.h).
#include "planner/rtcp_state.h"

RtcpState gRtcp;

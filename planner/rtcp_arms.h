// Tool-centre-point transforms of the jointed-arm structures: a two-link
// planar arm (D), a jointed arm with a fixed wrist length (E) and the same
// arm with a tool flange offset and a sixth joint (F). Results are joint
// angles in degrees.
#pragma once

#include <cstdint>

#include "planner/rtcp_transform.h"

// Each fills out and returns 0, or returns 117 (out untouched) when the arm
// cannot reach the pose or its geometry cannot be solved: D at the base axis,
// beyond its reach or with a link <= 0; E and F at d >= L3 + Lu - 2 or
// d <= |Lu - L3|, with fy = 0, a wrist length <= 0, the wrist centre on the
// base axis, or an angle whose cosine or sine leaves [-1, 1] by more than
// rounding. Read gRtcp's geometry; D also the elbow reached so far (Y axisPos).
// Program-run thread; never blocks, never allocates.
int32_t Rtcp_ArmD(const RtcpPose& pose, RtcpAxisPos& out);
int32_t Rtcp_ArmE(const RtcpPose& pose, RtcpAxisPos& out);
int32_t Rtcp_ArmF(const RtcpPose& pose, RtcpAxisPos& out);

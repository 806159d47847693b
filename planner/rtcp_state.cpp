// Tool-centre-point state (see rtcp_state.h): switching on and off, pose
// arithmetic, and taking the published geometry into the run's working copy.
#include "planner/rtcp_state.h"

#include <cmath>
#include <limits>

#include "core/machine/plan_para.h"
#include "platform/convert.h"

// Shared by the mode switch, the line walk and the transforms; axes[].axisPos is where the walk
// has brought the axes, pose where the tool tip is.
RtcpState gRtcp;

int32_t Rtcp_MachineTypeOf(double parameter30) {
  // Summed in 64 bits because 7400 plus a large int32 would overflow; the lowest int32 plus 7400
  // still fits, so just the top is clamped. 145.9 gives 7545.
  int64_t t = int64_t{RTCP_MACHINE_TYPE_BASE} + Conv_TruncI32(parameter30);
  if (t > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

void Rtcp_UseGeometry() {
  const RtcpGeometry& g = PlanPara_Current().rtcp;
  gRtcp.machineType = g.machineType;
  gRtcp.step = g.step;
  for (size_t r = 0; r < RTCP_AXES; ++r) {
    gRtcp.axes[r].offset = g.offset[r];
    gRtcp.axes[r].axisDir = g.axisDir[r];
  }
}

void Rtcp_Enable(std::span<const double, AXIS_MAX> programPos) {
  Rtcp_UseGeometry();
  RtcpPose& p = gRtcp.pose;
  p.toolLength = 0;
  p.toolLengthDelta = 0;
  for (size_t a = 0; a < RTCP_WALKED; ++a) gRtcp.axes[a].axisPos = programPos[a];
  p.x = programPos[0];
  p.y = programPos[1];
  p.z = programPos[2];
  p.a = programPos[3];
  p.b = programPos[4];
  p.active.store(1);
}

void Rtcp_Disable() {
  RtcpPose& p = gRtcp.pose;
  p.active.store(0);
  p.x = gRtcp.axes[RTCP_X].axisPos;
  p.y = gRtcp.axes[RTCP_Y].axisPos;
  // Undoes the pass-through transform, which adds the tool length to z: axis at 150 with length 50
  // gives z 100.
  p.z = gRtcp.axes[RTCP_Z].axisPos - p.toolLength;
  p.a = gRtcp.axes[RTCP_A].axisPos;
  p.b = gRtcp.axes[RTCP_B].axisPos;
  p.c = gRtcp.axes[RTCP_C].axisPos;
}

RtcpPose Rtcp_PoseAdd(const RtcpPose& pose) {
  RtcpPose r = pose;
  r.x += pose.dir[0];
  r.y += pose.dir[1];
  r.z += pose.dir[2];
  r.a += pose.dir[3];
  r.b += pose.dir[4];
  r.c += pose.dir[5];
  r.toolLength += pose.toolLengthDelta;
  return r;
}

// dir stays unscaled, since the walk multiplies it by the fraction covered. (3, 4, 0, 0, 0, 0)
// gives lineLength 5; all zeros give 0, which Rtcp_StartLine ends without a move.
RtcpPose Rtcp_NormaliseDirection(const RtcpPose& pose) {
  RtcpPose r = pose;
  double sum = 0;
  for (double d : pose.dir) sum += d * d;
  r.lineLength = std::sqrt(sum);
  return r;
}

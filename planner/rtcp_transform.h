// Tool-centre-point transforms and the walk of a line in tool space: a
// tool-tip pose becomes machine axis positions for the structure of
// parameter 30, and a line move is walked in steps of parameter 31, each step
// transformed and queued as a pulse-exact line node.
#pragma once

#include <array>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "interp/cutcomp/cutcomp.h"
#include "planner/rtcp_state.h"

// Machine positions X, Y, Z, A, B, C (rotary structures) or joint angles in
// degrees (arms).
using RtcpAxisPos = std::array<double, RTCP_AXES>;
using RtcpVec = std::array<double, 3>;

enum RtcpFamily : int32_t {
  RTCP_PASS_THROUGH = 0,
  RTCP_FAMILY_A,  // both rotations turn the tool-tip point
  RTCP_FAMILY_B,  // both rotations turn the tool offset vector
  RTCP_FAMILY_C,  // A turns the offset vector, B the tool-tip point
  RTCP_FAMILY_D,  // two-link planar arm
  RTCP_FAMILY_E,  // jointed arm, fixed wrist length
  RTCP_FAMILY_F,  // jointed arm with a tool flange offset
};

// ERR_RTCP_NOT_COMPUTABLE: bad step, bad geometry, an unreachable or
// non-finite target; the run ends at the block's line.
// More steps than this in one line is taken for a step too small to mean it.
inline constexpr int64_t RTCP_MAX_STEPS = 100'000'000;
// An axis direction of A-C must be a unit vector within this much.
inline constexpr double RTCP_AXIS_DIR_TOLERANCE = 0.001;

RtcpFamily Rtcp_FamilyOf(int32_t machineType);

// Turn of v about the unit direction d by phi degrees; a positive angle turns
// clockwise seen from the tip of d: turn((1,0,0), (0,0,1), 90) = (0,-1,0).
RtcpVec Rtcp_Turn(const RtcpVec& v, const RtcpVec& d, double phiDeg);

// Machine positions of the pose for gRtcp's structure and geometry; status
// := 0, or 117 when an arm cannot reach the pose. Any thread that owns gRtcp
// (the program-run thread); never blocks, never allocates.
RtcpAxisPos Rtcp_Transform(const RtcpPose& pose);

// Transforms gRtcp.pose and drops the result: refreshes the status only.
// Program-run thread; no blocking, no allocation.
void Rtcp_TransformCurrent();

// Distance walked along the current line (program-run thread).
extern double gRtcpWalked;

// Starts and walks one line item of a block while the mode is on. 0 when the
// whole line was walked; 58 when the step, the geometry or a target cannot
// be computed (one line printed naming the cause; nothing queued for a bad
// step, geometry or end point, the steps before a failing one stay queued);
// 101 on a stop; else the first non-zero result of the queue.
// Program-run thread; blocks while the queue is full; no allocation.
StepResult Rtcp_StartLine(const CompSegment& item);

// The walk of the line that Rtcp_StartLine set up (called only by it).
StepResult Rtcp_InterpolateLine(const CompSegment& item);

// One walked step in machine terms, handed to the queue.
struct RtcpStep {
  std::array<double, AXIS_MAX> delta{};    // whole pulses in machine units; 0 for absent axes
  std::array<int64_t, AXIS_MAX> pulses{};
  int32_t lead = 0;                        // first axis with the most pulses
  double toolDistance = 0;                 // tool-space distance since the last hand-over; 0 = pickup
};

// Queues the step as a feed line from the walked axis positions (before the
// step) plus the block's offsets, at the speed that moves the tip at F:
// F * |delta| / toolDistance, at most max(F, parameter 63) (F for a pickup).
// Returns the queue's result. Program-run thread; blocks while the queue is
// full; no allocation.
StepResult Rtcp_QueueStep(const CompSegment& item, const RtcpStep& step);

// Keeps the pose and the walked axis positions with an arc that move
// submission queued the ordinary way while the mode is on: the pose moves to
// the arc's end in program coordinates, the axis positions by the arc's
// machine travel in whole pulses. The next line starts from there (with a
// pickup move where the structure needs one). Does nothing while the mode
// is off. Program-run thread; no blocking, no allocation.
void Rtcp_FollowArc(const CompSegment& item);

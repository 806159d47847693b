// Tool-centre-point mode state: machine structure and geometry, the current
// tool-tip pose, the pose at the start of the current line, the axis
// positions the walk has reached and the status word. The parameter rebuild
// loads the fixed values; the #1994 writer switches the mode.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"

inline constexpr int32_t RTCP_MACHINE_TYPE_BASE = 7400;
inline constexpr int32_t RTCP_STATUS_UNREACHABLE = 117;

struct RtcpPose {
  double x = 0, y = 0, z = 0;  // tool tip, program coordinates
  double a = 0, b = 0, c = 0;  // rotary angles, degrees
  double feed = 0;             // units per minute
  std::array<double, 6> dir{};  // change over the current line; dir[5] stays 0
  double toolLength = 0;
  double toolLengthDelta = 0;
  double lineLength = 0;
  std::atomic<int32_t> active{0};  // read by move submission on the run thread

  RtcpPose() = default;
  RtcpPose(const RtcpPose& o) { *this = o; }
  RtcpPose& operator=(const RtcpPose& o) {
    x = o.x; y = o.y; z = o.z; a = o.a; b = o.b; c = o.c; feed = o.feed; dir = o.dir;
    toolLength = o.toolLength; toolLengthDelta = o.toolLengthDelta; lineLength = o.lineLength;
    active.store(o.active.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
};

struct RtcpAxis {
  std::array<double, 3> offset{};
  std::array<double, 3> axisDir{};
  double axisPos = 0;
};

enum RtcpAxisIndex { RTCP_X = 0, RTCP_Y, RTCP_Z, RTCP_A, RTCP_B, RTCP_C };

inline constexpr int RTCP_AXES = 6;     // X, Y, Z, A, B, C records
inline constexpr int RTCP_WALKED = 5;   // the walk moves X..B; C's axisPos stays 0

struct RtcpState {
  int32_t machineType = RTCP_MACHINE_TYPE_BASE;
  double step = 0;
  std::array<RtcpAxis, 6> axes{};
  RtcpPose pose;
  RtcpPose startPose;
  int32_t status = 0;
};

// The program-run thread owns everything in gRtcp except pose.active, which
// the parameter rebuild also writes (GUI thread). The structure, step and
// geometry are copied in from the published planner record (Rtcp_UseGeometry)
// at switch-on and at the start of every line, so a rebuild during a walk
// takes effect at the next line, never between two steps.
extern RtcpState gRtcp;

// ---- fixed values from the parameters ---------------------------------------

// The structure and geometry parameters (param_numbers.h). Record r (0..5 =
// X..C) takes its offset x, y, z from 452+r, 458+r, 464+r; the A and B
// records their axis direction from 470+r, 476+r, 482+r (473/479/485 and
// 474/480/486). The arms use the same grid: L1 = sr = p458, L2 = p459,
// sz = p464, Lu = p465, fy = p460, fz = p466, T = p468, flange offset
// o = (p457, p463, p469).

// What the parameter rebuild loads; published inside the planner record.
struct RtcpGeometry {
  int32_t machineType = RTCP_MACHINE_TYPE_BASE;  // 7400 + trunc(parameter 30)
  double step = 0;                               // parameter 31
  std::array<std::array<double, 3>, RTCP_AXES> offset{};
  std::array<std::array<double, 3>, RTCP_AXES> axisDir{};
};

// 7400 + trunc(value), saturating (NaN counts as 0).
int32_t Rtcp_MachineTypeOf(double parameter30);

// The geometry from parameter values, get(n) giving parameter n.
template <class Get>
RtcpGeometry Rtcp_GeometryFromParams(Get get) {
  RtcpGeometry g;
  g.machineType = Rtcp_MachineTypeOf(get(PARAM_RTCP_STRUCTURE));
  g.step = get(PARAM_RTCP_STEP);
  for (int r = 0; r < RTCP_AXES; ++r) {
    for (int i = 0; i < 3; ++i) {
      g.offset[static_cast<size_t>(r)][static_cast<size_t>(i)] = get(PARAM_RTCP_OFFSET[static_cast<size_t>(i)] + r);
    }
  }
  for (int r = RTCP_A; r <= RTCP_B; ++r) {
    for (int i = 0; i < 3; ++i) {
      g.axisDir[static_cast<size_t>(r)][static_cast<size_t>(i)] = get(PARAM_RTCP_AXIS_DIR[static_cast<size_t>(i)] + r);
    }
  }
  return g;
}

// Copies the published geometry (the planner record's copy) into gRtcp:
// machineType, step and every record's offset and axisDir. Program-run
// thread; never blocks, never allocates.
void Rtcp_UseGeometry();

// ---- the mode and the poses -------------------------------------------------

// Switch on at the program position X, Y, Z, A, B: tool length 0, the walked
// axis positions and the pose's x..b := that position (c kept), active := 1;
// takes the published geometry. Program-run thread; no blocking, no allocation.
void Rtcp_Enable(std::span<const double, AXIS_MAX> programPos);

// Switch off: active := 0, the pose reloaded from the walked axis positions
// (z less the tool length; c from the C record, which the walk never moves).
// Program-run thread; no blocking, no allocation.
void Rtcp_Disable();

// The pose advanced by one whole direction (x..c += dir, toolLength += delta).
// Pure; any thread.
RtcpPose Rtcp_PoseAdd(const RtcpPose& pose);

// The pose with lineLength := |dir| over all six entries (degrees count like
// length units). Pure; any thread.
RtcpPose Rtcp_NormaliseDirection(const RtcpPose& pose);

// ---- the #1994 write (functions: planner/rtcp_mode.h) --------------------------

inline constexpr const char* RTCP_FILE_NAME = "rtcp.txt";


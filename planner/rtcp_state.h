// Tool-centre-point mode state: machine structure and geometry, the current
// tool-tip pose, the pose at the start of the current line, the axis
// positions the walk has reached and the status word. The parameter rebuild
// loads the fixed values; the #1994 writer switches the mode.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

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

struct RtcpState {
  int32_t machineType = RTCP_MACHINE_TYPE_BASE;
  double step = 0;
  std::array<RtcpAxis, 6> axes{};
  RtcpPose pose;
  RtcpPose startPose;
  int32_t status = 0;
};

extern RtcpState gRtcp;

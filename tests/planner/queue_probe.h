// Copies of queued nodes for tests that also include the compensation header
// (its segment kinds and the queue's kind bits share names, so such a test
// cannot include the queue's header itself).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/machine/machine_state.h"

struct ProbeNode {
  bool isLine = false;
  bool isFeed = false;    // line: feed move; arc: counter-clockwise
  int axisOrPlane = 0;    // kind bits 4-6
  uint8_t kindFlags = 0;
  uint8_t waitFlags = 0;
  int32_t steps = 0;
  int32_t backlash = 0;
  int32_t line = 0;  // block line
  std::array<double, 7> delta{};
  std::array<double, AXIS_MAX> start{};
  std::array<int32_t, AXIS_MAX> axisSense{};
  double feed = 0, targetSpeed = 0, accel = 0, length = 0, radius = 0;
  bool finite = true;  // every double of the node is finite
};

// The queue from head to tail.
std::vector<ProbeNode> Probe_Nodes();
// Appends a held marker (special, not ready) with these senses and wait flags,
// as the sync wait leaves at the tail.
void Probe_AppendHeldMarker(const std::array<int32_t, AXIS_MAX>& sense, uint8_t waitFlags);
// SegQueue_Clear.
void Probe_Clear();
// Pulses per machine axis that the node moves (a line's travel, an arc's end
// minus start on its plane axes plus its other axes).
std::array<int64_t, AXIS_MAX> Probe_Pulses(const ProbeNode& n, const std::array<double, AXIS_MAX>& ppu);

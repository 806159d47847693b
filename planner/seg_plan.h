// Line and arc segment planning: one pulse-exact move becomes queued segment
// nodes with per-axis travel and directions, length, the target speed after
// the per-axis limits, the acceleration and, before a line that reverses an
// axis, a backlash take-up node; arcs become a native arc node or chords.
#pragma once

#include <array>
#include <cstdint>

#include "interp/block_state.h"

// Queues one line. start and delta are in machine order; delta holds whole
// pulses in units (a tapping move writes the spindle axis's travel into it);
// steps is the dominant axis's pulse count; motion 0 rapid, 1 feed.
// 0 (queued, skipped before the start line, or drawn in a preview run),
// 8 (no node), 101 or -2 (stop or pause while the queue is full).
// Program-run thread; blocks while the queue is full.
int32_t Plan_EnqueueLine(int32_t motion, const AxisTable& start, AxisTable& delta, int32_t steps,
                         int32_t dominantAxis, double targetSpeed, double feed, const BlockState& block);

// Queues one arc from start (machine position, advanced in place by each
// chord); x0, y0, x1, y1 are start and end relative to the centre in plane
// coordinates, others the travel of the remaining axes in plane order;
// direction 0 clockwise, 1 counter-clockwise; chordMode 1 forces chords.
// The results of Plan_EnqueueLine, and 54 for a plane outside 0..2.
int32_t Plan_EnqueueArc(AxisTable& start, double x0, double y0, double x1, double y1,
                        const std::array<double, 3>& others, int32_t plane, int32_t direction, double feed,
                        const BlockState& block, int32_t chordMode);

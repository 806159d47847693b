// Line and arc segment planning: one pulse-exact move becomes queued segment
// nodes with per-axis travel and directions, length, the target speed after
// the per-axis limits, the acceleration and, before a line that reverses an
// axis, a backlash take-up node; arcs become a native arc node or chords.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "interp/exec/block_state.h"

struct PlanPara;
struct SegmentNode;

// What the line planner asks of the operator interface: a preview run's node,
// drawn into the toolpath view instead of being queued. Start-up registers it
// before the run thread starts; none: the node is dropped undrawn. Called on
// the program-run thread.
struct PlanScreenHooks {
  void (*drawSegment)(const SegmentNode* node) = nullptr;
};
void Plan_SetScreenHooks(const PlanScreenHooks& hooks);

// Queues one line. start and delta are in machine order; delta holds whole
// pulses in units (a tapping move writes the spindle axis's travel into it);
// steps is the dominant axis's pulse count; motion 0 rapid, 1 feed.
// Feed lines outside auxiliary runs widen the run's extents (gProgExtentMax,
// gProgExtentMin, interp/run/run_thread.h); so do native arcs by their bounding box.
// STEP_DONE (queued, skipped before the start line, or drawn in a preview
// run), ERR_NO_ROOM (no node, or a non-finite move or one beyond 32-bit pulses: nothing
// queued, one line printed), ALARM_STOPPED or STEP_QUIET_END (stop or pause
// while the queue is full). Program-run thread; blocks while the queue is full.
StepResult Plan_EnqueueLine(int32_t motion, const AxisTable& start, AxisTable& delta, int32_t steps,
                         int32_t dominantAxis, double targetSpeed, double feed, const BlockState& block);
// Plan_EnqueueLine for a line its caller has checked and snapped: start,
// delta, targetSpeed and feed finite, delta[a] = pulses[a] / pulses per unit
// (0 where there is no pulse rate), each count within 32 bits; steps and
// dominantAxis those of pulses. Move submission checks a whole block first
// and would otherwise pay for every check twice.
StepResult Plan_EnqueuePulseLine(int32_t motion, const AxisTable& start, AxisTable& delta,
                                 const std::array<int64_t, AXIS_MAX>& pulses, int32_t steps, int32_t dominantAxis,
                                 double targetSpeed, double feed, const BlockState& block);

// Queues one arc from start (machine position, advanced in place by each
// chord); x0, y0, x1, y1 are start and end relative to the centre in plane
// coordinates, others the travel of the remaining axes in plane order;
// direction 0 clockwise, 1 counter-clockwise; chordMode 1 forces chords.
// The results of Plan_EnqueueLine, and 54 for a plane outside 0..2.
StepResult Plan_EnqueueArc(AxisTable& start, double x0, double y0, double x1, double y1,
                        const std::array<double, 3>& others, int32_t plane, int32_t direction, double feed,
                        const BlockState& block, int32_t chordMode);

// The same with the radii of both ends, hypot(x0, y0) and hypot(x1, y1),
// for a caller that has worked them out for its own checks and has refused
// everything Plan_EnqueueArc refuses (non-finite ends, start, travel or feed;
// radii or travel beyond 32-bit pulses): move submission's checks of the
// whole block. It does not check them again, as they cost an arc about a
// hundred instructions; only the plane is checked (54).
StepResult Plan_EnqueueArcOfRadii(AxisTable& start, double x0, double y0, double x1, double y1, double r0,
                                  double r1, const std::array<double, 3>& others, int32_t plane, int32_t direction,
                                  double feed, const BlockState& block, int32_t chordMode);

// Forgets the notes printed once per run (a chord tolerance that is not
// positive). The run entry calls it when a run starts. Program-run thread.
void Plan_ResetRunNotes();

// ---- the direct rapid's hand-over to the queue (move submission) ------------
// Before the jog move of a direct rapid, with the held marker of the sync
// wait at the tail: every axis with pulses whose direction differs from the
// tail's axisSense (gLastAxisDir on an empty queue) and whose backlash is on
// grows in its own direction by the backlash pulses, and the tail's
// axisSense follows the new direction. false, with nothing changed, when the
// grown pulses would not fit 32 bits. Program-run thread; takes the queue lock.
bool Plan_DirectRapidTakeUp(std::array<int64_t, AXIS_MAX>& pulses, const PlanPara& pp);
// After the jog move has started: the tail waits for idle axes
// (SEG_WAIT_IDLE in the high nibble of waitFlags, the low bits kept) and
// carries feed. Nothing on an empty queue. Program-run thread; takes the
// queue lock.
void Plan_HoldTailForDirectRapid(double feed);

// ---- shared with move submission ---------------------------------------------
// The run-from-line skip: the line counter (gLineCount while gIndexRun is
// set, else gDisplayLine) lies below gStartLine - 1. Program-run thread.
bool Plan_SkipBeforeStartLine();
// Whether |units * ppu| rounds to a pulse count that fits int32 (and is finite).
// Inline: every axis of every move asks it, twice.
inline bool Plan_PulsesFit(double units, double ppu) {
  constexpr double kPulseLimit = 2147483647.5;  // |units * ppu| below this rounds into int32
  if (units == 0) return true;
  if (!(ppu > 0)) return false;  // an axis without a pulse rate cannot move
  const double p = units * ppu;
  return std::isfinite(p) && std::fabs(p) < kPulseLimit;
}

// Look-ahead and junction speeds: the planner driver that runs after every
// appended node, computes each junction's exit speed, collects nodes into a
// look-ahead window until the speed falls to the start speed (or the window
// is full), plans the closed window (chord and path-deviation limits, then
// the speed profiles) and hands its nodes to streaming by setting `ready`.
//
// Everything here runs on the program-run thread. It writes nodes that are
// not ready yet freely; a node that is already ready (the one before the
// window) only under the queue lock and never once streaming has frozen it.
// Speeds are units/min, lengths units, accelerations units/s^2, T seconds.
#pragma once

#include <cstdint>

#include "core/machine/plan_para.h"
#include "planner/seg_queue.h"

// Driver state, program-run thread only: the first node not planned yet,
// the first node of the window being collected and its node count.
extern SegmentNode* gPlanCursor;
extern SegmentNode* gPlanAnchor;
extern int32_t gPlanWindowCount;

// Run start (after the queue is cleared): cursor and anchor none, count 0,
// the run's planner record and a refusal forgotten.
void Plan_ResetLookAhead();

// Plans the queued nodes: flush 0 up to the node before the tail (the tail's
// junction needs its successor), 1 through the tail. On the first node of a
// run (gRunPendingStart 1 and the queue holding that node, or a backlash node
// and that node) it checks the planner record, performs the run-from-line
// start and releases streaming (gStreamGo). Program-run thread; may block in
// the run-from-line message box and approach move; takes the queue lock for
// writes into ready nodes; no heap.
void Plan_Advance(int32_t flush);

// The end-of-program flush: Plan_Advance(1) when the queue has a tail and the
// run's first node has been taken (gRunPendingStart 0). Program-run thread.
void Plan_FinalFlush();

// Junction of node and its successor: exit speed, the successor's entry and
// the corner angle. 1 when the window closes here (hard stop, a speed down to
// the start speed, or windowCount above the window length), else 0.
// Program-run thread; writes only nodes that are not ready; no heap.
int32_t Plan_JunctionSpeed(SegmentNode* node, int32_t windowCount, int32_t forceStop);

// Plans the window from first up to (not including) end (none: to the tail):
// the chord limit of arcs, the path-deviation limit over short nodes, then
// each node's speed profile. Result: the last profile's case (not used).
// Program-run thread; lowers the exit of the ready node before the window
// under the queue lock; no heap.
int32_t Plan_LookAhead(SegmentNode* first, SegmentNode* end, int32_t forceStop);

// The planner refused the current (or last) run at its first node: its
// record's jerk or period is not positive. Any thread.
bool Plan_RunRefused();

// The planner record of the current run: the one taken at the run's first
// node, or the published one before that.
const PlanPara& Plan_RunPara();

// The start-speed clamp: a target below minSpeed is raised to it (and the
// clamped value is minSpeed), else the clamped value is min(target,
// startSpeed). Writes the node's target; program-run thread.
double Plan_ClampedStartSpeed(const PlanPara& pp, SegmentNode* node);

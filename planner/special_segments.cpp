// Special segments and the motion synchronisation wait (see
// special_segments.h): markers, dwells and output changes queued as
// non-motion nodes that travel in stream order with the motion.
#include "planner/special_segments.h"

#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/motion/seg_history.h"
#include "core/motion/stream_thread.h"
#include "interp/exec/block_state.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"
#include "platform/clock.h"

namespace {

constexpr StepResult RESULT_NO_NODE = StepError(ERR_NO_ROOM);
constexpr StepResult RESULT_HALT = STEP_QUIET_END;
constexpr StepResult RESULT_SKIPPED = STEP_NOTHING;
constexpr int64_t SYNC_POLL_MS = 1;

// Before the run-from-line start line, and in a preview run, nothing is
// queued.
bool SkipSpecial() {
  const int32_t line = gIndexRun != 0 ? gLineCount : gDisplayLine.load();
  return line < gStartLine.load(std::memory_order_acquire) - 1 ||
         gMachineMode.load(std::memory_order_acquire) == MODE_PREVIEW;
}

// Appends a special node. It carries the executed block and the axis
// directions of the node before it (gLastAxisDir at the head), so the
// backlash test of the next line sees the last real direction of each axis;
// a node of a sync wait copies both from its partner. None when the pool is
// exhausted.
SegmentNode* AppendSpecial(const SegmentNode* copyFrom) {
  SegmentNode* n = SegQueue_Append();
  if (n == nullptr) return nullptr;
  n->specialFlags = SEG_SPECIAL;
  if (copyFrom != nullptr) {
    n->block = copyFrom->block;
    n->axisSense = copyFrom->axisSense;
    return n;
  }
  n->block = gBlockState;
  // The predecessor is planned already or is the previous tail; the control
  // loop cannot free it while this node is not ready.
  if (const SegmentNode* p = n->prev.load(std::memory_order_acquire)) {
    n->axisSense = p->axisSense;
  } else {
    for (size_t a = 0; a < AXIS_MAX; ++a) n->axisSense[a] = gLastAxisDir[a].load(std::memory_order_relaxed);
  }
  return n;
}

// Shared steps of the three queueing calls: skip, wait for room, append,
// fill, plan. fill is applied to the new node before the planner sees it.
template <class Fill>
StepResult QueueSpecial(Fill fill) {
  if (SkipSpecial()) return STEP_DONE;
  if (const StepResult r = SegQueue_WaitForRoom(); r != STEP_DONE) return r;
  SegmentNode* n = AppendSpecial(nullptr);
  if (n == nullptr) return RESULT_NO_NODE;
  fill(*n);
  Plan_Advance(0);
  return STEP_DONE;
}

bool HasPredecessor(const SegmentNode* n) {
  std::unique_lock<std::mutex> lock = SegQueue_Lock();
  return n->prev.load(std::memory_order_relaxed) != nullptr;
}

}  // namespace

StepResult Plan_QueueMarker() {
  return QueueSpecial([](SegmentNode&) {});
}

StepResult Plan_QueueDwell(int32_t milliseconds) {
  return QueueSpecial([milliseconds](SegmentNode& n) {
    n.waitFlags = static_cast<uint8_t>(n.waitFlags | SEG_DWELL);
    n.steps = milliseconds;
  });
}

StepResult Plan_QueueOutputs(uint32_t mask, uint32_t values, double spindleSpeed) {
  return QueueSpecial([=](SegmentNode& n) {
    n.outputFlags = static_cast<uint8_t>(n.outputFlags | SEG_OUTPUTS);
    n.outMask = static_cast<int32_t>(mask);
    n.outValues = static_cast<int32_t>(values);
    n.spindleSpeed = spindleSpeed;
  });
}

StepResult Plan_SyncWait() {
  if (SkipSpecial()) return RESULT_SKIPPED;
  // One wait for all three nodes: the pool keeps room for them past the
  // queue's capacity.
  if (const StepResult r = SegQueue_WaitForRoom(); r != STEP_DONE) return r;

  SegmentNode* m1 = AppendSpecial(nullptr);
  if (m1 == nullptr) return RESULT_NO_NODE;
  Plan_Advance(0);
  // The marker was the run's first node and the planner refused the run
  // (bad planner record, wrong tool): nothing will ever execute it.
  if (gRunPendingStart.load(std::memory_order_acquire) == 1) return RESULT_HALT;

  SegmentNode* dwell = AppendSpecial(m1);
  if (dwell == nullptr) return RESULT_NO_NODE;
  dwell->waitFlags = static_cast<uint8_t>(dwell->waitFlags | SEG_DWELL);
  dwell->steps = 0;
  Plan_Advance(0);
  SegQueue_SetReady(m1);
  SegQueue_SetReady(dwell);

  // Held marker: not ready, so streaming stops in front of it until a later
  // Plan_Advance (the next append or the final flush) passes it.
  if (AppendSpecial(dwell) == nullptr) return RESULT_NO_NODE;

  // The control loop frees the dwell's predecessor once the card has
  // executed everything up to the dwell.
  while (HasPredecessor(dwell)) {
    if (gStopRequest.load(std::memory_order_acquire) == 1) return StepError(ALARM_STOPPED);
    if (Run_StateIs(RunState::Paused) && gAuxRun.load(std::memory_order_acquire) == 0) return RESULT_HALT;
    Clock_SleepMs(SYNC_POLL_MS);
  }
  Stream_ResetHistory();
  Stream_SetFirstBatchFlag(1);
  return STEP_DONE;
}

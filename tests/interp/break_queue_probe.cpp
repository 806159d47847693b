// Segment queue access for the breakpoint tests (see break_queue_probe.h).
#include "tests/interp/break_queue_probe.h"

#include "core/control/control_loop.h"
#include "planner/seg_queue.h"

void BreakProbe_QueueNodeWithTool(double tool) {
  if (SegmentNode* n = SegQueue_Append()) n->block.words[WORD_T] = tool;
}

void BreakProbe_ClearQueue() { SegQueue_Clear(); }

void BreakProbe_SetPosFileUpdate(int v) { gPosFileUpdate = v; }
int BreakProbe_PosFileUpdate() { return gPosFileUpdate.load(); }

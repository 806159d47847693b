// Segment queue and control-loop words for the breakpoint tests, in their
// own translation unit (the queue and compensation headers cannot share one).
#pragma once

// Appends one node whose block carries the T word.
void BreakProbe_QueueNodeWithTool(double tool);
void BreakProbe_ClearQueue();
// gPosFileUpdate (the control loop's header includes the queue's).
void BreakProbe_SetPosFileUpdate(int v);
int BreakProbe_PosFileUpdate();

// The toolpath view of the main screen: queued and executed motion nodes
// drawn in program coordinates.
#pragma once

struct SegmentNode;

// Projects one motion node into the toolpath view and draws it; nothing for
// no node or a special node. Reads the node's start, delta and kindFlags and
// the offsets of its block. Called by the line planner on the program-run
// thread (preview runs) and by the control loop, so it is thread-safe; it
// takes the kit's lock and does not allocate.
void SimView_DrawSegment(const SegmentNode* node);

// Re-initialises the toolpath view (memory device, grey ramp, depth buffer)
// with the workpiece box of parameters 254..260 that a PosFile filled.
// Called by the program-run thread right after it read a PosFile; takes the
// kit's lock; allocates the view's buffers.
void SimView_Init();

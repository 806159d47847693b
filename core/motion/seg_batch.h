// The staging batch that segment generation and the streaming thread fill,
// with the first-batch flag and the count of nodes passed without a record.
#pragma once

#include "core/motion/seg_generate.h"

extern SegBatch gSegBatch;

// 1 until the first full batch after a (re)start has been sent; no
// starvation report meanwhile.
extern std::atomic<int32_t> gStreamFirstBatch;
// Nodes passed without a record of their own since the last node-start record.
extern std::atomic<int32_t> gStreamSkippedNodes;

// Sets the node-start bit and count of a record that begins a node: the
// skipped nodes plus this one. Counts above 127 put 127 here and leave the
// excess for the next node-start record. Streaming thread; never blocks, no
// allocation.
void Stream_MarkNodeStart(CardSegment* record);

// Stage one record: records[count] := record, count + 1, the next slot's
// header cleared. Does not send. Streaming thread; never blocks, no
// allocation.
void Stream_Stage(const CardSegment& record);

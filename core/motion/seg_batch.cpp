// The staging batch that segment generation and the streaming thread fill,
// with the first-batch flag and the count of nodes passed without a record.
#include "core/motion/seg_batch.h"

#include <algorithm>

#include "core/motion/seg_generate.h"

SegBatch gSegBatch;
std::atomic<int32_t> gStreamFirstBatch{0};
std::atomic<int32_t> gStreamSkippedNodes{0};

void Stream_MarkNodeStart(CardSegment* record) {
  const int32_t nodes = gStreamSkippedNodes.load() + 1;
  const int32_t here = std::min(nodes, CSEG_MAX_NODE_COUNT);
  gStreamSkippedNodes.store(nodes - here);
  CardSeg_SetNodeStart(*record, here);
}

void Stream_Stage(const CardSegment& record) {
  SegBatch& b = gSegBatch;
  if (b.count < 0 || b.count >= SEG_BATCH_SIZE) return;
  b.records[static_cast<size_t>(b.count)] = record;
  b.arcEnd[static_cast<size_t>(b.count)] = ArcEnd{};
  ++b.count;
  if (b.count < SEG_BATCH_SIZE) b.records[static_cast<size_t>(b.count)] = CardSegment{};
}

// Recording fake of the toolpath view: keeps a copy of every drawn node and
// logs each call in the shared call log (SimView_Init with no arguments,
// SimView_DrawSegment with the node's block line).
#include <mutex>

#include "planner/seg_queue.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_simview.h"
#include "ui/simview.h"

namespace {
// The view is drawn from two threads; the call log itself is not
// thread-safe, so both are written under this lock.
std::mutex gLock;
std::vector<FakeDrawnNode> gDrawn;
}  // namespace

void SimView_DrawSegment(const SegmentNode* node) {
  if (!node || SegNode_IsSpecial(node)) return;
  std::lock_guard lock(gLock);
  gDrawn.push_back({node->kindFlags, node->block.line, node->start, node->delta});
  FakeCalls_Record("SimView_DrawSegment", {static_cast<double>(node->block.line)});
}

void SimView_Init() {
  std::lock_guard lock(gLock);
  FakeCalls_Record("SimView_Init");
}

std::vector<FakeDrawnNode> FakeSimView_Drawn() {
  std::lock_guard lock(gLock);
  return gDrawn;
}

void FakeSimView_Reset() {
  std::lock_guard lock(gLock);
  gDrawn.clear();
}

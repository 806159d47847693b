// Headless stand-in for the toolpath view until the screen exists: each drawn
// node is printed as one line. The line planner (program-run thread) and the
// control loop both draw, so the lines are written under one lock and never
// interleave.
#include <cstdio>
#include <mutex>

#include "planner/seg_queue.h"
#include "ui/simview.h"

namespace {
std::mutex gDrawLock;
}

// Program-run thread or control loop; takes a short lock, no heap.
void SimView_DrawSegment(const SegmentNode* node) {
  if (!node || SegNode_IsSpecial(node)) return;
  std::lock_guard lock(gDrawLock);
  const auto& s = node->start;
  const auto& d = node->delta;
  if (SegNode_IsLine(node)) {
    std::printf("[headless] toolpath: line %d from (%.4f %.4f %.4f %.4f %.4f) by (%.4f %.4f %.4f %.4f %.4f)\n",
                node->block.line, s[0], s[1], s[2], s[3], s[4], d[0], d[1], d[2], d[3], d[4]);
  } else {
    std::printf("[headless] toolpath: arc %d plane %d from (%.4f %.4f %.4f) start (%.4f %.4f) end (%.4f %.4f)\n",
                node->block.line, SegKind_Axis(node->kindFlags), s[0], s[1], s[2], d[0], d[1], d[2], d[3]);
  }
  std::fflush(stdout);
}

// Program-run thread; prints one line, no heap.
void SimView_Init() {
  std::lock_guard lock(gDrawLock);
  std::printf("[headless] toolpath: view re-initialised\n");
  std::fflush(stdout);
}

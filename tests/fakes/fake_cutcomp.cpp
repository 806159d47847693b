// Pass-through fake of cutter compensation, the whole module: the ring and
// context storage, and Begin/Process behaving as with compensation off (every
// entry is emitted unchanged in its own block). Calls are logged.
#include "interp/cutcomp/cutcomp.h"
#include "interp/cutcomp/cutcomp_process.h"
#include "tests/fakes/call_log.h"

// Passes blocks through real ring storage without offsetting them. CutComp_Begin stamps the newest
// entry with the current block state; CutComp_Process copies the held entries, oldest first, to
// gCompOut and empties the ring. Both return the result scripted in the call log, after their work
// is done.
std::array<CompRingEntry, COMP_RING_SIZE> gCompRing{};
int32_t gCompRingStart = 0;
int32_t gCompRingCount = 0;
std::array<CompSegment, COMP_OUT_SIZE> gCompOut{};
int32_t gCompOutCount = 0;

int32_t gCompDNumber = 0;
double gCompRadius = 0;
int32_t gCompSide = 0;
std::array<double, 2> gCompPos{};

void CutComp_RingDrop(int32_t n) {
  if (n <= 0) return;
  if (n >= gCompRingCount) {
    gCompRingCount = 0;
    return;
  }
  // Entry n + 1 becomes the oldest: dropping 2 of 5 starts at the former entry 3 and leaves 3.
  gCompRingStart = CutComp_RingIndex(n + 1);
  gCompRingCount -= n;
}

StepResult CutComp_Begin() {
  FakeCalls_Record("CutComp_Begin");
  // Entries count from 1, so this is the newest, which the caller must already have counted.
  CompRingEntry& e = gCompRing[static_cast<size_t>(CutComp_RingIndex(gCompRingCount))];
  e.seg.state = gBlockState;
  e.state = COMP_NONE;
  gCompDNumber = 0;
  gCompRadius = 0;
  return StepError(FakeCalls_Result("CutComp_Begin"));
}

StepResult CutComp_Process() {
  FakeCalls_Record("CutComp_Process");
  gCompOutCount = 0;
  for (int n = 1; n <= gCompRingCount; ++n) {
    const CompSegment& seg = gCompRing[static_cast<size_t>(CutComp_RingIndex(n))].seg;
    CompSegment& out = gCompOut[static_cast<size_t>(gCompOutCount++)];
    out = seg;
    if (gBlockState.fromCalledFile == 0) {
      out.state.compPoint = {seg.start[0], seg.start[1]};
      // With several entries, the live block state ends up with the start point of the last one.
      gBlockState.compPoint = out.state.compPoint;
    }
    gCompPos = {seg.end[0], seg.end[1]};
  }
  CutComp_RingDrop(gCompRingCount);
  return StepError(FakeCalls_Result("CutComp_Process"));
}

int32_t CutComp_DroppedCount() { return gCompRingCount > 0 ? gCompRingCount : 0; }

const BlockState* CutComp_OldestHeldState() {
  if (gCompRingCount < 1) return nullptr;
  return &gCompRing[static_cast<size_t>(CutComp_RingIndex(1))].seg.state;
}

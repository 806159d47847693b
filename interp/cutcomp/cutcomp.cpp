// Cutter compensation ring storage, the compensation context and the ring
// operations that need nothing but the ring.
#include "interp/cutcomp/cutcomp.h"

std::array<CompRingEntry, COMP_RING_SIZE> gCompRing{};
int32_t gCompRingStart = 0;
int32_t gCompRingCount = 0;
std::array<CompSegment, COMP_OUT_SIZE> gCompOut{};
int32_t gCompOutCount = 0;

int32_t gCompDNumber = 0;
double gCompRadius = 0;
int32_t gCompSide = 0;
std::array<double, 2> gCompPos{};

// Program-run thread; does not block, no allocation.
void CutComp_RingDrop(int32_t n) {
  if (n <= 0) return;
  if (n >= gCompRingCount) {
    gCompRingCount = 0;  // the start stays where it was
    return;
  }
  gCompRingStart = CutComp_RingIndex(n + 1);
  gCompRingCount -= n;
}

int32_t CutComp_DroppedCount() { return gCompRingCount > 0 ? gCompRingCount : 0; }

const BlockState* CutComp_OldestHeldState() {
  if (gCompRingCount < 1) return nullptr;
  return &gCompRing[static_cast<size_t>(CutComp_RingIndex(1))].seg.state;
}

// Cutter radius compensation: the five-entry look-ahead ring that every
// motion block passes, the finished segments of the current block and the
// compensation context (D number, radius, side, compensated point).
#pragma once

#include <array>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "interp/exec/block_state.h"

inline constexpr int COMP_RING_SIZE = 5;
inline constexpr int COMP_OUT_SIZE = 9;

// One line or arc of a block. Points are machine coordinates in plane order:
// [0], [1] the plane's axes, [2] the normal axis, [3], [4] the further axes.
struct CompSegment {
  int32_t kind = 0;    // 1 line, 2 arc
  int32_t motion = 0;  // line: 0 rapid, 1 feed; arc: 0 clockwise, 1 counter-clockwise in plane order
  int32_t plane = 0;   // 0 G17, 1 G18, 2 G19
  int32_t pad0 = 0;
  AxisTable start{};
  AxisTable end{};
  std::array<double, 2> centre{};  // arc centre in plane coordinates [0], [1]
  double feed = 0;
  BlockState state{};
};
static_assert(offsetof(CompSegment, start) == 16);
static_assert(offsetof(CompSegment, state) == 120);
static_assert(sizeof(CompSegment) == 120 + sizeof(BlockState));

inline constexpr int32_t COMP_KIND_LINE = 1;
inline constexpr int32_t COMP_KIND_ARC = 2;

enum CompState : int32_t {
  COMP_NONE = 0,     // compensation off for this block
  COMP_STARTUP = 1,  // first block after G41/G42
  COMP_ACTIVE = 2,   // compensated, moves in the plane
  COMP_PASS = 3,     // compensated, no motion in the plane
  COMP_CANCEL = 4,   // last block (G40)
};

struct CompRingEntry {
  CompSegment seg{};
  double radius = 0;  // arcs, always positive
  int32_t state = COMP_NONE;
  int32_t pad0 = 0;
  std::array<double, 3> geom{};  // line {a, b, c} or circle {cx, cy, R} in the plane
};
static_assert(sizeof(CompRingEntry) == sizeof(CompSegment) + 40);

// The ring and the block's output. Run thread only.
extern std::array<CompRingEntry, COMP_RING_SIZE> gCompRing;
extern int32_t gCompRingStart;  // slot 0..4 of the oldest entry
extern int32_t gCompRingCount;  // entries held, 0..5
extern std::array<CompSegment, COMP_OUT_SIZE> gCompOut;
extern int32_t gCompOutCount;

// Compensation context, copied into every captured BlockState.
extern int32_t gCompDNumber;  // 0 while off
extern double gCompRadius;    // never negative, 0 while off
extern int32_t gCompSide;     // 0 tool left of the path, 1 right
extern std::array<double, 2> gCompPos;  // where the next emitted segment starts

// Slot of entry n (1 = oldest .. 5): start + n - 1, wrapped into 0..4.
// Inline: a plain move asks for a slot seven times.
inline int32_t CutComp_RingIndex(int32_t n) {
  // Entry 1 is the oldest. The modulo only matters for arguments outside
  // 1..5, which then still name a slot inside the ring.
  const int32_t slot = (gCompRingStart + n - 1) % COMP_RING_SIZE;
  return slot < 0 ? slot + COMP_RING_SIZE : slot;
}

// ---- ring operations (interp/cutcomp/cutcomp.cpp) ----------------------------------------
// All of cutter compensation runs on the program-run thread, never blocks and
// never allocates; the run entry clears the ring on the same thread.

// Drops the n oldest entries (n >= count empties the ring, n <= 0 nothing).
void CutComp_RingDrop(int32_t n);

// Held entries that a run leaves behind when it ends under compensation:
// they are never executed (the next run's clearing discards them). The run
// end logs this count to the operator message ring when it is not 0.
int32_t CutComp_DroppedCount();

// Block state of the oldest held entry (the move whose end waits for the
// next move in the plane), or nullptr when nothing is held. A pause at the
// block end must save this state, not the captured block's, or the resume
// would skip the held move.
const BlockState* CutComp_OldestHeldState();

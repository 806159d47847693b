// The motion card's 44-byte record (line, hardware arc, corner blend,
// outputs, dwell, idle, synchronisation and end-of-program records), the slot
// model that maps machine axes onto the card's five channels, the line
// builder, and the arc stepper whose step rule is what an arc record means.
//
// The step core and the slot decoders are inline here so that the segment
// generator and the simulated card (platform/sim_records.cpp) use the very
// same code: what one encodes, the other executes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/machine/machine_state.h"
#include "platform/motion_port.h"

struct SegmentNode;  // planner/seg_queue.h

inline constexpr double CARD_CLOCK_HZ = 50000000.0;  // 2 x 25 000 000 ticks per second
inline constexpr uint32_t CARD_DWELL_TICKS = 50000;  // one millisecond
inline constexpr uint32_t CARD_FIFO_LIMIT = 447;     // a batch is pushed only at or below this
inline constexpr int SEG_BATCH_SIZE = 64;
inline constexpr int CARD_SLOTS = 5;
inline constexpr std::string_view STREAM_PAUSE_PROGRAM = "/mnt/nand1-1/pause.nc";

// ---- kind ----
inline constexpr uint8_t CSEG_KIND_LINE = 0x01;        // 0: arc (or no motion)
inline constexpr uint8_t CSEG_KIND_FEED = 0x02;        // line: feed move; arc: counter-clockwise
inline constexpr int CSEG_KIND_QUADRANT_SHIFT = 2;     // arc: start quadrant, bits 2-3
inline constexpr uint8_t CSEG_KIND_QUADRANT_MASK = 0x0C;
inline constexpr int CSEG_KIND_PLANE_SHIFT = 4;        // arc: plane, bits 4-6
inline constexpr uint8_t CSEG_KIND_PLANE_MASK = 0x70;
inline constexpr uint8_t CSEG_KIND_SLOT4_POSITIVE = 0x80;  // line: direction of slot 4
// ---- flags ----
inline constexpr uint8_t CSEG_FLAG_DIR_MASK = 0x0F;    // line: slots 0..3 in bits 3..0; arc: slots 2..4 in 3..1
inline constexpr uint8_t CSEG_FLAG_NO_MOTION = 0x10;
inline constexpr uint8_t CSEG_FLAG_WINDOW_BREAK = 0x20;
inline constexpr uint8_t CSEG_FLAG_NODE_START = 0x40;
// ---- control ----
inline constexpr uint16_t CSEG_CTRL_END = 0x0001;
inline constexpr uint16_t CSEG_CTRL_ON_AXIS = 0x0002;
inline constexpr uint16_t CSEG_CTRL_OUTPUTS = 0x0004;
inline constexpr int CSEG_CTRL_NODES_SHIFT = 3;        // bits 3-9: nodes begun with this record
inline constexpr uint16_t CSEG_CTRL_NODES_MASK = 0x03F8;
inline constexpr int32_t CSEG_MAX_NODE_COUNT = 127;
inline constexpr uint16_t CSEG_CTRL_DWELL = 0x0400;
inline constexpr uint16_t CSEG_CTRL_ARC_DOMINANT = 0x0800;  // arc steps are the record's total
inline constexpr uint16_t CSEG_CTRL_WAIT_MASK = 0xF000;
inline constexpr uint16_t CSEG_CTRL_WAIT_SYNC = 0x5000;

inline constexpr uint32_t OUTPUT_SPINDLE_BIT = 1u << 24;  // outputs record: the spindle value is valid
inline constexpr uint32_t SPINDLE_VALUE_FULL = 10000;

struct CardSegment {
  uint8_t kind = 0;
  uint8_t flags = 0;
  uint16_t control = 0;
  uint32_t rate = 0;  // trunc(total / (2 x duration in seconds))
  // Line: unsigned counts of slots 0..4. Arc: [0] arcX (int32), [1..3] slots
  // 2..4 or the arc steps (see Stream_FillArcSlots), [4] arcY (int32).
  // Outputs record: levels, spindle value 0..10000, mask.
  std::array<uint32_t, CARD_SLOTS> counts{};
  int32_t arcError = 0;
  uint32_t total = 0;   // count the record runs (dominant slot; dwell: periods)
  uint32_t period = 0;  // card clock ticks per count of total
  uint16_t slotMap = 0;  // field k (bits 3k..3k+2): the slot that drives axis k
  uint16_t reserved = 0;
};
static_assert(sizeof(CardSegment) == MOTION_RECORD_SIZE);
static_assert(offsetof(CardSegment, kind) == 0);
static_assert(offsetof(CardSegment, flags) == 1);
static_assert(offsetof(CardSegment, control) == 2);
static_assert(offsetof(CardSegment, rate) == 4);
static_assert(offsetof(CardSegment, counts) == 8);
static_assert(offsetof(CardSegment, arcError) == 28);
static_assert(offsetof(CardSegment, total) == 32);
static_assert(offsetof(CardSegment, period) == 36);
static_assert(offsetof(CardSegment, slotMap) == 40);
static_assert(offsetof(CardSegment, reserved) == 42);

// The record's first four bytes from a node's four flag bytes (kindFlags,
// specialFlags, outputFlags, waitFlags), as the card reads them.
inline void CardSeg_SetHeader(CardSegment& r, uint8_t kind, uint8_t flags, uint8_t outputFlags, uint8_t waitFlags) {
  r.kind = kind;
  r.flags = flags;
  r.control = static_cast<uint16_t>(outputFlags | (waitFlags << 8));
}
inline int32_t CardSeg_ArcX(const CardSegment& r) { return static_cast<int32_t>(r.counts[0]); }
inline int32_t CardSeg_ArcY(const CardSegment& r) { return static_cast<int32_t>(r.counts[4]); }
inline bool CardSeg_IsMotion(const CardSegment& r) { return (r.flags & CSEG_FLAG_NO_MOTION) == 0; }
inline bool CardSeg_IsLine(const CardSegment& r) { return (r.kind & CSEG_KIND_LINE) != 0; }
inline bool CardSeg_IsArc(const CardSegment& r) { return CardSeg_IsMotion(r) && !CardSeg_IsLine(r); }
inline int32_t CardSeg_NodeCount(const CardSegment& r) {
  if ((r.flags & CSEG_FLAG_NODE_START) == 0) return 0;
  return (r.control & CSEG_CTRL_NODES_MASK) >> CSEG_CTRL_NODES_SHIFT;
}
// Node start with n begun nodes (1..127).
inline void CardSeg_SetNodeStart(CardSegment& r, int32_t n) {
  r.flags |= CSEG_FLAG_NODE_START;
  r.control = static_cast<uint16_t>((r.control & ~CSEG_CTRL_NODES_MASK) |
                                    ((static_cast<uint32_t>(n) << CSEG_CTRL_NODES_SHIFT) & CSEG_CTRL_NODES_MASK));
}

// ---- slots (decoders shared with the simulated card) -------------------------
inline int CardSeg_AxisSlot(const CardSegment& r, int axis) { return (r.slotMap >> (3 * axis)) & 7; }
// Line: slots 0..3 in flags bits 3..0, slot 4 in kind bit 7.
inline bool CardSeg_LineSlotPositive(const CardSegment& r, int slot) {
  if (slot == 4) return (r.kind & CSEG_KIND_SLOT4_POSITIVE) != 0;
  return ((r.flags >> (3 - slot)) & 1u) != 0;
}
// Arc: slots 2, 3, 4 in flags bits 3, 2, 1 (slots 0 and 1 follow the stepper).
inline bool CardSeg_ArcSlotPositive(const CardSegment& r, int slot) { return ((r.flags >> (5 - slot)) & 1u) != 0; }
inline bool CardSeg_ArcDominant(const CardSegment& r) { return (r.control & CSEG_CTRL_ARC_DOMINANT) != 0; }
// Steps the stepper takes in an arc record.
inline uint32_t CardSeg_ArcSteps(const CardSegment& r) { return CardSeg_ArcDominant(r) ? r.total : r.counts[1]; }
// Count of a companion slot 2..4 of an arc record.
inline uint32_t CardSeg_ArcSlotCount(const CardSegment& r, int slot) {
  if (slot == 2 && !CardSeg_ArcDominant(r)) return r.total;
  return r.counts[static_cast<size_t>(slot - 1)];
}

// ---- arc stepper -------------------------------------------------------------
// Pulses relative to the arc centre along the plane's first and second axes.
struct ArcStepState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t error = 0;     // x^2 + y^2 minus the squared start radius
  int32_t quadrant = 0;  // 0..3, counter-clockwise from the first quadrant
  int32_t onAxis = 0;    // the last step touched or crossed an axis
  friend bool operator==(const ArcStepState&, const ArcStepState&) = default;
};

struct ArcMove {
  int8_t dx;
  int8_t dy;
};
// Candidate moves A, B, C by 4 x direction + quadrant.
inline constexpr ArcMove kArcMoves[8][3] = {
    {{+1, 0}, {+1, -1}, {0, -1}},  // clockwise
    {{0, +1}, {+1, +1}, {+1, 0}},
    {{-1, 0}, {-1, +1}, {0, +1}},
    {{0, -1}, {-1, -1}, {-1, 0}},
    {{0, +1}, {-1, +1}, {-1, 0}},  // counter-clockwise
    {{-1, 0}, {-1, -1}, {0, -1}},
    {{0, -1}, {+1, -1}, {+1, 0}},
    {{+1, 0}, {+1, +1}, {0, +1}},
};

inline bool ArcStep_Crossed(int64_t now, int64_t before) {
  return now == 0 || before == 0 || (now < 0 && before > 0) || (now > 0 && before < 0);
}

// One step of the arc rule. direction: 0 clockwise, 1 counter-clockwise.
// Streaming thread and the simulated card; never blocks, no allocation.
inline void ArcStep_One(ArcStepState& s, int32_t direction) {
  const auto& m = kArcMoves[(direction != 0 ? 4 : 0) + (s.quadrant & 3)];
  const int64_t x = s.x;
  const int64_t y = s.y;
  const int64_t e = s.error;
  const int64_t d1 = e + 1 + x * (m[1].dx + m[2].dx) + y * (m[1].dy + m[2].dy);
  const int64_t d2 = e + 1 + x * (m[0].dx + m[1].dx) + y * (m[0].dy + m[1].dy);
  const ArcMove mv = d1 >= 0 ? m[2] : (d2 >= 0 ? m[1] : m[0]);
  const int64_t nx = x + mv.dx;
  const int64_t ny = y + mv.dy;
  s.error = static_cast<int32_t>(e + 2 * x * mv.dx + 2 * y * mv.dy + mv.dx * mv.dx + mv.dy * mv.dy);
  s.x = static_cast<int32_t>(nx);
  s.y = static_cast<int32_t>(ny);
  const bool crossed = ArcStep_Crossed(nx, x) || ArcStep_Crossed(ny, y);
  if (crossed && s.onAxis == 0) s.quadrant = (s.quadrant + (direction != 0 ? 1 : 3)) & 3;
  s.onAxis = crossed ? 1 : 0;
}

// n steps of the arc rule from s: what the card does with an arc record.
inline void ArcStep_Walk(ArcStepState& s, int32_t direction, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) ArcStep_One(s, direction);
}

// ---- operations ----------------------------------------------------------------

// Fills a line record in place from signed pulse counts in machine axis
// order; the caller has set the first four bytes. Counts of axes at or above
// gAxisCount are taken as 0. Sets counts, total, directions, slotMap (with the
// slot copy rule) and the period word; not rate. Streaming thread; no
// blocking, no allocation.
void Stream_BuildLine(CardSegment* record, const std::array<int32_t, AXIS_MAX>& counts);

// Walks the arc from state to the target point (pulses relative to the
// centre). 1 with state and steps updated when it arrived; 0 when the start
// lies within one pulse of the centre (nothing changed) or the walk gave up.
// Streaming thread; no blocking, no allocation.
int32_t Stream_ArcQuadrantSteps(ArcStepState* state, int32_t direction, int32_t* steps, int32_t tx, int32_t ty);

// Pulse offsets of every axis from the node's start to distance d along it.
// 1 when that point lies inside the node, 0 when d reaches or passes its end
// (out then holds the node's full travel). Reads the node's geometry, which
// is fixed once the node is ready. Streaming thread; never blocks (an arc
// walks its steps); no allocation.
int32_t Stream_PulsesAtDistance(const SegmentNode* node, double d, std::array<int32_t, AXIS_MAX>& out);

// The arc's starting stepper state for a start point: quadrant of that point
// for the direction, on-axis flag, error 0. Any thread; pure.
ArcStepState Stream_ArcStart(int32_t x0, int32_t y0, int32_t direction);

// Arc record slots: the plane's axes take slots 0 and 1, the companions (the
// plane's third axis, A, B below gAxisCount) slots 2..4 as the arc-dominant
// bit decides; sets counts[1..3], total, flags bits 1-3, control bit 11 and
// slotMap, then the slot copy rule. companions: signed pulses in that order.
// Streaming thread; never blocks, no allocation.
void Stream_FillArcSlots(CardSegment* record, int32_t plane, uint32_t arcSteps,
                         const std::array<int32_t, 3>& companions);

// Slot copy rule: with parameter 22 = 1, axis number parameter 24 is driven
// from the slot of axis number parameter 23; not while an auxiliary program
// other than the pause program runs. Streaming thread; never blocks, no
// allocation.
void Stream_ApplySlotCopy(CardSegment* record);
// Whether the auxiliary run in progress is the pause program. Any thread;
// never blocks, no allocation.
bool Stream_PauseProgramRuns();

// Period word of an arc record: card clock ticks per step at planPara
// recordFeed with the X axis's pulses per unit; saturating (a zero feed or
// pulses per unit gives 0xFFFFFFFF). Line records get theirs in
// Stream_BuildLine by the same rule with the path ratio of the dominant axis.
// Streaming thread; never blocks, no allocation (as the two below).
uint32_t Stream_ArcPeriod();
// trunc(total / (2 x duration)), saturating; 0 for a duration that is not positive.
uint32_t Stream_Rate(uint32_t total, double durationS);

// Spindle value of an outputs record: speed x gSpindleOverride %, limited to
// parameter 82, scaled to 0..10000; 0 when parameter 82 is not positive
// (5000 at 100 % of a 20000 maximum: 2500).
uint32_t Stream_SpindleValue(double speed);

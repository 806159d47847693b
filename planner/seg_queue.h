// The segment queue: the one hand-over point between the program-run thread,
// which appends and plans motion nodes, and the streaming thread and control
// loop, which turn ready nodes into card records and follow their execution.
//
// Nodes come from a fixed pool (queue capacity + 8: a sync wait may queue two
// past the capacity and a backlash node one more), so the real-time threads
// never touch the heap. One mutex guards the links, the count and the cursor
// and mark steps; the positions and the count are atomics so that lock-free
// readers see whole values. A node becomes `ready` (release) only after its
// planned fields are written; consumers read it after seeing `ready`
// (acquire). Once the streaming side starts a node it freezes it
// (SegQueue_BeginNode) and from then on reads only its snapshot, while the
// planner writes ready nodes only under the lock and never a frozen one.
//
// SegQueue_Clear detaches the nodes under the lock but returns them to the
// pool only after every registered consumer has passed a quiescent point, so
// a consumer that still holds a node of the cleared run reads valid memory.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "interp/exec/block_state.h"

inline constexpr int32_t SEGMENT_QUEUE_CAPACITY = 3000;
inline constexpr int32_t SEGMENT_POOL_EXTRA = 8;
inline constexpr int32_t SEGMENT_POOL_SIZE = SEGMENT_QUEUE_CAPACITY + SEGMENT_POOL_EXTRA;

// ---- flag bytes (copied as they stand into the card records' first four
// bytes, so every bit is fixed) ------------------------------------------------
// kindFlags
inline constexpr uint8_t SEG_KIND_LINE = 0x01;     // bit 0: 1 line, 0 arc
inline constexpr uint8_t SEG_KIND_FEED = 0x02;     // bit 1, line: 1 feed, 0 rapid
inline constexpr uint8_t SEG_KIND_ARC_CCW = 0x02;  // bit 1, arc: 1 counter-clockwise
inline constexpr int SEG_KIND_AXIS_SHIFT = 4;      // bits 4-6: dominant axis / arc plane
inline constexpr uint8_t SEG_KIND_AXIS_MASK = 0x70;
// specialFlags
inline constexpr uint8_t SEG_SPECIAL = 0x10;       // bit 4: marker, dwell or outputs node
inline constexpr uint8_t SEG_WINDOW_BREAK = 0x20;  // bit 5: the path-deviation scan stops here
// outputFlags
inline constexpr uint8_t SEG_OUTPUTS = 0x04;  // bit 2: outMask, outValues, spindleSpeed valid
// waitFlags
inline constexpr uint8_t SEG_DWELL = 0x04;           // bit 2: steps = dwell milliseconds
inline constexpr uint8_t SEG_WAIT_NIBBLE_MASK = 0xF0;
inline constexpr uint8_t SEG_WAIT_IDLE = 0x50;       // high nibble 5: wait for idle axes

inline constexpr uint8_t SegKind_Axis(uint8_t kindFlags) {
  return static_cast<uint8_t>((kindFlags & SEG_KIND_AXIS_MASK) >> SEG_KIND_AXIS_SHIFT);
}
inline constexpr uint8_t SegKind_WithAxis(uint8_t kindFlags, int axisOrPlane) {
  return static_cast<uint8_t>((kindFlags & ~SEG_KIND_AXIS_MASK) |
                              ((axisOrPlane << SEG_KIND_AXIS_SHIFT) & SEG_KIND_AXIS_MASK));
}

// Index of rampCounts: [count][ramp], count 0 a, 1 b, 2 c; ramp 0 the
// acceleration ramp, 1 the deceleration ramp.
inline constexpr int RAMP_ACCEL = 0;
inline constexpr int RAMP_DECEL = 1;
using RampCounts = std::array<std::array<int32_t, 2>, 3>;

// Everything of a node but its links and its shared flags; plain data, so a
// node copies field by field (the control loop keeps a copy of the node it
// executes).
struct SegmentData {
  uint8_t kindFlags = 0;
  uint8_t specialFlags = 0;
  uint8_t outputFlags = 0;
  uint8_t waitFlags = 0;
  // Line: per-axis travel, machine order, entries 0-4. Arc: start and end
  // relative to the centre (first, second plane axis each), then the other
  // axes' travel in plane order (entries 4-6).
  std::array<double, 7> delta{};
  int32_t steps = 0;        // line: dominant pulses; arc: octant steps; dwell: ms
  int32_t waitPeriods = 0;  // idle periods streamed after the node
  std::array<double, AXIS_MAX> start{};  // machine position at the start, units
  double feed = 0;
  double accel = 0;  // units/s^2 of the node's profile
  double targetSpeed = 0;
  double entrySpeed = 0;
  double exitSpeed = 0;
  double length = 0;
  double decelDist = 0;    // distance before the end where deceleration begins
  double cornerAngle = 0;  // degrees to the next node; 180 at a hard stop
  int32_t profileCase = 0;
  std::array<double, AXIS_MAX> dirStart{};  // line: machine order; arc: plane order
  std::array<double, AXIS_MAX> dirEnd{};
  std::array<int32_t, AXIS_MAX> axisSense{};  // 1 positive, 0 negative
  int32_t backlash = 0;
  RampCounts rampCounts{};
  double radius = 0;
  double sweep = 0;  // radians
  double arcLength = 0;
  BlockState block{};
  int32_t outMask = 0;
  int32_t outValues = 0;
  double spindleSpeed = 0;
  int32_t seq = 0;  // nextSeq at append; 0 for an inserted node
};

// The four flag bytes lie together and in this order: the record code copies
// them as one 32-bit word.
static_assert(offsetof(SegmentData, kindFlags) == 0);
static_assert(offsetof(SegmentData, specialFlags) == 1);
static_assert(offsetof(SegmentData, outputFlags) == 2);
static_assert(offsetof(SegmentData, waitFlags) == 3);

struct SegmentNode : SegmentData {
  std::atomic<SegmentNode*> next{nullptr};
  std::atomic<SegmentNode*> prev{nullptr};
  std::atomic<int32_t> ready{0};   // 1 = may be streamed (release store after planning)
  std::atomic<int32_t> frozen{0};  // 1 = the streaming side has started it

  // Pool bookkeeping, owned by the queue (under its lock); never copied.
  SegmentNode* poolNext = nullptr;
  uint64_t retireEpoch = 0;
  uint8_t poolState = 0;

  SegmentNode() = default;
  SegmentNode(const SegmentNode& o) : SegmentData(o) { CopyShared(o); }
  SegmentNode& operator=(const SegmentNode& o) {
    if (this != &o) {
      SegmentData::operator=(o);
      CopyShared(o);
    }
    return *this;
  }

 private:
  void CopyShared(const SegmentNode& o) {
    next.store(o.next.load(std::memory_order_relaxed), std::memory_order_relaxed);
    prev.store(o.prev.load(std::memory_order_relaxed), std::memory_order_relaxed);
    ready.store(o.ready.load(std::memory_order_acquire), std::memory_order_relaxed);
    frozen.store(o.frozen.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
};

inline bool SegNode_IsSpecial(const SegmentNode* n) { return (n->specialFlags & SEG_SPECIAL) != 0; }
inline bool SegNode_IsLine(const SegmentNode* n) { return (n->kindFlags & SEG_KIND_LINE) != 0; }
inline bool SegNode_IsRapidLine(const SegmentNode* n) {
  return SegNode_IsLine(n) && (n->kindFlags & SEG_KIND_FEED) == 0;
}

// The speed and profile fields of a node as the streaming side saw them when
// it started the node (SegQueue_BeginNode); from then on it reads only these.
struct SegProfileSnapshot {
  double targetSpeed = 0;
  double entrySpeed = 0;
  double exitSpeed = 0;
  double length = 0;
  double decelDist = 0;
  double cornerAngle = 0;
  int32_t profileCase = 0;
  int32_t waitPeriods = 0;
  RampCounts rampCounts{};
};

struct SegmentQueue {
  std::atomic<SegmentNode*> head{nullptr};
  std::atomic<SegmentNode*> tail{nullptr};
  std::atomic<SegmentNode*> cursor{nullptr};  // next node to stream
  std::atomic<SegmentNode*> mark{nullptr};    // node being executed
  std::atomic<int32_t> count{0};
  int32_t nextSeq = 0;  // under lock; never reset
  std::mutex lock;
};

extern SegmentQueue gSegmentQueue;

// Makes the node pool: links every node into the free list, touching all of
// its memory (backed by huge pages where the kernel has them). Start-up, main
// thread, before the machine threads start, so that no real-time thread takes
// the pool's page faults; no heap. Later calls do nothing. A program that
// skips it (a test) gets the pool made at its first queue operation.
void SegQueue_Init();

// ---- producers (program-run thread) --------------------------------------
// Takes a zeroed node from the pool, stamps seq := nextSeq and links it at
// the tail; on an empty queue it also becomes head and cursor (the mark is
// not touched). Returns the node (also SegQueue_Tail()), or none when the
// pool is exhausted (the caller's result is then 8).
SegmentNode* SegQueue_Append();
// Links a zeroed node (seq 0) in front of node; it becomes head when node had
// no predecessor. None when node is none, no longer queued, or the pool is
// exhausted.
SegmentNode* SegQueue_InsertBefore(SegmentNode* node);
// Empties the queue: head, tail, cursor and mark none, count 0; nextSeq goes
// on. The nodes return to the pool once every registered consumer has passed
// a quiescent point.
void SegQueue_Clear();
// The producers' full-queue wait, before every append: while the queue is
// full (or the pool has fewer than 3 free nodes because a clear is still
// retiring), ALARM_STOPPED on a stop request, STEP_QUIET_END while a main
// run is paused, else sleep 10 ms and test again. STEP_DONE when there is room.
StepResult SegQueue_WaitForRoom();
// SegQueue_WaitForRoom and SegQueue_Append in one: once there is room, under
// the same hold of the lock, appends a node whose block is a copy of block
// (every other field zero). node is the new node, or none when the pool is
// exhausted (STEP_DONE all the same) or the wait ended otherwise.
StepResult SegQueue_AppendWhenRoom(const BlockState& block, SegmentNode*& node);

// ---- consumers and the preview run ---------------------------------------
// Unlinks and frees the node (none or a node no longer queued: nothing). The
// cursor becomes none when it was on the node. Control loop (mark's
// predecessor) or program-run thread (preview); takes the lock, no heap.
void SegQueue_Remove(SegmentNode* node);
// Removes every predecessor of node. Control loop; takes the lock, no heap.
void SegQueue_RemoveBefore(SegmentNode* node);

// Plain reads: any thread, lock-free, never block, no heap.
bool SegQueue_IsFull();  // count >= the capacity of the current planPara
int32_t SegQueue_Capacity();
int32_t SegQueue_Count();
SegmentNode* SegQueue_Head();
SegmentNode* SegQueue_Tail();
SegmentNode* SegQueue_Cursor();
SegmentNode* SegQueue_Mark();

// Empty queue: 0, nothing changes. Else cursor := head (fromHead != 0) or
// := mark, 1. Streaming thread at run start and resume; takes the lock so the
// cursor never picks up a node of a queue being cleared.
int32_t SegQueue_ResetCursor(int32_t fromHead);
// cursor := its next unless none; returns the new cursor. Streaming thread;
// takes the lock, never blocks otherwise, no heap.
SegmentNode* SegQueue_CursorNext();
// mark := head when not empty; 1 when not empty. Streaming thread; takes the lock.
int32_t SegQueue_MarkHead();
// mark := its next unless none; returns the new mark. Control loop; takes the
// lock, no heap.
SegmentNode* SegQueue_MarkNext();

// Freezes the node for streaming and copies its speed and profile fields.
// Streaming thread, for the node it generates and every node a blend passes;
// takes the lock, no heap.
void SegQueue_BeginNode(SegmentNode* node, SegProfileSnapshot* snapshot);
// Copy without freezing (tests, the benchmark). Any thread; no lock, no heap.
SegProfileSnapshot SegQueue_SnapshotOf(const SegmentNode& node);

// ready with release/acquire: every planned field is visible once ready is.
// Any thread; lock-free, no heap.
inline void SegQueue_SetReady(SegmentNode* n) { n->ready.store(1, std::memory_order_release); }
inline bool SegQueue_IsReady(const SegmentNode* n) { return n->ready.load(std::memory_order_acquire) != 0; }

// The queue lock, for the planner's writes into nodes that are already ready
// (and the check that they are not frozen).
std::unique_lock<std::mutex> SegQueue_Lock();

// Consumers that may hold node pointers across a clear (streaming thread,
// control loop) register once and call SegQueue_Quiescent wherever they hold
// no node (each poll of their loop). Register returns an id, or -1 when all
// slots are taken. Any thread; never blocks, no heap.
inline constexpr int SEGQ_MAX_CONSUMERS = 4;
int32_t SegQueue_RegisterConsumer();
void SegQueue_UnregisterConsumer(int32_t id);
void SegQueue_Quiescent(int32_t id);

// Free nodes in the pool, after returning the retired ones no consumer can
// still hold. Diagnostics and tests.
int32_t SegQueue_FreeNodes();

// The segment queue and its node pool (see seg_queue.h).
#include "planner/seg_queue.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/machine/error_codes.h"
#include "core/machine/plan_para.h"
#include "platform/clock.h"

SegmentQueue gSegmentQueue;

namespace {

enum PoolState : uint8_t { POOL_FREE = 0, POOL_LINKED = 1, POOL_RETIRED = 2 };

// A producer appends at most three nodes after one wait (the sync wait's
// marker, dwell and held marker), so the wait asks for that many free.
constexpr int32_t kRoomNeeded = 3;

// The pool fills whole 2 MiB pages, aligned, so that the kernel can back it
// with huge pages: 3,008 nodes of 1.1 KiB are 830 pages of 4 KiB, whose first
// touches cost 25-50 ms of CPU on a virtual machine (a page fault each); two
// huge pages cost well under a millisecond. Where huge pages are not had the
// pool is touched page by page all the same, once, at start-up.
constexpr size_t kHugePage = size_t{2} << 20;
struct alignas(kHugePage) PoolStorage {
  SegmentNode nodes[SEGMENT_POOL_SIZE];
};
PoolStorage gPoolStorage;
SegmentNode* const gPool = gPoolStorage.nodes;

// Everything below is guarded by gSegmentQueue.lock.
bool gPoolBuilt = false;
SegmentNode* gFreeList = nullptr;
int32_t gFreeCount = 0;
SegmentNode* gRetired = nullptr;  // cleared nodes waiting for the consumers

// Clear epochs and the consumers' quiescent points. A node retired by the
// clear that published epoch e may be reused once every active consumer has
// seen e.
std::atomic<uint64_t> gClearEpoch{0};
enum ConsumerState : int { CONSUMER_FREE = 0, CONSUMER_CLAIMED = 1, CONSUMER_ACTIVE = 2 };
struct Consumer {
  std::atomic<int> state{CONSUMER_FREE};
  std::atomic<uint64_t> seen{0};
};
Consumer gConsumers[SEGQ_MAX_CONSUMERS];

// Links every node into the free list, which touches the whole pool.
void BuildPool() {
  if (gPoolBuilt) return;
  // A hint only: without it (no huge pages here) the pool still works.
  ::madvise(&gPoolStorage, sizeof gPoolStorage, MADV_HUGEPAGE);
  for (int i = SEGMENT_POOL_SIZE - 1; i >= 0; --i) {
    gPool[i].poolState = POOL_FREE;
    gPool[i].poolNext = gFreeList;
    gFreeList = &gPool[i];
  }
  gFreeCount = SEGMENT_POOL_SIZE;
  gPoolBuilt = true;
}

void GiveBack(SegmentNode* n) {
  n->poolState = POOL_FREE;
  n->poolNext = gFreeList;
  gFreeList = n;
  ++gFreeCount;
}

uint64_t OldestSeenEpoch() {
  uint64_t oldest = std::numeric_limits<uint64_t>::max();
  for (Consumer& c : gConsumers) {
    if (c.state.load(std::memory_order_acquire) == CONSUMER_ACTIVE) {
      oldest = std::min(oldest, c.seen.load(std::memory_order_acquire));
    }
  }
  return oldest;
}

// Returns retired nodes that no consumer can still hold.
void Reclaim() {
  if (!gRetired) return;
  uint64_t oldest = OldestSeenEpoch();
  SegmentNode* keep = nullptr;
  for (SegmentNode* n = gRetired; n;) {
    SegmentNode* following = n->poolNext;
    if (n->retireEpoch <= oldest) {
      GiveBack(n);
    } else {
      n->poolNext = keep;
      keep = n;
    }
    n = following;
  }
  gRetired = keep;
}

// Zeroes every field of the node's data but its block, a copy of block.
// A line or arc node carries its block, 720 of the node's 1,072 bytes:
// clearing them first and copying over them cost a third of the append.
void ClearWithBlock(SegmentNode* n, const BlockState& block) {
  static_assert(std::is_trivially_copyable_v<SegmentData> && std::is_standard_layout_v<SegmentData>);
  constexpr size_t kBlockAt = offsetof(SegmentData, block);
  constexpr size_t kBlockEnd = kBlockAt + sizeof(BlockState);
  auto* bytes = reinterpret_cast<unsigned char*>(static_cast<SegmentData*>(n));
  std::memset(bytes, 0, kBlockAt);
  std::memset(bytes + kBlockEnd, 0, sizeof(SegmentData) - kBlockEnd);
  n->block = block;
}

// A zeroed node from the pool (its block a copy of *block when given), or
// none.
SegmentNode* Take(const BlockState* block = nullptr) {
  BuildPool();
  if (!gFreeList) Reclaim();
  SegmentNode* n = gFreeList;
  if (!n) return nullptr;
  gFreeList = n->poolNext;
  --gFreeCount;
  if (block) ClearWithBlock(n, *block);
  else static_cast<SegmentData&>(*n) = SegmentData{};
  n->next.store(nullptr, std::memory_order_relaxed);
  n->prev.store(nullptr, std::memory_order_relaxed);
  n->ready.store(0, std::memory_order_relaxed);
  n->frozen.store(0, std::memory_order_relaxed);
  n->poolNext = nullptr;
  n->retireEpoch = 0;
  n->poolState = POOL_LINKED;
  return n;
}

// The count moves only under the lock, so a plain read and a release store
// (lock-free readers acquire it) do what a locked read-modify-write did.
void StepCount(SegmentQueue& q, int32_t by) {
  q.count.store(q.count.load(std::memory_order_relaxed) + by, std::memory_order_release);
}

void Unlink(SegmentQueue& q, SegmentNode* n) {
  SegmentNode* p = n->prev.load(std::memory_order_relaxed);
  SegmentNode* s = n->next.load(std::memory_order_relaxed);
  if (p) p->next.store(s, std::memory_order_release);
  else q.head.store(s, std::memory_order_release);
  if (s) s->prev.store(p, std::memory_order_release);
  else q.tail.store(p, std::memory_order_release);
  if (q.cursor.load(std::memory_order_relaxed) == n) q.cursor.store(nullptr, std::memory_order_release);
  // Callers never remove the mark's node; should one, the mark must not dangle.
  if (q.mark.load(std::memory_order_relaxed) == n) q.mark.store(nullptr, std::memory_order_release);
  StepCount(q, -1);
  GiveBack(n);
}

// Under the lock.
bool HasRoomLocked() {
  BuildPool();
  if (gFreeCount < kRoomNeeded) Reclaim();
  return gFreeCount >= kRoomNeeded;
}

bool HasRoom() {
  if (SegQueue_IsFull()) return false;
  std::lock_guard lock(gSegmentQueue.lock);
  return HasRoomLocked();
}

// Takes a node (see Take) and links it at the tail. Under the lock.
SegmentNode* AppendLocked(SegmentQueue& q, const BlockState* block) {
  SegmentNode* n = Take(block);
  if (!n) return nullptr;
  n->seq = q.nextSeq++;
  SegmentNode* t = q.tail.load(std::memory_order_relaxed);
  n->prev.store(t, std::memory_order_relaxed);
  if (t) {
    t->next.store(n, std::memory_order_release);
  } else {
    q.head.store(n, std::memory_order_release);
    q.cursor.store(n, std::memory_order_release);
  }
  q.tail.store(n, std::memory_order_release);
  StepCount(q, 1);
  return n;
}

// The full-queue wait's tests between its sleeps: a stop, a pause.
StepResult WaitVerdict() {
  if (gStopRequest.load(std::memory_order_acquire) == 1) return StepError(ALARM_STOPPED);
  if (Run_StateIs(RunState::Paused) && gAuxRun.load(std::memory_order_acquire) == 0) return STEP_QUIET_END;
  return STEP_DONE;
}

}  // namespace

void SegQueue_Init() {
  std::lock_guard lock(gSegmentQueue.lock);
  BuildPool();
}

SegmentNode* SegQueue_Append() {
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  return AppendLocked(q, nullptr);
}

StepResult SegQueue_AppendWhenRoom(const BlockState& block, SegmentNode*& node) {
  node = nullptr;
  SegmentQueue& q = gSegmentQueue;
  for (;;) {
    if (!SegQueue_IsFull()) {
      std::lock_guard lock(q.lock);
      if (HasRoomLocked()) {
        node = AppendLocked(q, &block);
        return STEP_DONE;
      }
    }
    if (StepResult r = WaitVerdict(); r != STEP_DONE) return r;
    Clock_SleepMs(10);
  }
}

SegmentNode* SegQueue_InsertBefore(SegmentNode* node) {
  if (!node) return nullptr;
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  if (node->poolState != POOL_LINKED) return nullptr;
  SegmentNode* n = Take();
  if (!n) return nullptr;
  SegmentNode* p = node->prev.load(std::memory_order_relaxed);
  n->prev.store(p, std::memory_order_relaxed);
  n->next.store(node, std::memory_order_relaxed);
  node->prev.store(n, std::memory_order_release);
  if (p) p->next.store(n, std::memory_order_release);
  else q.head.store(n, std::memory_order_release);
  StepCount(q, 1);
  return n;
}

void SegQueue_Clear() {
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  BuildPool();
  SegmentNode* n = q.head.load(std::memory_order_relaxed);
  q.head.store(nullptr, std::memory_order_release);
  q.tail.store(nullptr, std::memory_order_release);
  q.cursor.store(nullptr, std::memory_order_release);
  q.mark.store(nullptr, std::memory_order_release);
  q.count.store(0, std::memory_order_release);
  // The links stay as they are: a consumer still inside the cleared run may
  // walk them until its next quiescent point.
  uint64_t epoch = gClearEpoch.load(std::memory_order_relaxed) + 1;
  for (; n; n = n->next.load(std::memory_order_relaxed)) {
    n->poolState = POOL_RETIRED;
    n->retireEpoch = epoch;
    n->poolNext = gRetired;
    gRetired = n;
  }
  // Published after the positions are cleared: a consumer that sees this
  // epoch at a quiescent point can only find nodes of the new run afterwards.
  gClearEpoch.store(epoch, std::memory_order_seq_cst);
  Reclaim();
}

StepResult SegQueue_WaitForRoom() {
  for (;;) {
    if (HasRoom()) return STEP_DONE;
    if (StepResult r = WaitVerdict(); r != STEP_DONE) return r;
    // 10 ms, so that a stop is seen well before the status poll's forced exit.
    Clock_SleepMs(10);
  }
}

void SegQueue_Remove(SegmentNode* node) {
  if (!node) return;
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  if (node->poolState != POOL_LINKED) return;
  Unlink(q, node);
}

void SegQueue_RemoveBefore(SegmentNode* node) {
  if (!node) return;
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  if (node->poolState != POOL_LINKED) return;
  while (SegmentNode* p = node->prev.load(std::memory_order_relaxed)) Unlink(q, p);
}

int32_t SegQueue_Capacity() {
  int32_t cap = PlanPara_Current().queueCapacity;
  return (cap > 0 && cap < SEGMENT_QUEUE_CAPACITY) ? cap : SEGMENT_QUEUE_CAPACITY;
}

bool SegQueue_IsFull() { return gSegmentQueue.count.load(std::memory_order_acquire) >= SegQueue_Capacity(); }
int32_t SegQueue_Count() { return gSegmentQueue.count.load(std::memory_order_acquire); }
SegmentNode* SegQueue_Head() { return gSegmentQueue.head.load(std::memory_order_acquire); }
SegmentNode* SegQueue_Tail() { return gSegmentQueue.tail.load(std::memory_order_acquire); }
SegmentNode* SegQueue_Cursor() { return gSegmentQueue.cursor.load(std::memory_order_acquire); }
SegmentNode* SegQueue_Mark() { return gSegmentQueue.mark.load(std::memory_order_acquire); }

int32_t SegQueue_ResetCursor(int32_t fromHead) {
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  SegmentNode* h = q.head.load(std::memory_order_relaxed);
  if (!h) return 0;
  q.cursor.store(fromHead != 0 ? h : q.mark.load(std::memory_order_relaxed), std::memory_order_release);
  return 1;
}

SegmentNode* SegQueue_CursorNext() {
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  SegmentNode* c = q.cursor.load(std::memory_order_relaxed);
  if (!c) return nullptr;
  SegmentNode* n = c->next.load(std::memory_order_relaxed);
  q.cursor.store(n, std::memory_order_release);
  return n;
}

int32_t SegQueue_MarkHead() {
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  SegmentNode* h = q.head.load(std::memory_order_relaxed);
  if (!h) return 0;
  q.mark.store(h, std::memory_order_release);
  return 1;
}

SegmentNode* SegQueue_MarkNext() {
  SegmentQueue& q = gSegmentQueue;
  std::lock_guard lock(q.lock);
  SegmentNode* m = q.mark.load(std::memory_order_relaxed);
  if (!m) return nullptr;
  SegmentNode* n = m->next.load(std::memory_order_relaxed);
  q.mark.store(n, std::memory_order_release);
  return n;
}

SegProfileSnapshot SegQueue_SnapshotOf(const SegmentNode& n) {
  SegProfileSnapshot s;
  s.targetSpeed = n.targetSpeed;
  s.entrySpeed = n.entrySpeed;
  s.exitSpeed = n.exitSpeed;
  s.length = n.length;
  s.decelDist = n.decelDist;
  s.cornerAngle = n.cornerAngle;
  s.profileCase = n.profileCase;
  s.waitPeriods = n.waitPeriods;
  s.rampCounts = n.rampCounts;
  return s;
}

void SegQueue_BeginNode(SegmentNode* node, SegProfileSnapshot* snapshot) {
  if (!node) return;
  std::lock_guard lock(gSegmentQueue.lock);
  node->frozen.store(1, std::memory_order_relaxed);
  if (snapshot) *snapshot = SegQueue_SnapshotOf(*node);
}

std::unique_lock<std::mutex> SegQueue_Lock() { return std::unique_lock<std::mutex>(gSegmentQueue.lock); }

int32_t SegQueue_RegisterConsumer() {
  for (int i = 0; i < SEGQ_MAX_CONSUMERS; ++i) {
    int expected = CONSUMER_FREE;
    if (gConsumers[i].state.compare_exchange_strong(expected, CONSUMER_CLAIMED)) {
      gConsumers[i].seen.store(gClearEpoch.load(std::memory_order_seq_cst), std::memory_order_release);
      gConsumers[i].state.store(CONSUMER_ACTIVE, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void SegQueue_UnregisterConsumer(int32_t id) {
  if (id < 0 || id >= SEGQ_MAX_CONSUMERS) return;
  gConsumers[id].state.store(CONSUMER_FREE, std::memory_order_release);
}

void SegQueue_Quiescent(int32_t id) {
  if (id < 0 || id >= SEGQ_MAX_CONSUMERS) return;
  gConsumers[id].seen.store(gClearEpoch.load(std::memory_order_seq_cst), std::memory_order_release);
}

int32_t SegQueue_FreeNodes() {
  std::lock_guard lock(gSegmentQueue.lock);
  BuildPool();
  Reclaim();
  return gFreeCount;
}

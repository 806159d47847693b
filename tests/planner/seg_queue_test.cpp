// Segment queue operations, the producers' full-queue wait on a virtual
// clock, the node pool and the deferred reuse of cleared nodes.
#include "planner/seg_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/run_words.h"

namespace {

class SegQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gFakePlanPara = PlanPara{};
    gFakePlanPara.queueCapacity = SEGMENT_QUEUE_CAPACITY;
    VirtualClock_Reset();
    gStopRequest = 0;
    gAuxRun = 0;
    Test_SetRunState(RunState::Idle);
    SegQueue_Clear();
  }
  void TearDown() override {
    VirtualClock_Reset();
    gStopRequest = 0;
    gAuxRun = 0;
    Test_SetRunState(RunState::Idle);
    for (int id : consumers_) SegQueue_UnregisterConsumer(id);
    SegQueue_Clear();
  }

  // Links from head to tail, checked both ways against the count.
  std::vector<SegmentNode*> Chain() {
    std::vector<SegmentNode*> v;
    SegmentNode* prev = nullptr;
    for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) {
      EXPECT_EQ(n->prev.load(), prev);
      v.push_back(n);
      prev = n;
    }
    EXPECT_EQ(SegQueue_Tail(), prev);
    EXPECT_EQ(static_cast<int32_t>(v.size()), SegQueue_Count());
    return v;
  }

  int Register() {
    int id = SegQueue_RegisterConsumer();
    EXPECT_GE(id, 0);
    consumers_.push_back(id);
    return id;
  }

  std::vector<int> consumers_;
};

TEST_F(SegQueueTest, FlagBitsArePinned) {
  static_assert(SEG_KIND_LINE == 0x01 && SEG_KIND_FEED == 0x02 && SEG_KIND_ARC_CCW == 0x02);
  static_assert(SEG_KIND_AXIS_MASK == 0x70 && SEG_KIND_AXIS_SHIFT == 4);
  static_assert(SEG_SPECIAL == 0x10 && SEG_WINDOW_BREAK == 0x20);
  static_assert(SEG_OUTPUTS == 0x04 && SEG_DWELL == 0x04);
  static_assert(SEG_WAIT_IDLE == 0x50 && SEG_WAIT_NIBBLE_MASK == 0xF0);

  // A feed line along Z, a special outputs node and a held sync marker, read
  // back as the four bytes the record code copies.
  SegmentNode n;
  n.kindFlags = SegKind_WithAxis(SEG_KIND_LINE | SEG_KIND_FEED, 2);
  n.specialFlags = SEG_SPECIAL | SEG_WINDOW_BREAK;
  n.outputFlags = SEG_OUTPUTS;
  n.waitFlags = static_cast<uint8_t>(SEG_WAIT_IDLE | SEG_DWELL);
  uint8_t bytes[4];
  std::memcpy(bytes, static_cast<const SegmentData*>(&n), 4);
  EXPECT_EQ(bytes[0], 0x23);
  EXPECT_EQ(bytes[1], 0x30);
  EXPECT_EQ(bytes[2], 0x04);
  EXPECT_EQ(bytes[3], 0x54);
  EXPECT_EQ(SegKind_Axis(n.kindFlags), 2);
  // An arc in YZ, counter-clockwise: bit 0 clear, bit 1 set, plane 2.
  EXPECT_EQ(SegKind_WithAxis(SEG_KIND_ARC_CCW, 2), 0x22);
  EXPECT_EQ(SegKind_WithAxis(0xFF, 0), 0x8F);  // other bits kept
}

TEST_F(SegQueueTest, AppendInsertRemoveTable) {
  // Append to an empty queue: head, tail and cursor; the mark stays none.
  SegmentNode* a = SegQueue_Append();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SegQueue_Head(), a);
  EXPECT_EQ(SegQueue_Tail(), a);
  EXPECT_EQ(SegQueue_Cursor(), a);
  EXPECT_EQ(SegQueue_Mark(), nullptr);
  EXPECT_EQ(SegQueue_Count(), 1);
  EXPECT_EQ(a->ready.load(), 0);

  SegmentNode* b = SegQueue_Append();
  SegmentNode* c = SegQueue_Append();
  EXPECT_EQ(b->seq, a->seq + 1);
  EXPECT_EQ(c->seq, a->seq + 2);
  EXPECT_EQ(SegQueue_Cursor(), a);
  EXPECT_EQ(Chain(), (std::vector<SegmentNode*>{a, b, c}));

  // In front of the head: the new head, no sequence number.
  SegmentNode* h = SegQueue_InsertBefore(a);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SegQueue_Head(), h);
  EXPECT_EQ(h->seq, 0);
  // In front of another node: the head stays.
  SegmentNode* m = SegQueue_InsertBefore(c);
  EXPECT_EQ(SegQueue_Head(), h);
  EXPECT_EQ(Chain(), (std::vector<SegmentNode*>{h, a, b, m, c}));
  EXPECT_EQ(SegQueue_InsertBefore(nullptr), nullptr);

  // Remove middle, tail and head.
  SegQueue_Remove(b);
  SegQueue_Remove(c);
  EXPECT_EQ(SegQueue_Tail(), m);
  SegQueue_Remove(h);
  EXPECT_EQ(Chain(), (std::vector<SegmentNode*>{a, m}));
  SegQueue_Remove(nullptr);
  EXPECT_EQ(SegQueue_Count(), 2);

  // Removing the cursor's node clears the cursor; the next append to the
  // emptied queue sets it again.
  SegQueue_Remove(a);
  EXPECT_EQ(SegQueue_Cursor(), nullptr);
  SegQueue_Remove(m);  // the only node
  EXPECT_EQ(SegQueue_Count(), 0);
  EXPECT_EQ(SegQueue_Head(), nullptr);
  EXPECT_EQ(SegQueue_Tail(), nullptr);
  SegmentNode* again = SegQueue_Append();
  EXPECT_EQ(SegQueue_Cursor(), again);
}

TEST_F(SegQueueTest, CursorAndMarkSteps) {
  // Empty queue: reset and mark refuse, steps leave none.
  EXPECT_EQ(SegQueue_ResetCursor(1), 0);
  EXPECT_EQ(SegQueue_ResetCursor(0), 0);
  EXPECT_EQ(SegQueue_Cursor(), nullptr);
  EXPECT_EQ(SegQueue_MarkHead(), 0);
  EXPECT_EQ(SegQueue_CursorNext(), nullptr);
  EXPECT_EQ(SegQueue_MarkNext(), nullptr);

  SegmentNode* a = SegQueue_Append();
  SegmentNode* b = SegQueue_Append();
  SegmentNode* c = SegQueue_Append();
  EXPECT_EQ(SegQueue_MarkHead(), 1);
  EXPECT_EQ(SegQueue_Mark(), a);
  EXPECT_EQ(SegQueue_CursorNext(), b);
  EXPECT_EQ(SegQueue_CursorNext(), c);
  EXPECT_EQ(SegQueue_MarkNext(), b);
  // Re-stream from the execution position, then from the head.
  EXPECT_EQ(SegQueue_ResetCursor(0), 1);
  EXPECT_EQ(SegQueue_Cursor(), b);
  EXPECT_EQ(SegQueue_ResetCursor(1), 1);
  EXPECT_EQ(SegQueue_Cursor(), a);

  // The control loop frees behind the mark; the executed node stays.
  SegQueue_RemoveBefore(b);
  EXPECT_EQ(Chain(), (std::vector<SegmentNode*>{b, c}));
  EXPECT_EQ(SegQueue_Cursor(), nullptr);  // was on a
  EXPECT_EQ(SegQueue_MarkNext(), c);
  EXPECT_EQ(SegQueue_MarkNext(), nullptr);  // past the tail
  EXPECT_EQ(SegQueue_Mark(), nullptr);
}

TEST_F(SegQueueTest, SequenceGoesOnAfterClear) {
  SegQueue_Append();
  int32_t last = SegQueue_Append()->seq;
  SegQueue_MarkHead();
  SegQueue_Clear();
  EXPECT_EQ(SegQueue_Count(), 0);
  EXPECT_EQ(SegQueue_Head(), nullptr);
  EXPECT_EQ(SegQueue_Tail(), nullptr);
  EXPECT_EQ(SegQueue_Cursor(), nullptr);
  EXPECT_EQ(SegQueue_Mark(), nullptr);
  EXPECT_EQ(SegQueue_Append()->seq, last + 1);
}

TEST_F(SegQueueTest, NodesComeZeroed) {
  SegmentNode* n = SegQueue_Append();
  n->targetSpeed = 123;
  n->block.line = 77;
  n->rampCounts[1][1] = 5;
  SegQueue_SetReady(n);
  SegProfileSnapshot snap;
  SegQueue_BeginNode(n, &snap);
  SegQueue_Remove(n);
  // The pool hands out the most recently freed node first.
  SegmentNode* m = SegQueue_Append();
  EXPECT_EQ(m, n);
  EXPECT_EQ(m->targetSpeed, 0);
  EXPECT_EQ(m->block.line, 0);
  EXPECT_EQ(m->rampCounts[1][1], 0);
  EXPECT_EQ(m->ready.load(), 0);
  EXPECT_EQ(m->frozen.load(), 0);
  EXPECT_EQ(m->prev.load(), nullptr);
}

// The line planner's append: the block copied in, every field before and
// after it cleared, even on a node the pool hands out again dirty; a stop
// while the queue is full appends nothing.
TEST_F(SegQueueTest, AppendWhenRoomCopiesTheBlockAndClearsTheRest) {
  SegmentNode* n = SegQueue_Append();
  n->kindFlags = 0x13, n->waitFlags = 0x50, n->delta[6] = 2.5, n->steps = 9, n->start[4] = 3;
  n->rampCounts[2][1] = 4, n->axisSense[0] = 1, n->arcLength = 6, n->block.line = 8;
  n->outMask = 5, n->outValues = 6, n->spindleSpeed = 700;
  SegQueue_Remove(n);

  BlockState block{};
  block.prevG[0] = 1;
  block.line = 42;
  block.words[3] = 1.5;
  block.fromCalledFile = 1;
  block.pad1 = 7;
  SegmentNode* m = nullptr;
  ASSERT_EQ(SegQueue_AppendWhenRoom(block, m), 0);
  ASSERT_EQ(m, n);
  EXPECT_EQ(std::memcmp(&m->block, &block, sizeof block), 0);
  EXPECT_EQ(m->kindFlags, 0);
  EXPECT_EQ(m->waitFlags, 0);
  EXPECT_EQ(m->delta[6], 0);
  EXPECT_EQ(m->steps, 0);
  EXPECT_EQ(m->start[4], 0);
  EXPECT_EQ(m->rampCounts[2][1], 0);
  EXPECT_EQ(m->axisSense[0], 0);
  EXPECT_EQ(m->arcLength, 0);
  EXPECT_EQ(m->outMask, 0);
  EXPECT_EQ(m->outValues, 0);
  EXPECT_EQ(m->spindleSpeed, 0);
  EXPECT_EQ(m->seq + 1, gSegmentQueue.nextSeq);
  EXPECT_EQ(SegQueue_Tail(), m);

  gFakePlanPara.queueCapacity = 1;
  gStopRequest = 1;
  SegmentNode* none = m;
  EXPECT_EQ(SegQueue_AppendWhenRoom(block, none), 101);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(SegQueue_Count(), 1);
}

TEST_F(SegQueueTest, BeginNodeFreezesAndCopies) {
  SegmentNode* n = SegQueue_Append();
  n->entrySpeed = 10, n->targetSpeed = 20, n->exitSpeed = 15, n->length = 3;
  n->decelDist = 0.5, n->cornerAngle = 30, n->profileCase = 8, n->waitPeriods = 2;
  n->rampCounts = RampCounts{{{1, 2}, {3, 4}, {5, 6}}};
  SegQueue_SetReady(n);
  SegProfileSnapshot snap;
  SegQueue_BeginNode(n, &snap);
  EXPECT_EQ(n->frozen.load(), 1);
  EXPECT_EQ(snap.entrySpeed, 10);
  EXPECT_EQ(snap.targetSpeed, 20);
  EXPECT_EQ(snap.exitSpeed, 15);
  EXPECT_EQ(snap.length, 3);
  EXPECT_EQ(snap.decelDist, 0.5);
  EXPECT_EQ(snap.cornerAngle, 30);
  EXPECT_EQ(snap.profileCase, 8);
  EXPECT_EQ(snap.waitPeriods, 2);
  EXPECT_EQ(snap.rampCounts, n->rampCounts);

  // A copy of a node (the control loop's snapshot) carries every field.
  SegmentNode copy = *n;
  EXPECT_EQ(copy.exitSpeed, 15);
  EXPECT_EQ(copy.ready.load(), 1);
  EXPECT_EQ(copy.frozen.load(), 1);
}

TEST_F(SegQueueTest, FullQueueWaitOnVirtualClock) {
  gFakePlanPara.queueCapacity = 5;
  for (int i = 0; i < 4; ++i) SegQueue_Append();
  EXPECT_FALSE(SegQueue_IsFull());
  EXPECT_EQ(SegQueue_WaitForRoom(), 0);
  EXPECT_EQ(VirtualClock_SleptUs(), 0);
  SegQueue_Append();
  EXPECT_TRUE(SegQueue_IsFull());

  // A stop 25 ms into the wait is seen within 10 ms.
  const int64_t t0 = Clock_MonoUs();
  VirtualClock_SetSleepHook([&](int64_t now) {
    if (now - t0 >= 25'000) gStopRequest = 1;
  });
  EXPECT_EQ(SegQueue_WaitForRoom(), 101);
  EXPECT_LE(Clock_MonoUs() - t0, 25'000 + 10'000);
  EXPECT_EQ(SegQueue_Count(), 5);
  gStopRequest = 0;

  // A paused main run gives up at once.
  VirtualClock_SetSleepHook(nullptr);
  Test_SetRunState(RunState::Paused);
  EXPECT_EQ(SegQueue_WaitForRoom(), -2);

  // A paused auxiliary run keeps waiting until the control loop frees a node.
  gAuxRun = 1;
  int sleeps = 0;
  VirtualClock_SetSleepHook([&](int64_t) {
    if (++sleeps == 30) SegQueue_Remove(SegQueue_Head());
  });
  const int64_t t1 = Clock_MonoUs();
  EXPECT_EQ(SegQueue_WaitForRoom(), 0);
  EXPECT_EQ(sleeps, 30);
  EXPECT_EQ(Clock_MonoUs() - t1, 30 * 10'000);
}

TEST_F(SegQueueTest, PoolExhaustionGivesNone) {
  std::vector<SegmentNode*> nodes;
  while (SegmentNode* n = SegQueue_Append()) nodes.push_back(n);
  EXPECT_EQ(static_cast<int32_t>(nodes.size()), SEGMENT_POOL_SIZE);
  EXPECT_EQ(SegQueue_FreeNodes(), 0);
  EXPECT_EQ(SegQueue_InsertBefore(nodes.back()), nullptr);
  EXPECT_EQ(SegQueue_Count(), SEGMENT_POOL_SIZE);
  // Capacity plus the sync-wait and backlash margin fit.
  EXPECT_GE(SEGMENT_POOL_SIZE, SEGMENT_QUEUE_CAPACITY + 3);
  SegQueue_Clear();
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE);  // no consumer holds any
}

// Start-up makes the pool; a second call (another start-up step, a restart
// in one process) must not relink the free list under queued nodes.
TEST_F(SegQueueTest, InitMakesThePoolOnceWithQueuedNodesKept) {
  SegQueue_Init();
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE);
  std::vector<SegmentNode*> nodes;
  for (int i = 0; i < 5; ++i) nodes.push_back(SegQueue_Append());
  SegQueue_Init();
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE - 5);
  EXPECT_EQ(Chain(), nodes);
  // A node taken now is none of the queued ones.
  SegmentNode* next = SegQueue_Append();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), next), 0);
}

TEST_F(SegQueueTest, ClearKeepsNodesUntilConsumersPassQuiescentPoint) {
  const int streamer = Register();
  const int follower = Register();
  std::vector<SegmentNode*> old;
  for (int i = 0; i < 100; ++i) {
    SegmentNode* n = SegQueue_Append();
    n->feed = 1000 + i;
    old.push_back(n);
  }
  const int32_t before = SegQueue_FreeNodes();
  SegQueue_Clear();
  EXPECT_EQ(SegQueue_Count(), 0);
  EXPECT_EQ(SegQueue_FreeNodes(), before);  // retired, not free

  // A consumer still inside the old run may remove and step: harmless.
  SegQueue_Remove(old[5]);
  SegQueue_RemoveBefore(old[9]);
  EXPECT_EQ(SegQueue_InsertBefore(old[3]), nullptr);
  EXPECT_EQ(SegQueue_Count(), 0);

  // The new run takes every free node; none of the old ones comes back.
  std::vector<SegmentNode*> fresh;
  while (SegmentNode* n = SegQueue_Append()) {
    n->feed = -1;
    fresh.push_back(n);
  }
  EXPECT_EQ(static_cast<int32_t>(fresh.size()), before);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(old[static_cast<size_t>(i)]->feed, 1000 + i);
    EXPECT_EQ(old[static_cast<size_t>(i)]->next.load(), i < 99 ? old[static_cast<size_t>(i) + 1] : nullptr);
  }

  // Now every node of the pool is retiring: the wait sees no room (and
  // still sees a stop).
  SegQueue_Clear();
  EXPECT_EQ(SegQueue_FreeNodes(), 0);
  VirtualClock_SetSleepHook([&](int64_t) { gStopRequest = 1; });
  EXPECT_EQ(SegQueue_WaitForRoom(), 101);
  gStopRequest = 0;

  // One consumer passing is not enough; both are.
  SegQueue_Quiescent(streamer);
  EXPECT_EQ(SegQueue_WaitForRoom(), 101);
  gStopRequest = 0;
  SegQueue_Quiescent(follower);
  VirtualClock_SetSleepHook(nullptr);
  EXPECT_EQ(SegQueue_WaitForRoom(), 0);
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE);
}

TEST_F(SegQueueTest, UnregisteredConsumerHoldsNothingBack) {
  const int id = Register();
  SegQueue_Append();
  const int32_t freeBefore = SegQueue_FreeNodes();
  SegQueue_Clear();
  EXPECT_EQ(SegQueue_FreeNodes(), freeBefore);
  SegQueue_UnregisterConsumer(id);
  consumers_.clear();
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE);
}

}  // namespace

// The queue under its three threads: a producer appending, inserting and
// marking nodes ready; a streaming consumer walking the cursor and freezing
// nodes; a control-loop consumer walking the mark and freeing behind it.
// Also a clear while a consumer still holds a node of the old run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "planner/seg_queue.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/run_words.h"

namespace {

constexpr int kNodes = 20000;

class SegQueueThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    gFakePlanPara = PlanPara{};
    gFakePlanPara.queueCapacity = 128;
    VirtualClock_Reset();
    // The full-queue wait's sleeps give the consumers the processor.
    VirtualClock_SetSleepHook([](int64_t) { std::this_thread::yield(); });
    gStopRequest = 0;
    gAuxRun = 0;
    Test_SetRunState(RunState::Running);
    SegQueue_Clear();
  }
  void TearDown() override {
    VirtualClock_Reset();
    Test_SetRunState(RunState::Idle);
    SegQueue_Clear();
  }
};

// Payload every node carries so a reader can tell a torn or reused node.
void Fill(SegmentNode* n, int32_t tag) {
  n->block.line = tag;
  n->feed = tag * 0.5;
  n->length = tag + 1.0;
  n->entrySpeed = tag * 2.0;
}
bool Intact(const SegmentNode* n, int32_t tag) {
  return n->block.line == tag && n->feed == tag * 0.5 && n->length == tag + 1.0 && n->entrySpeed == tag * 2.0;
}
// Appended nodes carry their sequence number, inserted ones a negative tag.
int32_t TagOf(const SegmentNode* n) { return n->backlash ? n->block.line : n->seq; }

TEST_F(SegQueueThreaded, ProducerStreamerFollower) {
  std::atomic<int> streamed{0}, executed{0}, inserted{0};
  std::atomic<bool> producerDone{false}, streamerDone{false};
  std::atomic<int> faults{0};

  std::thread producer([&] {
    SegmentNode* unready = nullptr;  // the tail stays unready until the next append
    for (int i = 0; i < kNodes; ++i) {
      ASSERT_EQ(SegQueue_WaitForRoom(), 0);
      SegmentNode* n = SegQueue_Append();
      ASSERT_NE(n, nullptr);
      Fill(n, n->seq);
      if (i % 7 == 3) {  // a backlash take-up in front of the new line
        SegmentNode* b = SegQueue_InsertBefore(n);
        ASSERT_NE(b, nullptr);
        b->backlash = 1;
        Fill(b, -(i + 1));
        SegQueue_SetReady(b);
        inserted.fetch_add(1);
      }
      if (unready) SegQueue_SetReady(unready);
      unready = n;
    }
    SegQueue_SetReady(unready);  // the final flush
    producerDone = true;
  });

  std::thread streamer([&] {
    const int id = SegQueue_RegisterConsumer();
    while (SegQueue_Count() == 0) std::this_thread::yield();
    SegQueue_ResetCursor(1);
    SegQueue_MarkHead();
    SegmentNode* node = SegQueue_Cursor();
    while (node) {
      while (!SegQueue_IsReady(node)) std::this_thread::yield();
      SegProfileSnapshot snap;
      SegQueue_BeginNode(node, &snap);
      const int32_t tag = TagOf(node);
      if (!Intact(node, tag) || snap.length != tag + 1.0 || snap.entrySpeed != tag * 2.0) faults.fetch_add(1);
      streamed.fetch_add(1, std::memory_order_release);
      node = SegQueue_CursorNext();
    }
    streamerDone = true;
    SegQueue_Quiescent(id);
    SegQueue_UnregisterConsumer(id);
  });

  std::thread follower([&] {
    const int id = SegQueue_RegisterConsumer();
    int done = 0, passes = 0;
    for (;;) {
      SegQueue_Quiescent(id);  // holds no node between passes
      SegmentNode* m = SegQueue_Mark();
      if (!m || done >= streamed.load(std::memory_order_acquire)) {
        if (streamerDone && done >= streamed.load()) break;
        std::this_thread::yield();
        continue;
      }
      if (!SegQueue_IsReady(m) || m->frozen.load() != 1) faults.fetch_add(1);
      if (!Intact(m, TagOf(m))) faults.fetch_add(1);
      SegQueue_RemoveBefore(m);  // the executed node stays queued
      ++done;
      executed.store(done);
      if ((++passes & 63) == 0) {
        // Count invariant: the links hold exactly count nodes.
        auto lock = SegQueue_Lock();
        int linked = 0;
        for (SegmentNode* n = gSegmentQueue.head.load(); n; n = n->next.load()) ++linked;
        if (linked != gSegmentQueue.count.load()) faults.fetch_add(1);
        if (gSegmentQueue.head.load() != m) faults.fetch_add(1);
      }
      // Step on only once the next node exists; the mark never runs off.
      while (!m->next.load(std::memory_order_acquire) && !(producerDone && streamerDone)) {
        std::this_thread::yield();
      }
      if (!m->next.load()) break;
      SegQueue_MarkNext();
    }
    SegQueue_UnregisterConsumer(id);
  });

  producer.join();
  streamer.join();
  follower.join();

  const int total = kNodes + inserted.load();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(streamed.load(), total);
  EXPECT_EQ(executed.load(), total);
  EXPECT_EQ(SegQueue_Count(), 1);
  EXPECT_EQ(SegQueue_Head(), SegQueue_Tail());
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE - 1);
}

TEST_F(SegQueueThreaded, ClearFreesNothingAConsumerHolds) {
  for (int i = 0; i < 50; ++i) Fill(SegQueue_Append(), 1000 + i);
  std::atomic<bool> holding{false}, release{false};
  std::atomic<int> torn{0};

  std::thread consumer([&] {
    const int id = SegQueue_RegisterConsumer();
    SegmentNode* held = SegQueue_Head();
    holding = true;
    // Keeps reading the node (and walks its old links) until released.
    while (!release.load()) {
      int k = 0;
      for (SegmentNode* n = held; n; n = n->next.load(), ++k) {
        if (!Intact(n, 1000 + k)) torn.fetch_add(1);
      }
      std::this_thread::yield();
    }
    SegQueue_Quiescent(id);
    SegQueue_UnregisterConsumer(id);
  });

  while (!holding.load()) std::this_thread::yield();
  SegQueue_Clear();
  int fresh = 0;
  while (SegmentNode* n = SegQueue_Append()) {
    Fill(n, -7);
    ++fresh;
  }
  EXPECT_EQ(fresh, SEGMENT_POOL_SIZE - 50);
  release = true;
  consumer.join();

  EXPECT_EQ(torn.load(), 0);
  SegQueue_Clear();
  EXPECT_EQ(SegQueue_FreeNodes(), SEGMENT_POOL_SIZE);
}

}  // namespace

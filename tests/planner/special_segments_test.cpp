// Special nodes (markers, dwells, outputs) and the synchronisation wait,
// with a thread standing in for the control loop where the wait must end.
#include "planner/special_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/exec/block_state.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/planner/plan_chain.h"
#include "tests/planner/plan_executor.h"
#include "tests/support/run_words.h"

namespace {

using Names = std::vector<std::string>;

// Queue, look-ahead and run flags are globals, so SetUp puts each one into a known state: queue
// empty, look-ahead reset, state Running, no stop request. A test then changes just the values it
// is about. TearDown leaves the state Idle and the queue empty for whatever runs next.
class SpecialSegments : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeCalls_Reset();
    VirtualClock_Reset();
    // A polling wait yields at each sleep, which gives the executor's thread a chance to advance
    // the queue.
    VirtualClock_SetSleepHook([](int64_t) { std::this_thread::yield(); });
    gFakePlanPara = ChainPara();
    gAxisCount = 5;
    gStopRequest = 0;
    gAuxRun = 0;
    gMachineMode = 8;
    Test_SetRunState(RunState::Running);
    gStartLine = 0;
    gIndexRun = 0;
    gDisplayLine = 0;
    gLineCount = 0;
    gRunStarted = 0;
    gBlockState = BlockState{};
    gBlockState.line = 77;
    for (auto& d : gLastAxisDir) d = 1;
    SegQueue_Clear();
    Plan_ResetLookAhead();
    // Left at 1 so that a test can tell a skipped call, which must not touch it.
    gRunPendingStart = 1;
  }
  void TearDown() override {
    // Stopped before the queue is cleared, so that no other thread is still walking its nodes.
    // Most tests never start the executor, so Stop must also cope with that.
    executor_.Stop();
    VirtualClock_Reset();
    SegQueue_Clear();
    Plan_ResetLookAhead();
    gRunPendingStart = 0;
    gStopRequest = 0;
    Test_SetRunState(RunState::Idle);
  }

  // Walks the links without the queue's lock, so call it only while no other thread changes the
  // queue. The pointers are of no use after a SegQueue_Clear.
  static std::vector<SegmentNode*> Nodes() {
    std::vector<SegmentNode*> v;
    for (SegmentNode* n = SegQueue_Head(); n != nullptr; n = n->next.load()) v.push_back(n);
    return v;
  }

  PlanExecutor executor_;
};

TEST_F(SpecialSegments, SkippedBeforeTheStartLineAndInPreview) {
  struct Row {
    const char* what;
    int32_t indexRun, lineCount, displayLine, startLine, mode;
  };
  const Row rows[] = {
      {"display line before the start", 0, 50, 3, 10, 8},
      {"line count before the start (index run)", 1, 3, 50, 10, 8},
      {"preview", 0, 0, 0, 0, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    gIndexRun = r.indexRun;
    gLineCount = r.lineCount;
    gDisplayLine = r.displayLine;
    gStartLine = r.startLine;
    gMachineMode = r.mode;
    EXPECT_EQ(Plan_QueueMarker(), 0);
    EXPECT_EQ(Plan_QueueDwell(100), 0);
    EXPECT_EQ(Plan_QueueOutputs(1, 1, 0), 0);
    // No executor runs here, so this has to return at once with -1 instead of polling for a dwell
    // that nobody would reach.
    EXPECT_EQ(Plan_SyncWait(), -1);
    EXPECT_EQ(SegQueue_Count(), 0);
    EXPECT_EQ(gRunPendingStart.load(), 1);
  }
  // The start line's own predecessor line is queued (counter = start - 1).
  gIndexRun = 0;
  gDisplayLine = 9;
  gStartLine = 10;
  gMachineMode = 8;
  EXPECT_EQ(Plan_QueueMarker(), 0);
  EXPECT_EQ(SegQueue_Count(), 1);
}

TEST_F(SpecialSegments, NodesCarryTheirPayloadInStreamOrder) {
  // First node of the queue: directions from gLastAxisDir.
  for (auto& d : gLastAxisDir) d = 0;
  // Only axis 3 starts at 1. The line queued later does not move that axis, so finding the 1 again
  // in the dwell shows that directions are carried through a line.
  gLastAxisDir[3] = 1;
  // The mask has bits 0, 2 and 24, the values only 0 and 24, so an exchange of the two arguments
  // would show.
  ASSERT_EQ(Plan_QueueOutputs(0x01000005u, 0x01000001u, 12000.5), 0);
  SegmentNode* out = SegQueue_Tail();
  EXPECT_EQ(out->specialFlags, SEG_SPECIAL);
  EXPECT_EQ(out->outputFlags, SEG_OUTPUTS);
  EXPECT_EQ(static_cast<uint32_t>(out->outMask), 0x01000005u);
  EXPECT_EQ(static_cast<uint32_t>(out->outValues), 0x01000001u);
  EXPECT_EQ(out->spindleSpeed, 12000.5);
  EXPECT_EQ(out->block.line, 77);
  EXPECT_EQ(out->axisSense, (std::array<int32_t, AXIS_MAX>{0, 0, 0, 1, 0}));
  EXPECT_EQ(gStreamGo.load(), 1);  // the run's first node releases streaming
  EXPECT_FALSE(SegQueue_IsReady(out));  // the tail

  ChainBuilder b(gFakePlanPara);
  SegmentNode* line = b.Line({1, -1, 0, 0, 0}, 1000);
  EXPECT_TRUE(SegQueue_IsReady(out));  // ready once it is not the tail

  gBlockState.line = 78;
  ASSERT_EQ(Plan_QueueDwell(250), 0);
  SegmentNode* dwell = SegQueue_Tail();
  EXPECT_EQ(dwell->waitFlags, SEG_DWELL);
  EXPECT_EQ(dwell->steps, 250);
  EXPECT_EQ(dwell->block.line, 78);
  // Directions run on from the line before it: X up, Y down, the rest kept.
  EXPECT_EQ(dwell->axisSense, (std::array<int32_t, AXIS_MAX>{1, 0, 0, 1, 0}));
  EXPECT_TRUE(SegQueue_IsReady(line));  // a special node closes the window

  ASSERT_EQ(Plan_QueueMarker(), 0);
  SegmentNode* marker = SegQueue_Tail();
  EXPECT_EQ(marker->specialFlags, SEG_SPECIAL);
  EXPECT_EQ(marker->waitFlags, 0);
  EXPECT_EQ(marker->outputFlags, 0);
  EXPECT_TRUE(SegQueue_IsReady(dwell));
  // No append follows the marker, so the flush has to make this last tail ready.
  Plan_FinalFlush();
  EXPECT_TRUE(SegQueue_IsReady(marker));
}

// Two markers fill the capacity of 2 and nothing frees a node, so a further call can end only
// through the stop (101) or the pause (-2). The stop is cleared first so that the pause acts
// alone. The count of 2 at the end shows that the failed calls queued nothing.
TEST_F(SpecialSegments, FullQueueWaitEndsOnStopOrPause) {
  gFakePlanPara.queueCapacity = 2;
  ASSERT_EQ(Plan_QueueMarker(), 0);
  ASSERT_EQ(Plan_QueueMarker(), 0);
  gStopRequest = 1;
  EXPECT_EQ(Plan_QueueOutputs(1, 1, 0), 101);
  EXPECT_EQ(Plan_SyncWait(), 101);
  gStopRequest = 0;
  Test_SetRunState(RunState::Paused);
  EXPECT_EQ(Plan_QueueDwell(5), -2);
  EXPECT_EQ(SegQueue_Count(), 2);
}

TEST_F(SpecialSegments, SyncWaitEndsOnStopLeavingItsNodesQueued) {
  ChainBuilder b(gFakePlanPara);
  b.Line({5, 0, 0, 0, 0}, 1000);
  int sleeps = 0;
  // The hook plays the other thread: it raises the stop from within the wait, at the fifth sleep.
  VirtualClock_SetSleepHook([&](int64_t) {
    if (++sleeps == 5) gStopRequest = 1;
  });
  EXPECT_EQ(Plan_SyncWait(), 101);
  EXPECT_EQ(sleeps, 5);
  EXPECT_EQ(VirtualClock_SleptUs(), 5000);  // 1 ms polls
  std::vector<SegmentNode*> n = Nodes();
  ASSERT_EQ(n.size(), 4u);  // line, M1, D, M2
  EXPECT_TRUE(SegQueue_IsReady(n[1]));
  EXPECT_TRUE(SegQueue_IsReady(n[2]));
  EXPECT_EQ(n[2]->waitFlags, SEG_DWELL);
  EXPECT_EQ(n[2]->steps, 0);
  EXPECT_FALSE(SegQueue_IsReady(n[3]));
  // The stream's history is reset only when the wait succeeds, not when a stop ends it.
  EXPECT_EQ(FakeCalls_Count("Stream_ResetHistory"), 0);
}

// The pause comes at sleep 3 but is ignored while gAuxRun is 1. Clearing that at sleep 10 lets the
// same pause end the wait, hence exactly 10 sleeps and not 3.
TEST_F(SpecialSegments, SyncWaitHaltsOnMainRunPauseOnly) {
  int sleeps = 0;
  VirtualClock_SetSleepHook([&](int64_t) {
    ++sleeps;
    if (sleeps == 3) Test_SetRunState(RunState::Paused);  // an auxiliary run keeps waiting
    if (sleeps == 10) gAuxRun = 0;     // the main run's pause ends it
  });
  gAuxRun = 1;
  EXPECT_EQ(Plan_SyncWait(), -2);
  EXPECT_EQ(sleeps, 10);
}

TEST_F(SpecialSegments, SyncWaitReturnsOnceTheDwellIsReached) {
  for (bool emptyMachine : {true, false}) {
    SCOPED_TRACE(emptyMachine ? "empty queue" : "after motion");
    // The second pass needs a fresh start too: calls logged by the first would otherwise be
    // counted again, and its dwell and marker would still be queued.
    FakeCalls_Reset();
    SegQueue_Clear();
    Plan_ResetLookAhead();
    gRunPendingStart = 1;
    ChainBuilder b(gFakePlanPara);
    if (!emptyMachine) {
      for (int i = 0; i < 20; ++i) b.Line({1, (i % 2) * 0.5, 0, 0, 0}, 2000);
    }
    // Must be running before the wait, which blocks this thread until the executor reaches the
    // dwell.
    executor_.Start();
    EXPECT_EQ(Plan_SyncWait(), 0);
    // Stopped before the queue is inspected, because Nodes takes no lock.
    executor_.Stop();
    EXPECT_EQ(FakeCalls_Names({"Stream_ResetHistory", "Stream_SetFirstBatchFlag"}),
              (Names{"Stream_ResetHistory", "Stream_SetFirstBatchFlag"}));
    EXPECT_EQ(FakeCalls_LastArgs("Stream_SetFirstBatchFlag"), std::vector<double>{1});
    // Everything before the dwell has run; the held marker stops the card.
    std::vector<SegmentNode*> n = Nodes();
    // Dwell and closing marker remain in both passes; the wait's first marker and, in the second
    // pass, all 20 lines have been removed. The dwell stays because the mark still stands on it.
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0]->waitFlags, SEG_DWELL);
    EXPECT_EQ(SegQueue_Mark(), n[0]);
    EXPECT_FALSE(SegQueue_IsReady(n[1]));
    // The next append releases it.
    b.Line({1, 0, 0, 0, 0}, 2000);
    EXPECT_TRUE(SegQueue_IsReady(n[1]));
  }
}

}  // namespace

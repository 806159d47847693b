// A real run across threads: the look-ahead queues a 200-node chain on the
// test thread while Stream_Thread streams it into the simulated card running
// in real time (slowed under sanitizers so the card is not starved), and a
// tick pump stands in for the control loop (status word, tick, following and
// freeing executed nodes). The run ends on status bit 9 with every queued
// pulse on the axes.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "core/machine/param_table.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/seg_generate.h"
#include "core/motion/stream_thread.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"
#include "planner/special_segments.h"
#include "platform/clock.h"
#include "platform/sim_card.h"
#include "platform/sim_records.h"
#include "platform/threads.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/planner/plan_chain.h"
#include "tests/support/run_words.h"

namespace {

#ifdef CNC_SANITIZED
// Three threads share the segment queue and the run words here: the test thread plans and queues
// nodes, the streamer turns them into card records, and the pump polls status and frees nodes the
// card has begun. The test adds up the expected pulses while queueing and compares them with the
// axis positions at the end. Threads are stopped in a fixed order, streamer first and pump second,
// before anything is asserted about the result. The scale below is the card's speed against real
// time.
constexpr double kCardScale = 0.25;
#else
constexpr double kCardScale = 1.0;
#endif

// The card is reset and its record model installed before Card_Open, and all run words are set
// before a thread exists to read them. The test never sets gStreamGo itself; gRunPendingStart
// leaves the release to the planner.
class StreamThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    SimCardConfig cfg;
    cfg.boardModel = BoardVariantC;
    cfg.time = SimTime::Real;
    cfg.realScale = kCardScale;
    SimCard_Reset(cfg);
    ASSERT_EQ(SimRecords_Install(), 0);
    for (auto& p : gParamTable) p.value = 0.0;
    gFakePlanPara = ChainPara();
    gFakePlanPara.recordFeed = 6000;
    gMotionFd = 0;
    ASSERT_EQ(Card_Open(), 0);
    Card_ReadBoardInfo();
    SegQueue_Clear();
    Plan_ResetLookAhead();
    gStopRequest = 0;
    gRunAbort = 0;
    gStreamGo = 0;
    gAuxRun = 0;
    gFeedOverride = 100;
    gRapidOverride = 100;
    for (auto& e : gAxisEnabled) e = 1;
    Run_Request({});
    gMachineMode = 8;
    gStartLine = 0;
    gRunStarted = 0;
    Test_SetRunState(RunState::Running);
    gStreamThreadExit = 0;
    Stream_SetFirstBatchFlag(1);
    gRunPendingStart = 1;
  }
  void TearDown() override {
    SegQueue_Clear();
    Plan_ResetLookAhead();
    gRunPendingStart = 0;
    SimCard_Reset();
  }
};

TEST_F(StreamThreaded, TwoHundredNodesStreamToTheEndRecordWhileThePlannerQueues) {
  std::atomic<bool> pumpQuit{false};
  std::atomic<uint32_t> followed{0};
  std::thread pump([&] {
    // Control loop stand-in, every 10 ms.
    while (!pumpQuit.load()) {
      gCardStatus = Card_ReadReg(0);
      gControlTick = 1;
      // The count is split over two registers, high half in 17 and low half in 16.
      const uint32_t begun = (Card_ReadReg(17) << 16) | Card_ReadReg(16);
      // Follows at most as many nodes as the card reports begun, so no node is freed before its
      // turn.
      while (gProgramRunning.load() != 0 && followed.load() < begun) {
        SegmentNode* n = SegQueue_Mark();
        if (n == nullptr || !SegQueue_IsReady(n)) break;
        SegQueue_MarkNext();
        // Frees the predecessor, not the node just followed, which stays linked until the next one
        // begins.
        SegQueue_Remove(n->prev.load());
        followed.fetch_add(1);
      }
      Clock_SleepMs(10);
    }
  });
  pthread_t streamer{};
  Thread_SetRealtimeAllowed(false);  // a test never competes at real-time priority
  ASSERT_EQ(Thread_Start("stream", Stream_Thread, nullptr, SCHED_RR, 80, false, &streamer), 0);

  // A fixed seed gives the same chain on every run; only the thread timing varies.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u01(0, 1);
  ChainBuilder b(gFakePlanPara);
  std::array<int64_t, AXIS_MAX> expected{};
  uint32_t nodes = 0;
  auto add = [&](SegmentNode* n) {
    ASSERT_NE(n, nullptr);
    const PlanPara& pp = gFakePlanPara;
    if (SegNode_IsLine(n)) {
      for (int a = 0; a < AXIS_MAX; ++a) expected[a] += RoundHalfAwayI32(n->delta[a] * pp.pulsesPerUnit[a]);
    } else {
      const int32_t plane = SegKind_Axis(n->kindFlags);
      const int p0 = Geo_PlaneAxis(plane, 0), p1 = Geo_PlaneAxis(plane, 1), p2 = Geo_PlaneAxis(plane, 2);
      // Start and end points are rounded separately and then subtracted, since rounding the
      // difference can be off by one: from 0.6 to 100.4 pulses gives 100 - 1 = 99, while the
      // difference 99.8 would round to 100.
      expected[p0] += RoundHalfAwayI32(n->delta[2] * 1000) - RoundHalfAwayI32(n->delta[0] * 1000);
      expected[p1] += RoundHalfAwayI32(n->delta[3] * 1000) - RoundHalfAwayI32(n->delta[1] * 1000);
      expected[p2] += RoundHalfAwayI32(n->delta[4] * 1000);
    }
    ++nodes;
  };
  for (int i = 0; i < 200; ++i) {
    const double feed = 600 + u01(rng) * 5400;
    // Arcs are tested first, so i = 114, which fits both conditions, becomes an arc. That makes 40
    // arcs, 7 output nodes and 153 lines.
    if (i % 5 == 4) {
      add(b.Arc(static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() & 1), 0.05 + 0.3 * u01(rng),
                u01(rng) * 360, 10 + u01(rng) * 80, 0, feed));
    } else if (i % 23 == 22) {
      ASSERT_EQ(Plan_QueueOutputs(1, 1, 0), 0);
      // Output nodes move nothing and bypass add, but the card counts them as begun, so they
      // belong in the total.
      ++nodes;
    } else {
      const double len = 0.002 + u01(rng) * 0.06;
      const double a = u01(rng) * 6.283;
      add(b.Line({len * std::cos(a), len * std::sin(a), 0.1 * len * (u01(rng) - 0.5), 0, 0}, feed));
    }
    if (i % 20 == 0) Clock_SleepMs(2);  // the interpreter takes its time now and then
  }
  Plan_FinalFlush();

  // A stream that stalls fails the assertion below after a minute instead of hanging the test.
  const int64_t deadline = Clock_MonoMs() + 60000;
  while (Clock_MonoMs() < deadline && !(SimRecords_Stats().endReached && Card_FifoLevel() == 0)) Clock_SleepMs(5);
  const SimRecordsStats st = SimRecords_Stats();
  // Both threads are joined before the first assertion on the result: a failed ASSERT returns at
  // once, and destroying a std::thread that is still joinable terminates the process. The pump
  // goes last, so the streamer still gets status and ticks while it finishes.
  gStreamThreadExit = 1;
  pthread_join(streamer, nullptr);
  pumpQuit = true;
  pump.join();

  ASSERT_TRUE(st.endReached) << "status bit 9 within the deadline";
  EXPECT_NE(Card_ReadReg(0) & (1u << 9), 0u);
  std::array<int64_t, AXIS_MAX> got{};
  for (int a = 0; a < AXIS_MAX; ++a) got[a] = Card_ReadAxisPosition(a);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(st.begunNodes, nodes);
  EXPECT_LE(SimCard_FifoHighWater(), 511);
  EXPECT_EQ(gStopRequest, 0);
}

}  // namespace

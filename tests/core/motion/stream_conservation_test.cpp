// Conservation: random chains of lines, arcs, short polylines, slow and
// zero-travel nodes and special nodes, planned by the look-ahead, streamed by
// the streaming thread into the simulated card in virtual time and run to
// the end record. Every pulse of every node arrives, every node is counted
// as begun, and the card's FIFO never holds more than 511 records.
#include <cstdio>
#include <random>

#include "core/motion/stream_thread.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/special_segments.h"
#include "platform/clock.h"
#include "tests/core/stream_fixture.h"
#include "tests/planner/plan_chain.h"
#include "tests/support/run_words.h"

namespace {

class StreamConservation : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    gFakePlanPara = ChainPara();
    gFakePlanPara.recordFeed = 6000;
    gFeedOverride = 200;  // 1 ms FIFO polls; the card runs twice as fast
    Run_Request({});
    gMachineMode = 8;
    gStartLine = 0;
    gRunStarted = 0;
    Test_SetRunState(RunState::Running);
    Plan_ResetLookAhead();
    gRunPendingStart = 1;
  }
  void TearDown() override {
    Plan_ResetLookAhead();
    gRunPendingStart = 0;
    StreamTest::TearDown();
  }

  static Vec5 RandomDirection(std::mt19937& rng, bool rotary) {
    std::normal_distribution<double> g;
    Vec5 d{g(rng), g(rng), g(rng), rotary ? 0.2 * g(rng) : 0, rotary ? 0.2 * g(rng) : 0};
    double l = 0;
    for (double c : d) l += c * c;
    for (double& c : d) c /= std::sqrt(l);
    return d;
  }

  static void Sync() {
    SegmentNode* n = SegQueue_Append();
    n->specialFlags = SEG_SPECIAL;
    n->waitFlags = SEG_WAIT_IDLE;
    Plan_Advance(0);
  }

  // Builds a random chain of about n items through the planner.
  static void BuildChain(std::mt19937& rng, int items) {
    ChainBuilder b(gFakePlanPara);
    std::uniform_real_distribution<double> u01(0, 1);
    auto logUniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, u01(rng)); };
    for (int i = 0; i < items; ++i) {
      const double pick = u01(rng);
      const double feed = logUniform(30, 6000);
      if (pick < 0.35) {
        const Vec5 dir = RandomDirection(rng, u01(rng) < 0.3);
        const double len = logUniform(0.0003, 20);  // from nothing to many periods
        Vec5 d{};
        for (size_t a = 0; a < AXIS_MAX; ++a) d[a] = dir[a] * len;
        b.Line(d, feed, u01(rng) < 0.1);
      } else if (pick < 0.6) {
        b.Arc(static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() & 1), logUniform(0.05, 8), u01(rng) * 360,
              logUniform(2, 360), u01(rng) < 0.3 ? (u01(rng) - 0.5) : 0, feed);
      } else if (pick < 0.75) {
        // A polyline of short nodes turning gently: blends pass whole nodes.
        Vec5 dir = RandomDirection(rng, false);
        const int k = 2 + static_cast<int>(rng() % 6);
        for (int j = 0; j < k; ++j) {
          const double turn = (u01(rng) - 0.5) * 0.9;  // up to about 26 degrees
          const double c = std::cos(turn), s = std::sin(turn);
          dir = {c * dir[0] - s * dir[1], s * dir[0] + c * dir[1], dir[2], 0, 0};
          const double len = logUniform(0.001, 0.2);
          b.Line({dir[0] * len, dir[1] * len, dir[2] * len, 0, 0}, logUniform(1000, 6000));
        }
      } else if (pick < 0.8) {
        const Vec5 dir = RandomDirection(rng, false);
        const double len = logUniform(0.001, 0.01);
        b.Line({dir[0] * len, dir[1] * len, dir[2] * len, 0, 0}, 3);  // well under a pulse per period
      } else if (pick < 0.85) {
        ASSERT_EQ(Plan_QueueOutputs(rng() & 0xFF, rng() & 0xFF, 100), 0);
      } else if (pick < 0.9) {
        ASSERT_EQ(Plan_QueueDwell(static_cast<int32_t>(1 + rng() % 20)), 0);
      } else if (pick < 0.94) {
        ASSERT_EQ(Plan_QueueMarker(), 0);
      } else {
        Sync();
      }
    }
    Plan_FinalFlush();
  }
};

TEST_F(StreamConservation, RandomChainsArriveWholeAndEveryNodeIsBegun) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    SetUp();
    std::mt19937 rng(seed);
    BuildChain(rng, 90);
    ASSERT_EQ(gStreamGo, 1) << "the planner released the run";

    std::array<int64_t, AXIS_MAX> expected{};
    int32_t nodes = 0;
    for (SegmentNode* n = SegQueue_Head(); n != nullptr; n = n->next.load()) {
      ASSERT_TRUE(SegQueue_IsReady(n));
      const auto p = NodePulses(n);
      for (int a = 0; a < AXIS_MAX; ++a) expected[a] += p[a];
      ++nodes;
    }

    // Control loop stand-in: status poll and tick every 10 ms.
    int64_t lastTick = Clock_MonoUs();
    VirtualClock_SetSleepHook([&](int64_t now) {
      if (now - lastTick < 10000) return;
      lastTick = now;
      gCardStatus = Card_ReadReg(0);
      gControlTick = 1;
    });
    Stream_ThreadPass();
    ASSERT_EQ(gStopRequest, 0) << "generation stopped the run";
    for (int i = 0; i < 600000 && !(SimRecords_Stats().endReached && Card_FifoLevel() == 0); ++i) {
      VirtualClock_Advance(1000);
    }
    const SimRecordsStats st = SimRecords_Stats();
    ASSERT_TRUE(st.endReached);
    std::array<int64_t, AXIS_MAX> got{};
    for (int a = 0; a < AXIS_MAX; ++a) got[a] = Card_ReadAxisPosition(a);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(st.begunNodes, static_cast<uint32_t>(nodes));
    EXPECT_LE(SimCard_FifoHighWater(), 511);
    EXPECT_FALSE(SimCard_FifoOverflow());
    std::printf("seed %u: %d nodes, %llu records, %llu arc steps, %ld dry\n", seed, nodes, (unsigned long long)st.executed, (unsigned long long)st.arcSteps, st.dryCount);
    VirtualClock_SetSleepHook(nullptr);
  }
}

}  // namespace

// Segment generation: per-period records of ramps and cruises, idle periods,
// corner blends, chords at arc ends, node-start counts, the full-batch send
// and the starvation report.
#include "core/motion/seg_batch.h"
#include "core/motion/seg_generate.h"
#include "interp/run/run_thread.h"
#include "platform/fmt.h"
#include "tests/core/stream_fixture.h"
#include "tests/fakes/fake_alarm.h"

namespace {

// Feeds planned nodes to the segment generator and inspects the records it makes, one or more
// periods at a time. Nodes go into the shared queue, the generator fills the shared batch, and
// full batches move on to the simulated card while a partial one stays in the batch. Distance run
// past a node's end comes back as a carry, which the next call takes as its start. Because batch,
// queue and stream counters outlive a call, tests clear the batch or set up the fixture again
// between runs. The later tests cover waiting for room, starvation and refused nodes.
class SegGenerateTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    gRaisedAlarms.clear();
  }
  // Generates node from start; the cursor is placed on it first.
  static double Generate(SegmentNode* node, double start = 0) {
    // Starts at -1 so that a carry of 0 can only have been written by the generator.
    double carry = -1;
    EXPECT_EQ(Stream_GenerateBlock(node, start, &carry), STREAM_GEN_DONE);
    return carry;
  }
  static std::vector<uint32_t> Totals(const std::vector<CardSegment>& recs) {
    std::vector<uint32_t> t;
    for (const CardSegment& r : recs) t.push_back(r.total);
    return t;
  }
  static bool IsIdle(const CardSegment& r) {
    // An idle period is a dwell record with one count of 50000 ticks and the no-motion flag, so
    // time passes without any axis moving.
    return r.kind == 0 && r.flags == CSEG_FLAG_NO_MOTION && r.control == CSEG_CTRL_DWELL && r.total == 1 &&
           r.period == 50000;
  }
};

// With one speed quantum = one pulse per period, each record's count shows
// the speed of its period.
TEST_F(SegGenerateTest, AccelerationRampReplaysItsSteps) {
  SegmentNode* n = AddLine({1.0, 0, 0, 0, 0}, 600);  // 10 pulses per period at the start
  // 60 units of speed are one pulse per period, so the node climbs from 10 to 29 pulses per
  // period.
  n->targetSpeed = n->exitSpeed = 600 + 19 * 60;      // ramp (4, 0, 3) gains 19 quanta
  // Four rising steps give 1+2+3+4 = 10 quanta and three falling ones 3+2+1 = 6. The 3 still
  // missing from 19 go in as an extra step of 3, which is why 3 appears twice on the way down.
  n->rampCounts[0][RAMP_ACCEL] = 4;
  n->rampCounts[2][RAMP_ACCEL] = 3;
  Generate(n);
  const std::vector<uint32_t> t = Totals(Emitted());
  ASSERT_GE(t.size(), 10u);
  std::vector<int> steps;
  // The difference between neighbouring counts is the speed step between their periods.
  for (size_t i = 1; i < 10; ++i) steps.push_back(static_cast<int>(t[i]) - static_cast<int>(t[i - 1]));
  EXPECT_EQ(t[0], 10u);
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 3, 3, 2, 1, 0}));
  uint64_t sum = 0;
  for (uint32_t v : t) sum += v;
  // The ramp must not gain or lose pulses: 1.0 is 1000 pulses.
  EXPECT_EQ(sum, 1000u);
}

TEST_F(SegGenerateTest, ConstantSpeedStretchesTheLastPeriodToEndExactly) {
  SegmentNode* n = AddLine({0.105, 0, 0, 0, 0}, 600);
  Generate(n);
  const std::vector<CardSegment> recs = Emitted();
  // After nine periods of 10 pulses, 15 of the 105 are left. They go out as one period 1.5 times
  // as long, which avoids a short last record of 5.
  EXPECT_EQ(Totals(recs), (std::vector<uint32_t>{10, 10, 10, 10, 10, 10, 10, 10, 10, 15}));
  EXPECT_EQ(recs.front().rate, 5000u);
  EXPECT_NEAR(recs.back().rate, 5000, 1) << "1.5 periods at the same speed";
  EXPECT_EQ(CardSeg_NodeCount(recs.front()), 1);
  // Only the first record of a node carries the node start, otherwise the node would be counted
  // again.
  for (size_t i = 1; i < recs.size(); ++i) EXPECT_EQ(recs[i].flags & CSEG_FLAG_NODE_START, 0);
}

TEST_F(SegGenerateTest, SubPulsePeriodsBecomeIdleRecordsAndTheNodeStartWaits) {
  // With this node 131 starts are waiting. One record can carry 127, so 4 stay in the counter.
  gStreamSkippedNodes = 130;  // more than a record can count
  SegmentNode* n = AddLine({0.003, 0, 0, 0, 0}, 18);  // 0.3 pulses per period
  Generate(n);
  const std::vector<CardSegment> recs = Emitted();
  ASSERT_FALSE(recs.empty());
  EXPECT_TRUE(IsIdle(recs[0]));
  uint32_t moved = 0;
  int starts = 0;
  for (const CardSegment& r : recs) {
    if (IsIdle(r)) {
      // The node start waits for the first record that moves.
      EXPECT_EQ(r.flags & CSEG_FLAG_NODE_START, 0);
      continue;
    }
    moved += r.total;
    if (CardSeg_NodeCount(r) > 0) {
      // The post-increment makes a second record with a node count fail here.
      EXPECT_EQ(starts++, 0);
      EXPECT_EQ(CardSeg_NodeCount(r), 127) << "131 nodes: 127 here";
    }
  }
  EXPECT_EQ(moved, 3u);
  EXPECT_EQ(gStreamSkippedNodes, 4) << "the rest rides on the next node start";
}

TEST_F(SegGenerateTest, GentleCornersBlendSharpCornersStop) {
  const double c30 = std::cos(std::numbers::pi / 6), s30 = 0.5;
  for (const double corner : {30.0, 90.0}) {
    SCOPED_TRACE(corner);
    SegQueue_Clear();
    gSegBatch = SegBatch{};
    // The node is 7 pulses long and the period covers 10, so the generator has to decide at the
    // corner what to do with the other 3.
    SegmentNode* a = AddLine({0.007, 0, 0, 0, 0}, 600, corner);  // shorter than one period's 10 pulses
    SegmentNode* b = AddLine({0.1 * c30, 0.1 * s30, 0, 0, 0}, 600);
    SegQueue_ResetCursor(1);
    const double carry = Generate(a);
    std::vector<CardSegment> recs = Emitted();
    ASSERT_EQ(recs.size(), 1u);
    const CardSegment r = recs[0];
    if (corner == 30.0) {
      EXPECT_NEAR(carry, 0.003, 1e-12) << "the overshoot";
      // Along b the 3 remaining pulses give 3 x 0.866 = 2.6 in X and 3 x 0.5 = 1.5 in Y. X becomes
      // 9.6, rounded to 10, and Y becomes 2.
      EXPECT_EQ(r.counts[0], 10u) << "7 of a, then 3 of b";
      EXPECT_EQ(r.counts[1], 2u);
      EXPECT_NE(r.kind & CSEG_KIND_FEED, 0);
    } else {
      // At a sharp corner the period ends exactly on the node's end and nothing is carried into b.
      EXPECT_EQ(carry, 0.0);
      EXPECT_EQ(r.counts[0], 7u);
      EXPECT_EQ(r.counts[1], 0u);
    }
    gSegBatch = SegBatch{};
    Generate(b, carry);
    uint32_t x = 0, y = 0;
    recs = Emitted();
    for (const CardSegment& rb : recs) {
      // Counts are stored by slot, and the slot of an axis depends on which axis dominates, so it
      // is looked up for each record.
      x += rb.counts[CardSeg_AxisSlot(rb, 0)];
      y += rb.counts[CardSeg_AxisSlot(rb, 1)];
    }
    const auto tot = NodePulses(b);
    // Taking away a's 7 pulses leaves what the blend already did for b: 10 - 7 = 3 at the gentle
    // corner, 0 at the sharp one. Added to b's own records this must give b's full travel, with no
    // pulse lost or doubled.
    EXPECT_EQ(x + r.counts[0] - 7, tot[0]) << "b continues where the blend left it";
    EXPECT_EQ(y + r.counts[1], tot[1]);
    EXPECT_EQ(CardSeg_NodeCount(recs.front()), 1);
  }
}

TEST_F(SegGenerateTest, AShortNodeConsumedByABlendCountsOnTheNextNodeStart) {
  SegmentNode* a = AddLine({0.007, 0, 0, 0, 0}, 600, 30);
  SegmentNode* b = AddLine({0.002 * std::cos(0.5), 0.002 * std::sin(0.5), 0, 0, 0}, 600, 30);
  SegmentNode* c = AddLine({0.05, 0.05, 0, 0, 0}, 600);
  SegQueue_ResetCursor(1);
  const double carry = Generate(a);
  // The period's 10 pulses use up 7 in a and 2 in b, which leaves 1 in c.
  EXPECT_NEAR(carry, 0.001, 1e-12);
  EXPECT_EQ(SegQueue_Cursor(), b) << "the blend stepped over b";
  EXPECT_EQ(b->frozen.load(), 1) << "a node the blend passes is frozen for the planner";
  // The blend record is a's first: it begins a and b.
  EXPECT_EQ(CardSeg_NodeCount(Emitted().at(0)), 2);
  // Both starts went out with the blend record, so none is left over for c, which then counts only
  // itself.
  EXPECT_EQ(gStreamSkippedNodes, 0);
  gSegBatch = SegBatch{};
  Generate(c, carry);
  EXPECT_EQ(CardSeg_NodeCount(Emitted().front()), 1);
}

TEST_F(SegGenerateTest, BlendStopsAtANodeNotPlannedYet) {
  SegmentNode* a = AddLine({0.007, 0, 0, 0, 0}, 600, 30);
  AddLine({0.1, 0, 0, 0, 0}, 600, 180, false);  // appended, not ready
  SegQueue_ResetCursor(1);
  // The 30 degree corner would allow a blend, but the next node isn't ready, so the move ends at
  // its own 7 pulses with no carry.
  EXPECT_EQ(Generate(a), 0.0);
  EXPECT_EQ(Emitted().at(0).counts[0], 7u);
}

TEST_F(SegGenerateTest, ArcsEndExactlyWithAChordOrWithArcRecords) {
  // A negative tolerance rules the closing chord out, so the last period has to be an arc record
  // too.
  for (const double tolerance : {0.01, -1.0}) {
    SCOPED_TRACE(tolerance);
    SetUp();
    gFakePlanPara.pathTolerance = tolerance;
    // Quarter circle of 100 pulses with a Z helix, at 10 pulses per period.
    SegmentNode* n = AddArc(PLANE_XY, ARC_CCW, 0.1, 0, std::numbers::pi / 2, 600, {0.013, 0, 0}, 90);
    Generate(n);
    const std::vector<CardSegment> recs = Emitted();
    ASSERT_GT(recs.size(), 10u);
    for (size_t i = 0; i + 1 < recs.size(); ++i) EXPECT_FALSE(CardSeg_IsLine(recs[i]));
    EXPECT_EQ(CardSeg_IsLine(recs.back()), tolerance >= 0) << "the last period is a chord within the tolerance";
    // About 157 pulses at 10 per period don't fill a batch, so the records are still in gSegBatch
    // and have to be sent by hand.
    Card_WriteSegments(gSegBatch.records.data(), gSegBatch.count);
    RunCardDry();
    // From (100, 0) to (0, 100) around the centre is -100 in X and +100 in Y, with the helix
    // adding 13 in Z. Both ways of ending must land there exactly.
    EXPECT_EQ(Positions(), (std::array<int32_t, AXIS_MAX>{-100, 100, 13, 0, 0}));
  }
}

TEST_F(SegGenerateTest, StarvedCardIsReportedOncePerBatchDuringContinuousMotion) {
  Fmt_CopyTo(gRunFilePath, sizeof gRunFilePath, "/mnt/nand1-1/part.nc");
  struct Case {
    const char* what;
    int firstBatch;
    int predecessor;  // 0 none, 1 motion, 2 special
    size_t reports;
  };
  const Case cases[] = {
      {"mid-motion", 0, 1, 1},
      {"first batch after a start", 1, 1, 0},
      {"after a special node", 0, 2, 0},
      {"first node", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    gRaisedAlarms.clear();
    // The first batch after a start always meets an empty card, so this flag holds the report
    // back; sending a batch clears it.
    gStreamFirstBatch = c.firstBatch;
    if (c.predecessor == 1) AddLine({0.01, 0, 0, 0, 0}, 600);
    if (c.predecessor == 2) AddSpecial(0, 0);
    SegmentNode* n = AddLine({1.3, 0, 0, 0, 0}, 600);  // 130 records: two full batches
    n->block.line = 42;
    n->block.offset = 420;
    Generate(n);
    // A batch is 64 records, so 128 of the 130 go out and 2 stay behind.
    EXPECT_EQ(Fifo().size(), 128u) << "both batches are sent";
    // Only the first batch finds the card empty. The second finds 64 records queued, which gives
    // one report and not two.
    ASSERT_EQ(gRaisedAlarms.size(), c.reports);
    if (c.reports == 1) {
      EXPECT_EQ(gRaisedAlarms[0].code, 17);
      EXPECT_EQ(gRaisedAlarms[0].line, 42);
      EXPECT_EQ(gRaisedAlarms[0].offset, 420);
      EXPECT_EQ(gRaisedAlarms[0].path, "/mnt/nand1-1/part.nc");
    }
    EXPECT_EQ(gStreamFirstBatch, 0);
    // The history stores equal records once with a repeat count. The first differs by its node
    // start, so 1 + 127 cover the 128 sent.
    EXPECT_EQ(gSegHistory.entryCount, 2) << "the node start, then 127 equal records";
    EXPECT_EQ(gSegHistory.entries[1].repeat, 127u);
  }
}

TEST_F(SegGenerateTest, FullBatchWaitsForRoomAndEndsOnStopOrAbort) {
  // 460 queued records leave too little room for another batch of 64, so the generator has to
  // wait.
  for (int i = 0; i < 460; ++i) {
    CardSegment r;
    r.flags = CSEG_FLAG_NO_MOTION;
    Card_WriteSegments(&r, 1);
  }
  SegmentNode* n = AddLine({0.7, 0, 0, 0, 0}, 600);
  int sleeps = 0;
  // The generator waits inside the call, so the sleep hook is where the test can change the run
  // flags meanwhile.
  VirtualClock_SetSleepHook([&](int64_t) {
    if (++sleeps == 50) gRunAbort = 1;
  });
  double carry = 0;
  EXPECT_EQ(Stream_GenerateBlock(n, 0, &carry), STREAM_GEN_ABORTED);
  EXPECT_EQ(Card_FifoLevel(), 460u) << "a paused run's batch never reaches the card";
  // An abort also drops the batch that was waiting, so a later run can't send it.
  EXPECT_EQ(gSegBatch.count, 0);
  EXPECT_EQ(VirtualClock_SleptUs(), 50 * 5) << "5 us polls up to 150 %";

  // The abort has to be cleared, so that this time the stop request is what ends the wait.
  gRunAbort = 0;
  gFeedOverride = 151;
  Card_SetReg55(7);
  sleeps = 0;
  VirtualClock_SetSleepHook([&](int64_t) {
    if (++sleeps == 3) gStopRequest = 1;
  });
  const int64_t before = VirtualClock_SleptUs();
  EXPECT_EQ(Stream_GenerateBlock(n, 0, &carry), ALARM_STOPPED);
  EXPECT_EQ(VirtualClock_SleptUs() - before, 3000) << "1 ms polls above 150 %";
  // The stop also sets register 55, which held 7, back to 0.
  EXPECT_EQ(SimCard_WrittenReg(-1, 55), 0);
  EXPECT_EQ(Card_FifoLevel(), 460u);
}

// A node the card cannot be given stops the run with a numbered alarm at its
// line instead of spinning: no speed above 0 (no period or jerk to step the
// speed by, a speed that stays 0) is 33, an arc without a valid plane 54.
TEST_F(SegGenerateTest, AMoveTheCardCannotBeGivenStopsTheRunWithItsAlarm) {
  struct Case {
    const char* what;
    // Applied once the node is in the queue, so the generator meets a node that was valid when it
    // was added.
    void (*spoil)(SegmentNode*);
    bool arc;
    int code;
  };
  const Case cases[] = {
      {"period 0", [](SegmentNode*) { gFakePlanPara.period = 0; }, false, ERR_FEED_NOT_POSITIVE},
      {"jerk below 0", [](SegmentNode*) { gFakePlanPara.jerk = -5; }, true, ERR_FEED_NOT_POSITIVE},
      {"a speed that stays 0", [](SegmentNode* n) { n->targetSpeed = n->entrySpeed = n->exitSpeed = 0; }, false,
       ERR_FEED_NOT_POSITIVE},
      {"arc plane 3", [](SegmentNode* n) { n->kindFlags = SegKind_WithAxis(n->kindFlags, 3); }, true, ERR_BAD_PLANE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two of the spoilers write to the shared gFakePlanPara, so each case begins with a fresh
    // fixture.
    SetUp();
    SegmentNode* n = c.arc ? AddArc(PLANE_XY, ARC_CCW, 1.0, 0, 1.0, 600) : AddLine({0.1, 0, 0, 0, 0}, 600);
    c.spoil(n);
    double carry = 0;
    EXPECT_EQ(Stream_GenerateBlock(n, 0, &carry), STREAM_GEN_BAD_PROFILE);
    EXPECT_EQ(gStopRequest, 1);
    // One alarm per refusal, with the line and offset of the node itself.
    ASSERT_EQ(gRaisedAlarms.size(), 1u);
    EXPECT_EQ(gRaisedAlarms[0].code, c.code);
    EXPECT_EQ(gRaisedAlarms[0].line, n->block.line);
    EXPECT_EQ(gRaisedAlarms[0].offset, n->block.offset);
    for (const CardSegment& r : Emitted()) EXPECT_TRUE(IsIdle(r)) << "a refused node moved";
  }
}

}  // namespace

// Record execution of the simulated card: interpolator control, record
// durations and feed scaling, positions and busy bits, outputs, node counts
// and the dry counter.
#include "core/motion/card_segment.h"
#include "platform/sim_records.h"
#include "tests/core/card_fixture.h"

namespace {

// Checks how the simulated card executes motion records in virtual time. A test starts the
// interpolator, pushes records built by the helpers and advances the clock, then reads the outcome
// from status, position and node registers or from SimRecords_Stats. Records take effect as the
// clock advances, so the sequence of pushes, advances and control calls decides what is still
// queued and what has run.
class SimRecordsTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    gFakePlanPara.recordFeed = 6000;
    // The 0.002 s given here is the 2000 us that a record with rate 0 is expected to last.
    ASSERT_EQ(SimRecords_Install(SimRecordsConfig{0.002}), 0);
  }
  static void Push(const CardSegment& r) { Card_WriteSegments(&r, 1); }
  static CardSegment LineRec(std::array<int32_t, AXIS_MAX> c, double seconds, int nodes = 0,
                             uint8_t kind = CSEG_KIND_LINE | CSEG_KIND_FEED) {
    CardSegment r;
    r.kind = kind;
    Stream_BuildLine(&r, c);
    // The rate is worked out from r.total, so the line has to be built first.
    r.rate = Stream_Rate(r.total, seconds);
    if (nodes > 0) CardSeg_SetNodeStart(r, nodes);
    return r;
  }
  static CardSegment NoMotion(uint16_t control, uint32_t total = 0, uint32_t period = 0) {
    CardSegment r;
    r.flags = CSEG_FLAG_NO_MOTION;
    r.control = control;
    r.total = total;
    r.period = period;
    return r;
  }
  static uint32_t Status() { return Card_ReadReg(0); }
  // Register 17 is the high half of the count and register 16 the low half.
  static uint32_t Begun() { return (Card_ReadReg(17) << 16) | Card_ReadReg(16); }
  // Microseconds until the card has finished n more records (1 us steps, up
  // to limitUs).
  static int64_t UsUntilExecuted(uint64_t n, int64_t limitUs = 100000) {
    // The target is relative to what has already run, so one test can time several records in a
    // row.
    const uint64_t target = SimRecords_Stats().executed + n;
    // The clock moves 10 us per check, so a result can be one step late; callers allow 10 us
    // either way. A record that does not finish in time gives -1, which fails their lower bound.
    for (int64_t t = 0; t <= limitUs; t += 10) {
      if (SimRecords_Stats().executed >= target) return t;
      VirtualClock_Advance(10);
    }
    return -1;
  }
};

TEST_F(SimRecordsTest, RecordDurationsAndFeedScaling) {
  Card_StartInterpolator();
  struct Case {
    const char* what;
    CardSegment rec;
    uint32_t programPeriod;
    uint32_t xPeriod;
    int64_t us;
  };
  CardSegment rateless = LineRec({50, 0, 0, 0, 0}, 0.001);
  rateless.rate = 0;
  // A period of 50000000 is twice the full one and doubles the time. A feed line follows the
  // program period alone, while a rapid line multiplies both: 1 ms * 2 * 2 = 4 ms. A dwell counts
  // 3 periods of 1 ms whatever the override.
  const Case cases[] = {
      {"line 1 ms", LineRec({50, 0, 0, 0, 0}, 0.001), 25000000, 25000000, 1000},
      {"line at 50 % override", LineRec({50, 0, 0, 0, 0}, 0.001), 50000000, 25000000, 2000},
      {"feed line ignores the axis period", LineRec({50, 0, 0, 0, 0}, 0.001), 25000000, 50000000, 1000},
      {"rapid line takes both", LineRec({50, 0, 0, 0, 0}, 0.001, 0, CSEG_KIND_LINE), 50000000, 50000000, 4000},
      {"rate 0 lasts the period", rateless, 25000000, 25000000, 2000},
      {"dwell 3 ms", NoMotion(CSEG_CTRL_DWELL, 3, 50000), 25000000, 25000000, 3000},
      {"dwell is not scaled", NoMotion(CSEG_CTRL_DWELL, 3, 50000), 50000000, 25000000, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both periods are set before the push, so the whole record runs under them.
    Card_SetFeedPeriod(c.programPeriod);
    Card_SetAxisFeedPeriod(0, c.xPeriod);
    Push(c.rec);
    const int64_t us = UsUntilExecuted(1);
    EXPECT_GE(us, c.us - 10);
    EXPECT_LE(us, c.us + 10);
  }
}

TEST_F(SimRecordsTest, HoldAndHaltFreezeTheRecordInProgress) {
  Card_StartInterpolator();
  Push(LineRec({1000, 0, 0, 0, 0}, 0.01));
  // 2500 of the record's 10000 us have passed, which is a quarter of 1000 counts.
  VirtualClock_Advance(2500);
  EXPECT_EQ(Card_ReadAxisPosition(0), 250) << "positions move in proportion";
  EXPECT_EQ(Status() & 0x3F, 0x03u) << "running, X busy";
  Card_SetFeedPeriod(CARD_HOLD_PERIOD);
  VirtualClock_Advance(5000);
  EXPECT_EQ(Card_ReadAxisPosition(0), 250);
  // The period goes back to full before the halt, so that the halt alone keeps the axis still in
  // the next step.
  Card_SetFeedPeriod(CARD_FULL_PERIOD);
  Card_SetControlBit2(1);  // halt
  VirtualClock_Advance(5000);
  EXPECT_EQ(Card_ReadAxisPosition(0), 250);
  EXPECT_EQ(Status() & 1u, 0u);
  Card_StartInterpolator();  // continues from the halt
  // 2500 us ran before the hold and 7500 remain; time spent held or halted does not count towards
  // the record.
  VirtualClock_Advance(7500);
  EXPECT_EQ(Card_ReadAxisPosition(0), 1000) << "exactly on the record's end";
  EXPECT_EQ(Status() & 0x3E, 0u) << "nothing busy once the record is done";
}

TEST_F(SimRecordsTest, NodeCountsEndRecordAndStop) {
  Card_StartInterpolator();
  // Only the records given a node start add to the count: 1 + 3 = 4. The second line and the dwell
  // add nothing.
  Push(LineRec({10, -20, 0, 0, 0}, 0.001, 1));
  Push(LineRec({10, -20, 0, 0, 0}, 0.001));
  Push(NoMotion(CSEG_CTRL_DWELL, 1, 50000));
  Push(LineRec({0, 0, 5, 0, 0}, 0.001, 3));
  Push(NoMotion(CSEG_CTRL_END));
  VirtualClock_Advance(10000);
  EXPECT_EQ(Begun(), 4u);
  EXPECT_EQ(Status() & 0x201u, 0x201u) << "end reached, still running for the control loop";
  EXPECT_EQ(Card_ReadAxisPosition(0), 20);
  EXPECT_EQ(Card_ReadAxisPosition(1), -40);
  EXPECT_EQ(Card_ReadAxisPosition(2), 5);
  // The queue is empty here too, but the end record closed the run, so this is no dry run.
  EXPECT_EQ(SimRecords_Stats().dryCount, 0);

  Push(LineRec({10, 0, 0, 0, 0}, 0.001));
  // No time passes after the push, so the line is still queued when the stop comes.
  Card_ClearControl();
  EXPECT_EQ(Status() & 0x201u, 0u);
  EXPECT_EQ(Card_FifoLevel(), 0u) << "a stop drops what is queued";
  Card_StartInterpolator();
  EXPECT_EQ(Begun(), 0u) << "a start from stop counts again from 0";
}

TEST_F(SimRecordsTest, OutputsIndependentAxesAndTheDryCounter) {
  Card_StartInterpolator();
  CardSegment out = NoMotion(CSEG_CTRL_OUTPUTS);
  // The first count holds the output levels, the second the spindle value and the third the mask.
  // Levels 0x5 under the output mask 0x3 leave 0x1; the spindle value is taken because its bit is
  // set in the mask.
  out.counts = {0x5, 7000, 0x3 | OUTPUT_SPINDLE_BIT, 0, 0};
  Push(out);
  VirtualClock_Advance(10);
  EXPECT_EQ(SimRecords_Stats().outputWord, 0x1u) << "levels only under the mask";
  EXPECT_EQ(SimRecords_Stats().spindleValue, 7000u);
  EXPECT_EQ((Card_ReadReg(26) << 16 | Card_ReadReg(25)), 0x1u);
  EXPECT_EQ(SimRecords_Stats().dryCount, 1) << "ran dry after its first record, before the end record";

  Card_SetAxisIndependent(1, 1);
  Push(LineRec({100, 100, 0, 0, 0}, 0.001));
  VirtualClock_Advance(5000);
  EXPECT_EQ(Card_ReadAxisPosition(0), 100);
  EXPECT_EQ(Card_ReadAxisPosition(1), 0) << "an independent axis does not follow";
  EXPECT_EQ(SimRecords_Stats().dryCount, 2);
  // The card stays dry through this second wait, and the counter must not rise again.
  VirtualClock_Advance(5000);
  EXPECT_EQ(SimRecords_Stats().dryCount, 2) << "one count per gap";
}

TEST_F(SimRecordsTest, SoftLimitHoldsTheAxisOnItAndHaltsTheCard) {
  gSoftLimitPlus[0] = 300;
  gSoftLimitMinus[0] = -300;
  Card_WriteAxisLimits(0);
  Card_SetAxisIndependent(0, 0);
  // OR keeps the other configuration bits. The limit values and this bit are each written to the
  // card before motion starts.
  gAxisCfgB[0] = static_cast<uint16_t>(gAxisCfgB[0].load() | CFGB_SOFT_LIMIT);
  Card_WriteAxisCfgB(0);
  Card_StartInterpolator();
  Push(LineRec({200, 200, 0, 0, 0}, 0.001));
  Push(LineRec({200, 200, 0, 0, 0}, 0.001));  // X would pass +300 half-way
  Push(LineRec({200, 0, 0, 0, 0}, 0.001));
  VirtualClock_Advance(10000);
  // X reaches 200 with the first line and 300 half-way through the second. The halt stops Y as
  // well, so it cannot pass 400, and the third line is never begun.
  EXPECT_EQ(Card_ReadAxisPosition(0), 300) << "X stands on its limit";
  EXPECT_LE(Card_ReadAxisPosition(1), 400);
  EXPECT_EQ(Status() & 1u, 0u) << "halted";
  EXPECT_EQ(SimCard_ReadSpaceReg(0, 12) & 0xC0u, 0x40u) << "the card's limit event plus";
  EXPECT_EQ(Card_FifoLevel(), 1u) << "what is queued stays";
  Card_PulseClear();
  EXPECT_EQ(SimCard_ReadSpaceReg(0, 12) & 0xC0u, 0u) << "the clear strobe takes the event";

  // After the stop a run back inwards moves; one outwards stands at once.
  Card_ClearControl();
  Card_StartInterpolator();
  Push(LineRec({-50, 0, 0, 0, 0}, 0.001));
  VirtualClock_Advance(5000);
  EXPECT_EQ(Card_ReadAxisPosition(0), 250);
  // From 250 this line would end at 350; it moves 50, stands on the limit and halts the card
  // again.
  Push(LineRec({100, 0, 0, 0, 0}, 0.001));
  VirtualClock_Advance(5000);
  EXPECT_EQ(Card_ReadAxisPosition(0), 300);
  EXPECT_EQ(Status() & 1u, 0u);
}

TEST_F(SimRecordsTest, OutputsRecordsChangeOnlyTheirOutputsOfTheWordAsItStands) {
  Card_StartInterpolator();
  CardSegment spindle = NoMotion(CSEG_CTRL_OUTPUTS);
  spindle.counts = {0x1, 0, 0x1, 0, 0};
  Push(spindle);
  VirtualClock_Advance(10);
  // Changes the register behind the record execution. If the next record were merged into a
  // remembered word, the result would be 0x5 instead of 0x4.
  SimCard_SetReadReg(-1, 25, 0);  // the output strobe switched it off since (a stop)
  CardSegment coolant = NoMotion(CSEG_CTRL_OUTPUTS);
  coolant.counts = {0x4, 0, 0x4, 0, 0};
  Push(coolant);
  VirtualClock_Advance(10);
  EXPECT_EQ((Card_ReadReg(26) << 16 | Card_ReadReg(25)), 0x4u) << "the spindle output stays off";
}

}  // namespace

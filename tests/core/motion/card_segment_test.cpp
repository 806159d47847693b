// Card records: the line builder's slots and words, the slot copy rule,
// distances along a node in pulses, and the arc stepper, also as the
// simulated card executes an arc record.
#include <numbers>
#include <random>

#include "core/motion/card_segment.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/sim_records.h"
#include "tests/core/card_fixture.h"

namespace {

// Checks the numbers that go into motion records for the card, from plain line moves up to arcs
// stepped pulse by pulse. Line tests pass signed pulse counts per axis through the line builder
// and compare slot order, direction bits and timing words, which depend on the shared plan
// parameters, the parameter table and the auxiliary run state. Arc tests let the stepper advance a
// state in place towards a target and compare the step count and final state. The last test packs
// such a state into a record, runs it on the simulated card and expects the same displacement.
class CardSegmentTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();  // five axes
    gFakePlanPara.recordFeed = 6000;
    gAuxRun = 0;
    gAuxProgramPath[0] = '\0';
  }
  static CardSegment Line(std::array<int32_t, AXIS_MAX> c, uint8_t kind = SEG_KIND_LINE | SEG_KIND_FEED) {
    CardSegment r;
    r.kind = kind;
    Stream_BuildLine(&r, c);
    return r;
  }
};

TEST_F(CardSegmentTest, LineRecordsPutTheDominantAxisOnSlotZero) {
  struct Case {
    std::array<int32_t, AXIS_MAX> counts;
    // Three bits per axis from the low end, X first, each holding the slot that axis uses. 0x4611
    // reads 1, 2, 0, 3, 4: X on slot 1, Y on slot 2, Z on slot 0, A and B on their own numbers.
    uint16_t slotMap;
    uint32_t total;
    uint8_t dirFlags;  // flags bits 0-3
    bool slot4Positive;
  };
  const Case cases[] = {
      {{10, 10, 0, 0, 0}, 0x4688, 10, 0x0F, true},  // first maximum wins
      {{-3, 7, 0, 0, 0}, 0x4681, 7, 0x0B, true},    // Y on slot 0 (bit 3), X negative (bit 2 clear)
      {{1, -2, 9, 0, 0}, 0x4611, 9, 0x0D, true},    // Z X Y A B; Y on slot 2 negative
      {{0, 0, 0, -5, 1}, 0x40D1, 5, 0x07, true},    // A X Y Z B
      {{0, 0, 0, 1, -5}, 0x08D1, 5, 0x07, true},    // B X Y Z A; A on slot 4
  };
  // The dominant axis moves to slot 0 and the remaining axes fill slots 1 to 4 in their usual
  // order. On a tie the lower axis wins, as 10, 10 in the first row shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slotMap);
    // kind bits 4-6 of the node (dominant axis) never reach a line record.
    const CardSegment r = Line(c.counts, SEG_KIND_LINE | SEG_KIND_FEED | 0x30);
    EXPECT_EQ(r.slotMap, c.slotMap);
    EXPECT_EQ(r.total, c.total);
    // Counts are stored as magnitudes, so -5 gives 5 here, and the sign survives only in the
    // direction bits.
    EXPECT_EQ(r.counts[0], c.total);
    EXPECT_EQ(r.kind & CSEG_KIND_PLANE_MASK, 0);
    EXPECT_EQ(r.kind & (CSEG_KIND_LINE | CSEG_KIND_FEED), CSEG_KIND_LINE | CSEG_KIND_FEED);
    // Slot 0 has bit 3 and slot 3 has bit 0. An axis that doesn't move counts as positive, so 0x07
    // means only slot 0 runs backwards.
    EXPECT_EQ(r.flags & CSEG_FLAG_DIR_MASK, c.dirFlags);
    // The four direction bits in flags cover slots 0 to 3; the sign of slot 4 has its own bit in
    // kind.
    EXPECT_EQ((r.kind & CSEG_KIND_SLOT4_POSITIVE) != 0, c.slot4Positive);
  }
  // B dominant: slot 4 is A, moving +1; slot 0 is B moving -5.
  const CardSegment b = Line({0, 0, 0, 1, -5});
  EXPECT_FALSE(CardSeg_LineSlotPositive(b, 0));
  EXPECT_TRUE(CardSeg_LineSlotPositive(b, 4));
  EXPECT_EQ(b.counts[4], 1u);
}

TEST_F(CardSegmentTest, PeriodWordFollowsTheRecordFeedAlongTheDominantAxis) {
  // 25e6 / (6000 x 1 x 1000) x 120 = 500 ticks per pulse.
  EXPECT_EQ(Line({10, 0, 0, 0, 0}).period, 500u);
  // Diagonal: ratio 1/sqrt 2 makes each dominant pulse slower by sqrt 2.
  EXPECT_EQ(Line({10, 10, 0, 0, 0}).period, static_cast<uint32_t>(500 * std::sqrt(2.0)));
  gFakePlanPara.recordFeed = 0;
  EXPECT_EQ(Line({10, 0, 0, 0, 0}).period, 0xFFFFFFFFu) << "no division by a zero feed";
  EXPECT_EQ(Stream_ArcPeriod(), 0xFFFFFFFFu);
  EXPECT_EQ(Line({0, 0, 0, 0, 0}).period, 0xFFFFFFFFu);
  // The rate is half the pulses per unit of time: 10 / 0.001 / 2 = 5000. A duration of 0 gives
  // rate 0 instead of a division.
  EXPECT_EQ(Stream_Rate(10, 0.001), 5000u);
  EXPECT_EQ(Stream_Rate(10, 0.0), 0u);
}

TEST_F(CardSegmentTest, SlotCopyDrivesAnAxisFromAnotherAxisSlotOutsideForeignAuxRuns) {
  // Parameter 22 switches the copy on, 23 names the axis whose slot is taken (0, X) and 24 the
  // axis that gets it (3, A).
  gParamTable[22].value = 1;
  gParamTable[23].value = 0;
  gParamTable[24].value = 3;
  // Reads the slot A is driven from. X is dominant in these moves, so without the copy A stays on
  // slot 3, and with it A reads slot 0.
  auto fieldA = [](const CardSegment& r) { return CardSeg_AxisSlot(r, 3); };
  EXPECT_EQ(fieldA(Line({10, 2, 0, 0, 0})), 0) << "A follows slot 0 with X";

  gAuxRun = 1;
  // While an auxiliary program runs, its path decides whether the copy still applies, so both the
  // run flag and the path have to be set.
  Fmt_CopyTo(gAuxProgramPath, sizeof gAuxProgramPath, "/mnt/nand1-1/pause.nc");
  EXPECT_EQ(fieldA(Line({10, 2, 0, 0, 0})), 0) << "the pause program keeps the copy";
  Fmt_CopyTo(gAuxProgramPath, sizeof gAuxProgramPath, "/mnt/nand1-1/probe.nc");
  EXPECT_EQ(fieldA(Line({10, 2, 0, 0, 0})), 3) << "another auxiliary program does not";
  gAuxRun = 0;
  gParamTable[22].value = 0;
  EXPECT_EQ(fieldA(Line({10, 2, 0, 0, 0})), 3);
}

TEST_F(CardSegmentTest, AxesBeyondTheCardCountNothing) {
  Boot(BoardVariantA);  // three axes
  gFakePlanPara.recordFeed = 6000;
  // Were they counted, 400 and 500 would win the search for the dominant axis. A total of 3 shows
  // that axes past the axis count are left out before that search.
  const CardSegment r = Line({1, 2, 3, 400, 500});
  EXPECT_EQ(r.total, 3u);
  EXPECT_EQ(r.counts[3], 0u);
  EXPECT_EQ(r.counts[4], 0u);
}

TEST_F(CardSegmentTest, PulsesAtDistancePastALineEndGiveTheRoundedTravel) {
  SegmentNode n;
  n.kindFlags = SEG_KIND_LINE | SEG_KIND_FEED;
  // 1.0004 is 1000.4 pulses, so the end result of 1000 shows that the travel is rounded to whole
  // pulses.
  n.delta = {1.0004, 0.5, 0, 0, 0, 0, 0};
  n.length = std::hypot(1.0004, 0.5);
  n.dirStart = {1.0004 / n.length, 0.5 / n.length, 0, 0, 0};
  std::array<int32_t, AXIS_MAX> out{};
  // Returns 1 while the distance lies inside the node. The travel is then dirStart times the
  // distance, at 1000 pulses per unit: 0.5 gives 500 pulses shared out over the axes.
  EXPECT_EQ(Stream_PulsesAtDistance(&n, 0.5, out), 1);
  EXPECT_EQ(out[0], RoundHalfAwayI32(n.dirStart[0] * 500));
  // At or past the end the result is 0 and the travel comes from delta. Going on along dirStart
  // for two lengths would give about 2001 and 1000 pulses.
  EXPECT_EQ(Stream_PulsesAtDistance(&n, 2 * n.length, out), 0);
  EXPECT_EQ(out, (std::array<int32_t, AXIS_MAX>{1000, 500, 0, 0, 0})) << "not 2 lengths along dirStart";
  EXPECT_EQ(Stream_PulsesAtDistance(&n, n.length, out), 0) << "reaching the end is the end";
}

// ---- arc stepper -------------------------------------------------------------

struct Walk {
  int32_t ok;
  // Starts at -1, a value no walk produces, so a count that was not written stands out.
  int32_t steps;
  ArcStepState end;
};

// Coordinates are pulses relative to the arc centre. The stepper advances w.end in place, so
// afterwards it holds the final state, not the start.
Walk WalkTo(int32_t x0, int32_t y0, int32_t dir, int32_t tx, int32_t ty) {
  Walk w{0, -1, Stream_ArcStart(x0, y0, dir)};
  w.ok = Stream_ArcQuadrantSteps(&w.end, dir, &w.steps, tx, ty);
  return w;
}

TEST(ArcStepper, QuarterHalfAndFullCirclesOfRadius1000) {
  const Walk ccw = WalkTo(1000, 0, ARC_CCW, 0, 1000);
  EXPECT_EQ(ccw.ok, 1);
  // Each step moves one pulse along the faster axis, with or without one on the other. To 45
  // degrees that is about 707 steps and from there another 707, so a quarter takes 2 x 1000 / sqrt
  // 2 = 1414.
  EXPECT_EQ(ccw.steps, 1414) << "a diagonal step counts once";
  EXPECT_EQ(ccw.end, (ArcStepState{0, 1000, 0, 1, 1}));

  const Walk cw = WalkTo(0, 1000, ARC_CW, 1000, 0);
  EXPECT_EQ(cw.steps, 1414);
  EXPECT_EQ(cw.end.x, 1000);
  EXPECT_EQ(cw.end.y, 0);
  // A point on an axis belongs to the quadrant the motion enters next, counted from 0: clockwise
  // at (1000, 0) that is 3, counter-clockwise at (0, 1000) it is 1.
  EXPECT_EQ(cw.end.quadrant, 3);

  EXPECT_EQ(WalkTo(1000, 0, ARC_CCW, 1000, 0).steps, 5656) << "target = start is a full turn";
  EXPECT_EQ(WalkTo(1000, 0, ARC_CW, 1000, 0).steps, 5656);
  const Walk half = WalkTo(1000, 0, ARC_CCW, -1000, 0);
  EXPECT_EQ(half.steps, 2828);
  EXPECT_EQ(half.end.x, -1000);
  EXPECT_EQ(half.end.y, 0);
}

TEST(ArcStepper, StartWithinOnePulseOfTheCentreIsRefused) {
  for (auto [x, y] : {std::pair{1, 1}, {-1, 0}, {0, 0}, {1, -1}}) {
    ArcStepState s = Stream_ArcStart(x, y, ARC_CCW);
    const ArcStepState before = s;
    // 77 is a marker: a refusal has to leave both the count and the state untouched.
    int32_t steps = 77;
    EXPECT_EQ(Stream_ArcQuadrantSteps(&s, ARC_CCW, &steps, 0, 5), 0);
    EXPECT_EQ(s, before);
    EXPECT_EQ(steps, 77);
  }
}

// Any point the step rule passes is reached exactly, with the number of
// steps it took to get there.
TEST(ArcStepper, PointsOnTheStepPathAreReachedExactly) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 400; ++i) {
    const double r = std::uniform_real_distribution<double>(3, 20000)(rng);
    const double a = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(rng);
    const int32_t dir = static_cast<int32_t>(rng() & 1);
    const int32_t x0 = RoundHalfAwayI32(r * std::cos(a)), y0 = RoundHalfAwayI32(r * std::sin(a));
    // The stepper refuses starts where both coordinates are within one pulse of the centre, so
    // such draws are skipped.
    if (std::abs(x0) < 2 && std::abs(y0) < 2) continue;
    // A full turn takes about 5.66 r steps (5656 for r = 1000). Staying at 5.5 r or below keeps
    // the path from coming round to its start, where a shorter count could match.
    const uint32_t k = 1 + rng() % static_cast<uint32_t>(5.5 * r);
    ArcStepState path = Stream_ArcStart(x0, y0, dir);
    ArcStep_Walk(path, dir, k);
    const Walk w = WalkTo(x0, y0, dir, path.x, path.y);
    SCOPED_TRACE(testing::Message() << "r " << r << " start " << x0 << "," << y0 << " dir " << dir << " k " << k);
    ASSERT_EQ(w.ok, 1);
    EXPECT_EQ(w.steps, static_cast<int32_t>(k));
    EXPECT_EQ(w.end, path);
  }
}

// The simulated card walks an arc record's steps from the state in the
// record and lands where the generator's walk ended.
TEST_F(CardSegmentTest, SimCardRunsAnArcRecordToTheWalkedPoint) {
  ASSERT_EQ(SimRecords_Install(), 0);
  std::mt19937 rng(99);
  for (int i = 0; i < 40; ++i) {
    const int32_t plane = static_cast<int32_t>(rng() % 3);
    const int32_t dir = static_cast<int32_t>(rng() & 1);
    const double r = std::uniform_real_distribution<double>(5, 5000)(rng);
    const double a = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(rng);
    ArcStepState s = Stream_ArcStart(RoundHalfAwayI32(r * std::cos(a)), RoundHalfAwayI32(r * std::sin(a)), dir);
    ArcStep_Walk(s, dir, rng() % 50);  // a record starts anywhere on the arc
    // The stepper overwrites s, and the record needs the state before the walk.
    const ArcStepState start = s;
    // The target lies 0.7 rad further on in the direction of travel, less than half a quadrant
    // turn or so past the start.
    const int32_t tx = RoundHalfAwayI32(r * std::cos(a + (dir ? 1 : -1) * 0.7));
    const int32_t ty = RoundHalfAwayI32(r * std::sin(a + (dir ? 1 : -1) * 0.7));
    int32_t steps = 0;
    if (Stream_ArcQuadrantSteps(&s, dir, &steps, tx, ty) != 1) continue;
    const std::array<int32_t, 3> comp{static_cast<int32_t>(rng() % 3000) - 1500, 7, -3};

    CardSegment rec;
    rec.kind = static_cast<uint8_t>(SegKind_WithAxis(dir ? SEG_KIND_ARC_CCW : 0, plane) |
                                    (start.quadrant << CSEG_KIND_QUADRANT_SHIFT));
    if (start.onAxis) rec.control |= CSEG_CTRL_ON_AXIS;
    // In an arc record, counts 0 and 4 carry the start point. Negative coordinates are stored as
    // their unsigned bit pattern. Together with the error, quadrant and on-axis bit they give the
    // card the whole stepper state, so it can resume in mid-arc.
    rec.counts[0] = static_cast<uint32_t>(start.x);
    rec.counts[4] = static_cast<uint32_t>(start.y);
    rec.arcError = start.error;
    Stream_FillArcSlots(&rec, plane, static_cast<uint32_t>(steps), comp);
    // Has to follow Stream_FillArcSlots, because the rate is worked out from the total in the
    // record.
    rec.rate = Stream_Rate(rec.total, 0.001);

    std::array<int32_t, AXIS_MAX> before{};
    // Positions add up over the iterations, so only differences are compared.
    for (int ax = 0; ax < AXIS_MAX; ++ax) before[ax] = Card_ReadAxisPosition(ax);
    Card_WriteSegments(&rec, 1);
    Card_StartInterpolator();
    VirtualClock_Advance(2000);
    SCOPED_TRACE(testing::Message() << "plane " << plane << " dir " << dir << " steps " << steps);
    const int p0 = Geo_PlaneAxis(plane, 0), p1 = Geo_PlaneAxis(plane, 1), p2 = Geo_PlaneAxis(plane, 2);
    // The reference is s, where the generator's walk ended, not the rounded target.
    EXPECT_EQ(Card_ReadAxisPosition(p0) - before[p0], s.x - start.x);
    EXPECT_EQ(Card_ReadAxisPosition(p1) - before[p1], s.y - start.y);
    EXPECT_EQ(Card_ReadAxisPosition(p2) - before[p2], comp[0]);
    EXPECT_EQ(Card_ReadAxisPosition(3) - before[3], 7);
    EXPECT_EQ(Card_ReadAxisPosition(4) - before[4], -3);
    Card_ClearControl();
  }
}

}  // namespace

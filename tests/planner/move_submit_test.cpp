// Move submission: rotary short ways, pulse-exact travel with the remainder
// carried, Z-split and direct rapids, chord choice, the tool-centre-point
// hand-over, bad input and pulse conservation over random moves. The blocks
// are handed over as the cutter compensation leaves them (gCompOut filled
// directly); program_test.cpp runs a program file through the interpreter.
#include "planner/move_submit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/geometry.h"
#include "planner/rtcp_state.h"
#include "planner/seg_plan.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/fake_simview.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_hooks.h"

// Words of interpreter modules that are not linked here: the block
// pipeline's tapping word and the captured block state (the compensation
// fake copies it).
std::atomic<int32_t> gSpindleTapMode{0};
BlockState gBlockState{};

namespace {

// Plain copy of one queue node, so a test can go on clearing the queue or submitting more blocks
// while it still compares the values it read.
struct ProbeNode {
  bool isLine = false;
  bool isFeed = false;    // line: feed move; arc: counter-clockwise
  int axisOrPlane = 0;    // kind bits 4-6
  uint8_t kindFlags = 0;
  uint8_t waitFlags = 0;
  int32_t steps = 0;
  int32_t backlash = 0;
  int32_t line = 0;  // block line
  // For a line, travel in units indexed by machine axis. For an arc, 0-1 are the start and 2-3 the
  // end on the two plane axes, and 4-6 the travel of the remaining axes in plane order, which is
  // why seven slots are needed for five axes.
  std::array<double, 7> delta{};
  std::array<double, AXIS_MAX> start{};
  // 1 for the positive direction, 0 for the negative: the direct rapid test sees X go from 1 to 0
  // when it reverses.
  std::array<int32_t, AXIS_MAX> axisSense{};
  double feed = 0, targetSpeed = 0, accel = 0, length = 0, radius = 0;
  bool finite = true;  // every double of the node is finite
};

// The queue from head to tail, as plain copies.
std::vector<ProbeNode> Probe_Nodes() {
  std::vector<ProbeNode> v;
  for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) {
    ProbeNode p;
    p.isLine = SegNode_IsLine(n);
    p.isFeed = (n->kindFlags & SEG_KIND_FEED) != 0;
    p.axisOrPlane = SegKind_Axis(n->kindFlags);
    p.kindFlags = n->kindFlags;
    p.waitFlags = n->waitFlags;
    p.steps = n->steps;
    p.backlash = n->backlash;
    p.line = n->block.line;
    p.delta = n->delta;
    p.start = n->start;
    p.axisSense = n->axisSense;
    p.feed = n->feed;
    p.targetSpeed = n->targetSpeed;
    p.accel = n->accel;
    p.length = n->length;
    p.radius = n->radius;
    auto ok = [](const auto& arr) {
      for (double x : arr) {
        if (!std::isfinite(x)) return false;
      }
      return true;
    };
    // The check reads the live node and not the copy, because the directions, sweep and arc length
    // have no field in ProbeNode. TearDown relies on this flag to find a NaN or infinity that a
    // test did not look for.
    p.finite = ok(n->delta) && ok(n->start) && ok(n->dirStart) && ok(n->dirEnd) && std::isfinite(n->feed) &&
               std::isfinite(n->accel) && std::isfinite(n->targetSpeed) && std::isfinite(n->length) &&
               std::isfinite(n->radius) && std::isfinite(n->sweep) && std::isfinite(n->arcLength);
    v.push_back(p);
  }
  return v;
}

// Appends a held marker (special, not ready) with these senses and wait flags,
// as the sync wait leaves at the tail.
void Probe_AppendHeldMarker(const std::array<int32_t, AXIS_MAX>& sense, uint8_t waitFlags) {
  SegmentNode* n = SegQueue_Append();
  n->specialFlags = SEG_SPECIAL;
  n->waitFlags = waitFlags;
  n->axisSense = sense;
}

// Pulses per machine axis that the node moves (a line's travel, an arc's end
// minus start on its plane axes plus its other axes).
std::array<int64_t, AXIS_MAX> Probe_Pulses(const ProbeNode& n, const std::array<double, AXIS_MAX>& ppu) {
  std::array<int64_t, AXIS_MAX> p{};
  // Rounds each contribution to whole pulses before adding it, so the sum stays an integer and
  // fractions from several contributions cannot build up into a pulse.
  auto at = [&](int a, double units) { p[static_cast<size_t>(a)] += RoundHalfAway(units * ppu[static_cast<size_t>(a)]); };
  if (n.isLine) {
    for (int a = 0; a < AXIS_MAX; ++a) at(a, n.delta[static_cast<size_t>(a)]);
    return p;
  }
  const int plane = n.axisOrPlane;
  // Each end snaps on its own: the difference of two whole-pulse positions.
  at(Geo_PlaneAxis(plane, 0), n.delta[2]);
  // At 1000 pulses per unit, a start at 0.0004 and an end at 0.0006 snap to 0 and 1, giving one
  // pulse. Rounding the difference of 0.2 pulse instead would give none, and the conservation sum
  // would drift.
  at(Geo_PlaneAxis(plane, 0), -n.delta[0]);
  at(Geo_PlaneAxis(plane, 1), n.delta[3]);
  at(Geo_PlaneAxis(plane, 1), -n.delta[1]);
  // The first two plane axes were handled above; index k of the plane order sits at delta[k + 2],
  // since each of those two axes takes two slots.
  for (int k = 2; k < AXIS_MAX; ++k) at(Geo_PlaneAxis(plane, k), n.delta[static_cast<size_t>(k + 2)]);
  return p;
}

using Names = std::vector<std::string>;
// Indexed by machine axis, not by plane order. Z differs from X and Y, so a G18 or G19 block that
// mixes up Z with another axis gives a wrong pulse count.
constexpr std::array<double, AXIS_MAX> kPpu{1000, 1000, 800, 100, 500};
constexpr size_t I(int a) { return static_cast<size_t>(a); }

void SetParam(int n, double v) { gParamTable[I(n)].value = v; }

// Start and end are in the plane's own axis order: with PLANE_XZ the second value is Z and the
// third is Y. Motion 0 makes a rapid, 1 a feed move.
CompSegment LineSeg(int motion, AxisTable s, AxisTable e, int line = 1, int plane = PLANE_XY, double feed = 1000) {
  CompSegment seg;
  seg.kind = COMP_KIND_LINE;
  seg.motion = motion;
  seg.plane = plane;
  seg.start = s;
  seg.end = e;
  seg.feed = feed;
  seg.state.line = line;
  return seg;
}

// The direction takes the place of the motion word, and the centre is given in absolute
// coordinates on the two plane axes, not as an offset from the start.
CompSegment ArcSeg(int dir, AxisTable s, AxisTable e, std::array<double, 2> centre, int line = 1,
                   int plane = PLANE_XY, double feed = 1000) {
  CompSegment seg = LineSeg(dir, s, e, line, plane, feed);
  seg.kind = COMP_KIND_ARC;
  seg.centre = centre;
  return seg;
}

// Replaces the whole block: entries are written from index 0, and leftovers of a longer earlier
// block stay beyond gCompOutCount. The array's size is not checked here, so a block must fit in
// gCompOut.
void SetBlock(std::initializer_list<CompSegment> segs) {
  gCompOutCount = 0;
  for (const CompSegment& s : segs) gCompOut[I(gCompOutCount++)] = s;
}

// Passes on the planner's result, 0 on success. The queue is not cleared, so nodes of successive
// calls add up; a test that counts the nodes of one block must call SegQueue_Clear first.
int32_t Submit(std::initializer_list<CompSegment> segs) {
  SetBlock(segs);
  return Plan_SubmitMoves();
}

// The planner's state is global, so each test starts from the same settings, zero remainders,
// positive last directions and an empty queue. Tests then override just what they are about.
class MoveSubmitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gAxisCount = 5;
    gFakePlanPara = PlanPara{};
    gFakePlanPara.pulsesPerUnit = kPpu;
    TestHooks_Plan();  // a preview's nodes reach the recording view
    gFakePlanPara.queueCapacity = 3000;
    gFakePlanPara.nodeAccel = 800;
    gFakePlanPara.minSpeed = PLAN_MIN_SPEED;
    // Has to run before the limits and the chord tolerance are set below, or it would wipe them
    // back to zero.
    for (auto& r : gParamTable) r.value = 0.0;
    for (int p : {PARAM_LIMIT_Z_UP, PARAM_LIMIT_Z_DOWN, PARAM_LIMIT_X, PARAM_LIMIT_Y, PARAM_LIMIT_AXIS4,
                  PARAM_LIMIT_AXIS5}) {
      SetParam(p, 1e6);
    }
    SetParam(PARAM_CHORD_TOLERANCE, 0.01);
    gPlanResidual.fill(0.0);
    for (auto& r : gPlanRotary) r = 0;
    for (auto& d : gLastAxisDir) d = 1;
    gMachineMode = 8;
    gAuxRun = 0;
    gStopRequest = 0;
    Test_SetRunState(RunState::Running);
    gStartLine = 0;
    gIndexRun = 0;
    gDisplayLine = 0;
    gRtcp.pose.active = 0;
    for (int a = 0; a < AXIS_MAX; ++a) {
      // Maximum and minimum start crossed over, the usual empty state of a running range.
      gProgExtentMax[I(a)] = -PROG_EXTENT_START;
      gProgExtentMin[I(a)] = PROG_EXTENT_START;
    }
    VirtualClock_Reset();
    FakeCalls_Reset();
    FakeSimView_Reset();
    Plan_ResetRunNotes();
    SegQueue_Clear();
  }
  void TearDown() override {
    // Sees just the nodes still queued at the end, so for a test that clears the queue between
    // cases this covers the last case. The check must come before the clear.
    for (const ProbeNode& n : Probe_Nodes()) EXPECT_TRUE(n.finite);
    SegQueue_Clear();
  }
};

TEST_F(MoveSubmitTest, RotaryAxesTakeTheShortWay) {
  gPlanRotary[3] = 1;
  struct Case {
    // The raw difference is wrapped into -180 to 180: 10 to 350 is 340 raw and becomes -20.
    // Exactly half a turn is left alone and keeps its sign, hence both 180 and -180 in the table.
    double from, to, travel;
  } cases[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {180, 0, -180}, {-170, 170, -20}};
  for (const Case& c : cases) {
    SegQueue_Clear();
    // A remainder carried over from the previous case would be added to this travel and could
    // shift the expected delta.
    gPlanResidual.fill(0);
    ASSERT_EQ(Submit({LineSeg(1, {0, 0, 0, c.from, 0}, {0, 0, 0, c.to, 0})}), 0);
    auto v = Probe_Nodes();
    ASSERT_EQ(v.size(), 1u) << c.from << " -> " << c.to;
    EXPECT_DOUBLE_EQ(v[0].delta[3], c.travel) << c.from << " -> " << c.to;
    EXPECT_EQ(v[0].steps, std::llround(std::fabs(c.travel) * kPpu[3]));
    EXPECT_EQ(v[0].axisOrPlane, 3);
  }
  SegQueue_Clear();
  // The same angles on axis 4, whose gPlanRotary entry is 0 from SetUp: the raw difference 10 -
  // 350 is kept.
  ASSERT_EQ(Submit({LineSeg(1, {0, 0, 0, 0, 350}, {0, 0, 0, 0, 10})}), 0);
  EXPECT_DOUBLE_EQ(Probe_Nodes()[0].delta[4], -340) << "axis 4 is linear";
}

TEST_F(MoveSubmitTest, SubPulseTravelIsCarriedFromMoveToMove) {
  // Each move adds 0.4 pulse. 0.4 rounds to 0 and leaves 0.4; 0.4 + 0.4 = 0.8 rounds to 1 and
  // leaves -0.2; -0.2 + 0.4 = 0.2 rounds to 0 and leaves 0.2.
  const double expectedPulses[] = {0, 1, 0};
  const double expectedRest[] = {0.4, -0.2, 0.2};  // pulses
  double x = 0;
  for (int i = 0; i < 3; ++i) {
    // Only the queue is emptied here. gPlanResidual must survive from pass to pass, as it is what
    // the test follows.
    SegQueue_Clear();
    ASSERT_EQ(Submit({LineSeg(1, {x, 0, 0, 0, 0}, {x + 0.0004, 0, 0, 0, 0})}), 0);
    x += 0.0004;
    auto v = Probe_Nodes();
    // The pulse count doubles as the node count: a move that rounds to no pulses queues no node,
    // and one pulse gives one node.
    EXPECT_EQ(static_cast<double>(v.size()), expectedPulses[i]) << i;
    if (!v.empty()) {
      EXPECT_EQ(v[0].steps, 1);
      // The node carries the snapped travel of one whole pulse, not the programmed 0.0004.
      EXPECT_DOUBLE_EQ(v[0].delta[0], 0.001);
    }
    EXPECT_NEAR(gPlanResidual[0] * kPpu[0], expectedRest[i], 1e-9) << i;
  }
}

TEST_F(MoveSubmitTest, ZSplitRapidsRaiseFirstAndLowerLast) {
  gFakePlanPara.rapidZSplit = 1;
  struct Case {
    const char* what;
    CompSegment seg;
    std::vector<std::array<double, 3>> starts;  // X, Y, Z of each node's start
    std::vector<std::array<double, 3>> deltas;
  } cases[] = {
      {"lowering", LineSeg(0, {0, 0, 10, 0, 0}, {5, 4, 2, 0, 0}),
       {{0, 0, 10}, {5, 4, 10}}, {{5, 4, 0}, {0, 0, -8}}},
      {"raising", LineSeg(0, {0, 0, 2, 0, 0}, {5, 4, 10, 0, 0}),
       {{0, 0, 2}, {0, 0, 10}}, {{0, 0, 8}, {5, 4, 0}}},
      {"Z only", LineSeg(0, {1, 1, 2, 0, 0}, {1, 1, 10, 0, 0}), {{1, 1, 2}}, {{0, 0, 8}}},
      {"XY only", LineSeg(0, {1, 1, 2, 0, 0}, {3, 1, 2, 0, 0}), {{1, 1, 2}}, {{2, 0, 0}}},
      // G18 order is X, Z, Y: lowering Z from 10 to 2 again.
      {"lowering in XZ", LineSeg(0, {0, 10, 0, 0, 0}, {5, 2, 4, 0, 0}, 1, PLANE_XZ),
       {{0, 0, 10}, {5, 4, 10}}, {{5, 4, 0}, {0, 0, -8}}},
      {"feed line", LineSeg(1, {0, 0, 10, 0, 0}, {5, 4, 2, 0, 0}), {{0, 0, 10}}, {{5, 4, -8}}},
  };
  // Each node must start where the one before it ended, so starts are compared as well as travel.
  // A split that kept the right deltas but the wrong corner point would otherwise pass.
  for (const Case& c : cases) {
    SegQueue_Clear();
    ASSERT_EQ(Submit({c.seg}), 0) << c.what;
    auto v = Probe_Nodes();
    ASSERT_EQ(v.size(), c.starts.size()) << c.what;
    for (size_t i = 0; i < v.size(); ++i) {
      for (int a = 0; a < 3; ++a) {
        EXPECT_DOUBLE_EQ(v[i].start[I(a)], c.starts[i][I(a)]) << c.what << " node " << i << " axis " << a;
        EXPECT_DOUBLE_EQ(v[i].delta[I(a)], c.deltas[i][I(a)]) << c.what << " node " << i << " axis " << a;
      }
      EXPECT_EQ(v[i].isFeed, c.seg.motion == 1) << c.what;
    }
  }
  SegQueue_Clear();
  ASSERT_EQ(Submit({LineSeg(0, {0, 0, 10, 0, 0}, {5, 4, 2, 0, 0})}), 0);
  auto v = Probe_Nodes();
  // Steps are counted on the leading axis: X has 5 x 1000 = 5000 pulses against 4 x 1000 = 4000 on
  // Y. The second node moves Z alone, so Z leads.
  EXPECT_EQ(v[0].axisOrPlane, 0);
  EXPECT_EQ(v[0].steps, 5000);
  EXPECT_EQ(v[1].axisOrPlane, 2);
  EXPECT_EQ(v[1].steps, 6400) << "8 units of Z at 800 pulses per unit";
}

TEST_F(MoveSubmitTest, DirectRapidTakesUpBacklashInTheJogAndHoldsTheTail) {
  // With both rapid options on, the call list below shows which one wins: the move goes out
  // through the jog and no split nodes appear in the queue.
  gFakePlanPara.rapidDirect = 1;
  gFakePlanPara.rapidZSplit = 1;  // the direct rapid goes first
  // Backlash switches and amounts are consecutive parameters, one per axis. X and Y both have
  // backlash on, so the test can tell the reversing axis from the one that keeps its direction.
  SetParam(PARAM_BACKLASH_ON + 0, 1);
  SetParam(PARAM_BACKLASH + 0, 0.02);
  SetParam(PARAM_BACKLASH_ON + 1, 1);
  SetParam(PARAM_BACKLASH + 1, 0.03);
  SetParam(PARAM_RAPID_FEED, 5000);
  // What the sync wait leaves at the tail: the held marker.
  Probe_AppendHeldMarker({1, 1, 1, 1, 1}, 0x03);
  ASSERT_EQ(Submit({LineSeg(0, {10, 0, 3, 0, 0}, {0, 5, 3, 0, 0})}), 0);
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_SyncWait", "Jog_MoveToPositions", "Io_PulseReg58"}));
  auto jog = FakeCalls_LastArgs("Jog_MoveToPositions");
  ASSERT_EQ(jog.size(), 6u);
  // X travels 0 - 10 = -10 and turns from positive to negative, so 0.02 is added in the direction
  // of travel.
  EXPECT_DOUBLE_EQ(jog[0], -10.02) << "X reverses: the backlash joins the move";
  EXPECT_DOUBLE_EQ(jog[1], 5) << "Y keeps its direction";
  EXPECT_DOUBLE_EQ(jog[5], 5000);
  auto v = Probe_Nodes();
  ASSERT_EQ(v.size(), 1u) << "nothing queued besides the held marker";
  EXPECT_EQ(v[0].axisSense, (std::array<int32_t, AXIS_MAX>{0, 1, 1, 1, 1}));
  EXPECT_EQ(v[0].waitFlags, 0x53) << "SEG_WAIT_IDLE in the high nibble, bits 0-3 kept";
  EXPECT_DOUBLE_EQ(v[0].feed, 5000);
  EXPECT_DOUBLE_EQ(gPlanResidual[0], 0) << "the take-up is not program travel";

  // Drops the first rapid's calls, so the list checked below holds the second one's alone. A
  // negative result of the wait is returned as it is, and neither the jog nor the register pulse
  // follows.
  FakeCalls_Reset();
  FakeCalls_Script("Plan_SyncWait", {-1});  // before the start line or in a preview
  EXPECT_EQ(Submit({LineSeg(0, {0, 5, 3, 0, 0}, {10, 0, 3, 0, 0})}), -1);
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_SyncWait"}));
}

TEST_F(MoveSubmitTest, BadPlaneStopsAtItsSegment) {
  CompSegment bad = LineSeg(1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0});
  bad.plane = 3;
  EXPECT_EQ(Submit({bad}), ERR_BAD_PLANE);
  EXPECT_TRUE(Probe_Nodes().empty());
  // The plane is checked segment by segment while queuing, unlike the number checks in
  // BadInputGivesEightAndQueuesNothingOfTheBlock, which reject the whole block in advance. The
  // first call queued nothing, so the one node found is this block's good segment.
  EXPECT_EQ(Submit({LineSeg(1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}), bad}), ERR_BAD_PLANE);
  EXPECT_EQ(Probe_Nodes().size(), 1u) << "the segment before it stays queued";
}

TEST_F(MoveSubmitTest, LargeRadiiAndParameter73ChooseChords) {
  struct Case {
    double r;
    double p73;
    bool native;
  } cases[] = {{200000, 0, false}, {99999, 0, true}, {50, 1, false}, {50, 0, true}};
  for (const Case& c : cases) {
    SegQueue_Clear();
    SetParam(PARAM_ARC_CHORDS, c.p73);
    // Keeps the path length equal for every radius: 0.001 rad at 200000, 4 rad at 50.
    const double a = 200.0 / c.r;  // 200 units along the circle
    CompSegment arc = ArcSeg(ARC_CCW, {c.r, 0, 0, 0, 0}, {c.r * std::cos(a), c.r * std::sin(a), 0, 0, 0}, {0, 0});
    ASSERT_EQ(Submit({arc}), 0) << c.r;
    auto v = Probe_Nodes();
    ASSERT_FALSE(v.empty());
    if (c.native) {
      ASSERT_EQ(v.size(), 1u) << c.r;
      EXPECT_FALSE(v[0].isLine) << c.r;
    } else {
      for (const ProbeNode& n : v) EXPECT_TRUE(n.isLine) << c.r;
    }
  }
}

// The radius of an arc that starts where the last arc ended is that end's;
// one that starts elsewhere (here on the same X, far away in Y about another
// centre) is judged by its own.
TEST_F(MoveSubmitTest, EachArcIsJudgedByItsOwnStartRadius) {
  SetParam(PARAM_ARC_CHORDS, 0);
  // A small native arc of radius 5 comes first, ending at (5, 0). Its radius must not be reused
  // for the next arc, which starts at that point.
  ASSERT_EQ(Submit({ArcSeg(ARC_CCW, {0, -5, 0, 0, 0}, {5, 0, 0, 0, 0}, {0, 0})}), 0);
  ASSERT_EQ(Probe_Nodes().size(), 1u);
  const double r = 150000, a = 200.0 / r;
  // The start, seen from the centre (0, -r), is (5, r); turning it by a gives (ex, ey), and
  // subtracting r from ey brings the end back to program coordinates.
  const double ex = 5 * std::cos(a) - r * std::sin(a), ey = 5 * std::sin(a) + r * std::cos(a);
  ASSERT_EQ(Submit({ArcSeg(ARC_CCW, {5, 0, 0, 0, 0}, {ex, ey - r, 0, 0, 0}, {0, -r})}), 0);
  auto v = Probe_Nodes();
  ASSERT_GT(v.size(), 2u);
  // Node 0 is the first arc, still queued, so the chords start at index 1.
  for (size_t i = 1; i < v.size(); ++i) EXPECT_TRUE(v[i].isLine) << i;
}

TEST_F(MoveSubmitTest, ToolCentrePointModeWalksLinesAndFollowsArcs) {
  gRtcp.pose.active = 1;
  // The first walk succeeds and the second returns 58, which shows that a zero result lets the
  // block go on and that a later line's code reaches the caller.
  FakeCalls_Script("Rtcp_StartLine", {0, 58});
  EXPECT_EQ(Submit({LineSeg(1, {0, 0, 0, 0, 0}, {1, 2, 3, 0, 0}),
                    ArcSeg(ARC_CW, {10, 0, 3, 0, 0}, {0, 10, 3, 0, 0}, {0, 0}),
                    LineSeg(1, {0, 10, 3, 0, 0}, {4, 5, 6, 0, 0})}),
            58)
      << "the walk's result is passed on";
  // The arc must be followed between the two walks, in block order. The faked walks queue nothing
  // themselves, which leaves the arc as the only node.
  EXPECT_EQ(FakeCalls_Names({"Rtcp_StartLine", "Rtcp_FollowArc"}),
            (Names{"Rtcp_StartLine", "Rtcp_FollowArc", "Rtcp_StartLine"}));
  auto v = Probe_Nodes();
  ASSERT_EQ(v.size(), 1u) << "only the arc is queued the ordinary way";
  EXPECT_FALSE(v[0].isLine);
}

TEST_F(MoveSubmitTest, BadInputGivesEightAndQueuesNothingOfTheBlock) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Put in front of every bad segment: if checking and queuing were interleaved, this line would
  // already be in the queue when the bad one is found.
  CompSegment good = LineSeg(1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0});
  CompSegment arcNanCentre = ArcSeg(ARC_CW, {10, 0, 0, 0, 0}, {0, 10, 0, 0, 0}, {nan, 0});
  struct Case {
    const char* what;
    CompSegment seg;
  } cases[] = {
      {"NaN end", LineSeg(1, {0, 0, 0, 0, 0}, {nan, 0, 0, 0, 0})},
      {"Inf start", LineSeg(1, {0, inf, 0, 0, 0}, {0, 0, 0, 0, 0})},
      {"NaN feed", LineSeg(1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 1, PLANE_XY, nan)},
      {"beyond int32 pulses", LineSeg(1, {0, 0, 0, 0, 0}, {3e6, 0, 0, 0, 0})},
      {"arc with a NaN centre", arcNanCentre},
      {"arc beyond int32 pulses", ArcSeg(ARC_CW, {3e6, 0, 0, 0, 0}, {0, 3e6, 0, 0, 0}, {0, 0})},
  };
  for (const Case& c : cases) {
    // A tenth of a pulse, small but not zero, so that both a reset and a partial update of the
    // remainder would show. In the rows beyond int32, 3e6 units x 1000 is 3e9 pulses, above
    // 2147483647.
    gPlanResidual = {0.0001, 0, 0, 0, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(Submit({good, c.seg}), ERR_NO_ROOM) << c.what;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("not queued"), std::string::npos) << c.what << ": " << out;
    EXPECT_TRUE(Probe_Nodes().empty()) << c.what;
    EXPECT_DOUBLE_EQ(gPlanResidual[0], 0.0001) << c.what << ": the remainder is untouched";
  }
}

// A block that moves an axis without pulses per unit names that axis's
// parameter (60 + axis) and queues nothing; axes that stand need none.
TEST_F(MoveSubmitTest, AxisWithoutPulseRateNamesItsParameter) {
  struct Case {
    const char* what;
    int zeroAxis;
    CompSegment seg;
    int32_t result;
  } cases[] = {
      {"line on Y", 1, LineSeg(1, {0, 0, 0, 0, 0}, {1, 2, 0, 0, 0}), ERR_NO_PULSE_RATE + 1},
      {"line beside Y", 1, LineSeg(1, {0, 0, 0, 0, 0}, {1, 0, 3, 0, 0}), 0},
      {"G18 line on Z", 2, LineSeg(1, {0, 0, 0, 0, 0}, {0, 5, 0, 0, 0}, 1, PLANE_XZ), ERR_NO_PULSE_RATE + 2},
      {"arc in XY", 0, ArcSeg(ARC_CW, {10, 0, 0, 0, 0}, {0, 10, 0, 0, 0}, {0, 0}), ERR_NO_PULSE_RATE},
      {"helix lowering A", 3, ArcSeg(ARC_CW, {10, 0, 0, 0, 0}, {0, 10, 0, 5, 0}, {0, 0}), ERR_NO_PULSE_RATE + 3},
  };
  for (const Case& c : cases) {
    gFakePlanPara.pulsesPerUnit = kPpu;
    gFakePlanPara.pulsesPerUnit[I(c.zeroAxis)] = 0;
    SegQueue_Clear();
    // The leading line has no travel at all and must not raise the error itself, even though one
    // axis has no rate.
    EXPECT_EQ(Submit({LineSeg(1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}), c.seg}), c.result) << c.what;
    if (c.result != 0) {
      EXPECT_TRUE(Probe_Nodes().empty()) << c.what;
    }
  }
}

// Per axis, the pulses of every queued node plus the carried remainder add
// up to the programmed travel, over random lines and arcs of every kind;
// after every line the remainder is at most half a pulse.
TEST_F(MoveSubmitTest, PulsesAreConservedOverRandomMoves) {
  gPlanRotary[3] = 1;
  // A fixed seed repeats the same sequence on each run, so a failing block number can be
  // reproduced.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> pos(-120, 120), ang(0, 360), coin(0, 1), rad(0.01, 80), small(-0.002, 0.002);
  std::array<double, AXIS_MAX> travel{};  // programmed, machine order, units
  std::array<int64_t, AXIS_MAX> pulses{};
  int arcs = 0, nativeArcs = 0, lines = 0;
  for (int block = 0; block < 400; ++block) {
    SegQueue_Clear();
    // Redrawn for every block while the remainder carries on, so the carry also has to survive
    // changes between split and plain rapids, and between native arcs and chords.
    gFakePlanPara.rapidZSplit = coin(rng) < 0.3 ? 1 : 0;
    SetParam(PARAM_ARC_CHORDS, coin(rng) < 0.3 ? 1 : 0);
    SetParam(PARAM_CHORD_TOLERANCE, coin(rng) < 0.5 ? 0.01 : 0.1);
    // The draw is meant to stay below 1, but rounding in the distribution may reach it; the modulo
    // then keeps the plane within 0 to 2.
    const int plane = static_cast<int>(coin(rng) * 3) % 3;
    CompSegment seg;
    std::array<double, AXIS_MAX> t{};  // segment order
    if (coin(rng) < 0.5) {
      AxisTable s{pos(rng), pos(rng), pos(rng), ang(rng), pos(rng)};
      AxisTable e = s;
      // Tiny moves exercise the carry, large ones the rounding.
      for (int k = 0; k < AXIS_MAX; ++k) e[I(k)] += coin(rng) < 0.3 ? small(rng) : (coin(rng) < 0.5 ? 0 : pos(rng));
      // The sum lies between -120 and 480, so adding two turns makes it positive before fmod,
      // which would otherwise keep a negative sign.
      e[3] = std::fmod(e[3] + 720, 360);
      seg = LineSeg(coin(rng) < 0.5 ? 0 : 1, s, e, block, plane);
      for (int k = 0; k < AXIS_MAX; ++k) {
        t[I(k)] = e[I(k)] - s[I(k)];
        // Repeats the short-way rule for the expected travel: 350 to 10 is -340 raw and becomes
        // 20.
        if (k == 3 && t[3] > 180) t[3] -= 360;
        if (k == 3 && t[3] < -180) t[3] += 360;
      }
      ++lines;
    } else {
      const double r = rad(rng), a0 = ang(rng) * std::numbers::pi / 180, a1 = ang(rng) * std::numbers::pi / 180;
      const std::array<double, 2> c{pos(rng), pos(rng)};
      AxisTable s{c[0] + r * std::cos(a0), c[1] + r * std::sin(a0), pos(rng), ang(rng), pos(rng)};
      AxisTable e{c[0] + r * std::cos(a1), c[1] + r * std::sin(a1), s[2], s[3], s[4]};
      if (coin(rng) < 0.5) e[2] += pos(rng) / 10;  // helix
      // At most 90 degrees, so the plain difference is already the short way and the arc branch
      // needs no wrapping, even when the end passes 360.
      if (coin(rng) < 0.2) e[3] += ang(rng) / 4;
      seg = ArcSeg(coin(rng) < 0.5 ? ARC_CW : ARC_CCW, s, e, c, block, plane);
      for (int k = 0; k < AXIS_MAX; ++k) t[I(k)] = e[I(k)] - s[I(k)];
      ++arcs;
    }
    ASSERT_EQ(Submit({seg}), 0) << block;
    // Segment order is mapped to machine axes here, because pulses, rates and remainders are all
    // kept per machine axis, and the plane changes from block to block.
    for (int k = 0; k < AXIS_MAX; ++k) travel[I(Geo_PlaneAxis(plane, k))] += t[I(k)];
    for (const ProbeNode& n : Probe_Nodes()) {
      auto p = Probe_Pulses(n, kPpu);
      for (int a = 0; a < AXIS_MAX; ++a) pulses[I(a)] += p[I(a)];
      // A native arc is a single node, so this counts arcs; those missing from the count were cut
      // into chords.
      nativeArcs += n.isLine ? 0 : 1;
    }
    if (seg.kind == COMP_KIND_LINE) {
      for (int a = 0; a < AXIS_MAX; ++a) {
        EXPECT_LE(std::fabs(gPlanResidual[I(a)] * kPpu[I(a)]), 0.5 + 1e-9) << "block " << block << " axis " << a;
      }
    }
    for (int a = 0; a < AXIS_MAX; ++a) {
      // Totals run over all blocks so far, so a lost pulse would show in every later block too;
      // ASSERT stops at the first one. The tolerance is in pulses and leaves room for
      // floating-point error alone.
      ASSERT_NEAR(static_cast<double>(pulses[I(a)]) + gPlanResidual[I(a)] * kPpu[I(a)], travel[I(a)] * kPpu[I(a)],
                  1e-6)
          << "block " << block << " axis " << a;
    }
  }
  // Guards against a run that passes without exercising a branch: native arcs, chorded arcs and
  // lines must each have come up often enough.
  EXPECT_GT(nativeArcs, 20);
  EXPECT_GT(arcs - nativeArcs, 20);
  EXPECT_GT(lines, 100);
}

}  // namespace

// Line and arc segment planning: backlash take-up nodes, axis senses, rapid
// acceleration, per-axis speed limits, tapping, preview drawing and extents,
// native arc nodes and their limits, zero arcs, chord chains and bad input.
#include "planner/seg_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "interp/exec/block_pipeline.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/fake_simview.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_hooks.h"

// The block pipeline's tapping word, set directly here: the pipeline itself
// is not linked.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

// With 1000 pulses per unit, expected step counts can be read off the travel: 4 units are 4000
// steps and one pulse is 0.001 units.
constexpr double kPpu = 1000.0;
constexpr double kPulse = 1.0 / kPpu;

// The parameter number is the table index itself. Nothing checks it here, so a number outside the
// table writes out of bounds.
void SetParam(int n, double v) { gParamTable[static_cast<size_t>(n)].value = v; }

// Every double of the node is finite.
bool NodeFinite(const SegmentNode& n) {
  // Generic over the array type, because the node's arrays differ in length: delta has seven
  // entries, the per-axis tables their own size.
  auto ok = [](auto const& arr) {
    for (double v : arr) {
      if (!std::isfinite(v)) return false;
    }
    return true;
  };
  return ok(n.delta) && ok(n.start) && ok(n.dirStart) && ok(n.dirEnd) && std::isfinite(n.feed) &&
         std::isfinite(n.accel) && std::isfinite(n.targetSpeed) && std::isfinite(n.length) &&
         std::isfinite(n.radius) && std::isfinite(n.sweep) && std::isfinite(n.arcLength);
}

// The planner keeps its state in globals and in the one segment queue, so every test starts from
// the same values set here and changes only what it is about. Tests plan through Line and Arc,
// then read the queue, the recorded calls, the remainder or the extents. Tests that need a value
// the planner writes back call it directly, since both helpers take their tables by copy.
class SegPlanTest : public ::testing::Test {
 protected:
  // PlanPara is replaced whole before single fields are set, and parameters are zeroed before the
  // few non-zero ones are written; in the other order the resets would wipe the test values.
  void SetUp() override {
    gAxisCount = 5;
    gFakePlanPara = PlanPara{};
    gFakePlanPara.pulsesPerUnit = {kPpu, kPpu, kPpu, kPpu, kPpu};
    TestHooks_Plan();  // a preview's nodes reach the recording view
    gFakePlanPara.queueCapacity = SEGMENT_QUEUE_CAPACITY;
    gFakePlanPara.nodeAccel = 800;
    gFakePlanPara.minSpeed = PLAN_MIN_SPEED;
    for (auto& r : gParamTable) r.value = 0.0;
    // A limit of 1e6 lies far above the finite feeds used below, so a speed limit shows only in a
    // test that lowers it.
    for (int p : {PARAM_LIMIT_Z_UP, PARAM_LIMIT_Z_DOWN, PARAM_LIMIT_X, PARAM_LIMIT_Y, PARAM_LIMIT_AXIS4,
                  PARAM_LIMIT_AXIS5}) {
      SetParam(p, 1e6);
    }
    // A positive default keeps ordinary chord arcs off the one-pulse fallback and its printed
    // note.
    SetParam(PARAM_CHORD_TOLERANCE, 0.01);
    // Travel below one pulse is carried here from move to move. Left over from another test, it
    // would shift the rounding of the next one.
    gPlanResidual.fill(0.0);
    // 1 stands for the positive direction and 0 for the negative, so a first move towards minus
    // counts as a reversal on an axis with backlash switched on.
    for (auto& d : gLastAxisDir) d = 1;
    // Mode 8 queues nodes; the preview tests switch to 9, where moves are drawn instead.
    gMachineMode = 8;
    gAuxRun = 0;
    gStopRequest = 0;
    Test_SetRunState(RunState::Running);
    gIndexRun = 0;
    gStartLine = 0;
    gDisplayLine = 0;
    gLineCount = 0;
    gSpindleTapMode = 0;
    gSpindleAxis = 3;
    // The extents start inside out, maximum at the low end and minimum at the high end, so the
    // first point recorded replaces both.
    for (int a = 0; a < AXIS_MAX; ++a) {
      gProgExtentMax[static_cast<size_t>(a)] = -PROG_EXTENT_START;
      gProgExtentMin[static_cast<size_t>(a)] = PROG_EXTENT_START;
    }
    VirtualClock_Reset();
    FakeCalls_Reset();
    FakeSimView_Reset();
    // The chord tolerance note is printed once per run. Without this reset, an earlier test could
    // have used it up.
    Plan_ResetRunNotes();
    SegQueue_Clear();
    block_.line = 7;
  }
  // Checks whatever is still queued for NaN and infinity, then empties the queue. Nodes a test has
  // cleared itself are not seen here, so only the last batch of such a test is covered.
  void TearDown() override {
    for (SegmentNode* n : Nodes()) EXPECT_TRUE(NodeFinite(*n)) << "node " << n->seq;
    SegQueue_Clear();
  }

  // Returns the nodes from head to tail. The pointers belong to the queue: after SegQueue_Clear a
  // node may be handed out again, so keep a copy if its values are needed later.
  static std::vector<SegmentNode*> Nodes() {
    std::vector<SegmentNode*> v;
    for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) v.push_back(n);
    return v;
  }

  // A line of whole-pulse travel; steps and the dominant axis follow from it.
  int32_t Line(int motion, AxisTable start, AxisTable delta, double speed) {
    int dom = 0;
    int64_t count = 0;
    for (int a = 0; a < AXIS_MAX; ++a) {
      double m = std::fabs(delta[static_cast<size_t>(a)] * kPpu);
      // A non-finite travel counts as 0 pulses, since llround has no defined result for it, and a
      // huge one is clamped: 3e6 units are 3e9 pulses and become 2147483647. The unchanged delta
      // still goes to the planner, which has to reject it by itself.
      int64_t p = std::isfinite(m) ? std::min<int64_t>(std::llround(m), INT32_MAX) : 0;
      // Strictly greater, so on equal travel the lower axis stays dominant: {10, 10} gives X.
      if (p > count) {
        count = p;
        dom = a;
      }
    }
    // The planner may write to delta, as it does when tapping. Here that changes only the helper's
    // own copy.
    return Plan_EnqueueLine(motion, start, delta, static_cast<int32_t>(count), dom, speed, speed, block_);
  }

  // x0, y0 and x1, y1 are the start and end relative to the centre, in plane order, while start is
  // the absolute position; the centre is therefore start minus (x0, y0). The first entry of others
  // is the travel of the axis outside the plane. A chordMode of 1 asks for chords, while 0 leaves
  // the choice to the planner.
  int32_t Arc(AxisTable start, double x0, double y0, double x1, double y1, int dir, int plane = PLANE_XY,
              std::array<double, 3> others = {}, int chordMode = 0, double feed = 3000) {
    return Plan_EnqueueArc(start, x0, y0, x1, y1, others, plane, dir, feed, block_, chordMode);
  }

  BlockState block_{};
};

// ---- lines --------------------------------------------------------------------

TEST_F(SegPlanTest, LineNodeCarriesTravelDirectionsAndFlags) {
  ASSERT_EQ(Line(1, {1, 2, 3, 0, 0}, {3, -4, 0, 0, 0}, 2000), 0);
  auto v = Nodes();
  ASSERT_EQ(v.size(), 1u);
  const SegmentNode& n = *v[0];
  EXPECT_EQ(n.kindFlags, 0x13) << "line, feed, dominant axis 1 (Y)";
  EXPECT_EQ(n.steps, 4000);
  EXPECT_DOUBLE_EQ(n.length, 5.0);
  EXPECT_DOUBLE_EQ(n.dirStart[0], 0.6);
  EXPECT_DOUBLE_EQ(n.dirEnd[1], -0.8);
  EXPECT_EQ(n.axisSense[0], 1);
  EXPECT_EQ(n.axisSense[1], 0);
  EXPECT_DOUBLE_EQ(n.targetSpeed, 2000);
  EXPECT_DOUBLE_EQ(n.accel, 800);
  EXPECT_EQ(n.block.line, 7);
  EXPECT_EQ(n.ready.load(), 0) << "planned only by Plan_Advance";
  EXPECT_EQ(FakeCalls_Names(), (std::vector<std::string>{"Plan_Advance"}));
  EXPECT_EQ(FakeCalls_LastArgs("Plan_Advance"), (std::vector<double>{0}));
  // The extents take the end point: X 1 + 3 = 4 and Y 2 - 4 = -2.
  EXPECT_DOUBLE_EQ(gProgExtentMax[0].load(), 4);
  EXPECT_DOUBLE_EQ(gProgExtentMin[1].load(), -2);
}

// Four lines give six nodes: the third and fourth each turn X round and get a take-up node in
// front. The Y-only line between must not disturb X's sense, or the reversal after it would be
// missed.
TEST_F(SegPlanTest, ReversalGetsATakeUpNodeAndUnmovedAxesKeepTheirSense) {
  SetParam(PARAM_BACKLASH_ON + 0, 1);
  SetParam(PARAM_BACKLASH + 0, 0.02);
  SetParam(PARAM_BACKLASH_SPEED, 300);
  gLastAxisDir[0] = 1;
  ASSERT_EQ(Line(1, {0, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, 2000), 0);   // same direction: no take-up
  ASSERT_EQ(Line(1, {5, 0, 0, 0, 0}, {0, 3, 0, 0, 0}, 2000), 0);   // Y only: X keeps +
  ASSERT_EQ(Line(1, {5, 3, 0, 0, 0}, {-2, 0, 0, 0, 0}, 2000), 0);  // X reverses
  ASSERT_EQ(Line(1, {3, 3, 0, 0, 0}, {1, 1, 0, 0, 0}, 2000), 0);   // and back
  auto v = Nodes();
  ASSERT_EQ(v.size(), 6u);
  std::vector<int> backlash;
  for (auto* n : v) backlash.push_back(n->backlash);
  EXPECT_EQ(backlash, (std::vector<int>{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(v[1]->axisSense[0], 1) << "a Y-only line keeps X's sense";

  // The take-up moves 0.02 units, 20 pulses, in the new direction but still carries the old sense;
  // the line behind it is the one that changes it. It shares that line's start, because taking up
  // play does not move the programmed position.
  const SegmentNode& down = *v[2];
  EXPECT_DOUBLE_EQ(down.delta[0], -0.02) << "sign of the new direction";
  EXPECT_EQ(down.steps, 20);
  EXPECT_EQ(down.kindFlags, 0x03) << "feed line, dominant X";
  EXPECT_DOUBLE_EQ(down.targetSpeed, 300);
  EXPECT_DOUBLE_EQ(down.accel, 0) << "no ramps";
  EXPECT_EQ(down.axisSense[0], 1) << "the previous node's sense";
  EXPECT_EQ(down.start, v[3]->start);
  EXPECT_EQ(down.seq, 0) << "inserted, not appended";
  // The way back mirrors this: the play is taken up towards plus while the sense is still the 0 of
  // the minus line before.
  EXPECT_DOUBLE_EQ(v[4]->delta[0], 0.02);
  EXPECT_EQ(v[4]->axisSense[0], 0);
}

// With nothing queued in front there is no previous node to compare with, so the reversal is
// judged from gLastAxisDir. The take-up node then becomes the new head.
TEST_F(SegPlanTest, TakeUpAtTheHeadJudgesAgainstTheLastExecutedDirection) {
  SetParam(PARAM_BACKLASH_ON + 1, 1);
  SetParam(PARAM_BACKLASH + 1, 0.05);
  SetParam(PARAM_BACKLASH_SPEED, 0.5);  // below minSpeed: the line's target before its limits
  SetParam(PARAM_LIMIT_Y, 100);
  gLastAxisDir[1] = 1;
  ASSERT_EQ(Line(1, {0, 0, 0, 0, 0}, {0, -1, 0, 0, 0}, 2000), 0);
  auto v = Nodes();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], SegQueue_Head());
  EXPECT_EQ(v[0]->backlash, 1);
  EXPECT_DOUBLE_EQ(v[0]->delta[1], -0.05);
  EXPECT_DOUBLE_EQ(v[0]->targetSpeed, 100) << "2000, then the Y limit on the take-up travel";
  EXPECT_DOUBLE_EQ(v[1]->targetSpeed, 100);
  // Now the last executed direction is already minus. The same line into an emptied queue
  // therefore needs no take-up and stays a single node.
  gLastAxisDir[1] = 0;
  SegQueue_Clear();
  ASSERT_EQ(Line(1, {0, 0, 0, 0, 0}, {0, -1, 0, 0, 0}, 2000), 0);
  EXPECT_EQ(SegQueue_Count(), 1) << "no reversal against gLastAxisDir";
}

// A rapid's acceleration is the smallest of the general value and each moving axis's limit divided
// by its share of the direction. On the XY diagonal the share is 0.7071, so 300 becomes 424.26,
// still below 500. For Z alone the axis would allow 1000 and the general 500 wins.
TEST_F(SegPlanTest, RapidAccelerationHonoursEachAxisLimit) {
  SetParam(PARAM_RAPID_ACCEL, 500);
  SetParam(PARAM_RAPID_AXIS_ACCEL + 0, 300);
  SetParam(PARAM_RAPID_AXIS_ACCEL + 1, 300);
  SetParam(PARAM_RAPID_AXIS_ACCEL + 2, 1000);
  struct Case {
    int motion;
    AxisTable delta;
    double accel;
  } cases[] = {
      {0, {10, 0, 0, 0, 0}, 300},
      {0, {10, 10, 0, 0, 0}, 300 / std::cos(std::numbers::pi / 4)},
      {0, {0, 0, -10, 0, 0}, 500},
      {1, {10, 0, 0, 0, 0}, 800},  // feed lines use the node acceleration
  };
  for (const Case& c : cases) {
    SegQueue_Clear();
    ASSERT_EQ(Line(c.motion, {}, c.delta, 5000), 0);
    EXPECT_NEAR(SegQueue_Tail()->accel, c.accel, 1e-9) << c.delta[0] << " " << c.delta[1];
  }
  EXPECT_NEAR(300 / std::cos(std::numbers::pi / 4), 424.26, 0.005);
  // A general value of 0 switches the whole rule off: the node acceleration of 800 is used
  // although X's own limit of 300 is still set.
  SetParam(PARAM_RAPID_ACCEL, 0);
  SegQueue_Clear();
  ASSERT_EQ(Line(0, {}, {10, 0, 0, 0, 0}, 5000), 0);
  EXPECT_DOUBLE_EQ(SegQueue_Tail()->accel, 800);
}

// The target speed is the feed, lowered to limit / share for each moving axis. Z picks its limit
// by the sign of its travel. With (3, 4) over X and the fourth axis the share is 0.8, so 600
// allows 750 along the path; the last case meets no limit and keeps 6000.
TEST_F(SegPlanTest, AxisSpeedLimits) {
  SetParam(PARAM_LIMIT_Z_DOWN, 1000);
  SetParam(PARAM_LIMIT_Z_UP, 2500);
  SetParam(PARAM_LIMIT_AXIS4, 600);
  struct Case {
    AxisTable delta;
    double target;
  } cases[] = {
      {{0, 0, -10, 0, 0}, 1000},
      {{10, 0, -10, 0, 0}, 1000 / std::cos(std::numbers::pi / 4)},
      {{0, 0, 10, 0, 0}, 2500},
      {{3, 0, 0, 4, 0}, 600 / 0.8},
      {{10, 5, 0, 0, 0}, 6000},
  };
  for (const Case& c : cases) {
    SegQueue_Clear();
    ASSERT_EQ(Line(1, {}, c.delta, 6000), 0);
    EXPECT_NEAR(SegQueue_Tail()->targetSpeed, c.target, 1e-9);
  }
  EXPECT_NEAR(1000 / std::cos(std::numbers::pi / 4), 1414.21, 0.005);
}

TEST_F(SegPlanTest, TappingCouplesTheSpindleAxisUnlessTheTargetIsZero) {
  SetParam(PARAM_SPINDLE_MODE, 1);
  gSpindleTapMode = 1;
  gSpindleTapSpeed = 500;  // spindle units per minute at the programmed feed
  SysVar_Set(1501, 0);
  // Kept as a named table and passed to the planner directly, because the coupled spindle travel
  // comes back through it.
  AxisTable delta{0, 0, -2, 0, 0};
  ASSERT_EQ(Plan_EnqueueLine(1, {}, delta, 2000, 2, 250, 250, block_), 0);
  EXPECT_DOUBLE_EQ(delta[3], -4) << "-2 * 500 / 250, written back";
  const SegmentNode& n = *SegQueue_Tail();
  // The spindle's 4 units are 4000 pulses against the 2000 passed in for Z, so steps must be
  // raised even though Z stays the dominant axis.
  EXPECT_EQ(n.steps, 4000) << "the spindle's pulses outnumber Z's";
  EXPECT_EQ(SegKind_Axis(n.kindFlags), 2) << "the dominant axis bits stay";
  // dirStart over Z and the spindle is (-1, -2)/sqrt 5: 250 / (1/sqrt 5).
  EXPECT_NEAR(n.targetSpeed, 250 * std::sqrt(5.0), 1e-9);

  SegQueue_Clear();
  // The coupling divides by the programmed speed. At 0 there is no ratio to form, so the spindle
  // entry stays 0, a note is printed and the call still returns 0.
  AxisTable flat{0, 0, -2, 0, 0};
  testing::internal::CaptureStdout();
  ASSERT_EQ(Plan_EnqueueLine(1, {}, flat, 2000, 2, 0, 0, block_), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(flat[3], 0) << "F0: no spindle coupling";
  EXPECT_NE(out.find("spindle not coupled"), std::string::npos) << out;
}

// Mode 9 sends nodes to the view instead of the queue. The feed line ends at (5, 1, -3), and Z's
// maximum of -3 rather than 0 shows that a line records only its end point. The rapid would reach
// X 25, so a maximum of 5 proves it was left out.
TEST_F(SegPlanTest, PreviewDrawsAndKeepsExtentsButQueuesNothing) {
  gMachineMode = 9;
  ASSERT_EQ(Line(1, {1, 1, 0, 0, 0}, {4, 0, -3, 0, 0}, 1000), 0);
  ASSERT_EQ(Line(0, {5, 1, -3, 0, 0}, {20, 20, 20, 0, 0}, 1000), 0);  // rapid: drawn, no extents
  EXPECT_EQ(SegQueue_Count(), 0);
  EXPECT_EQ(SegQueue_Head(), nullptr);
  auto drawn = FakeSimView_Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].kindFlags, 0x03);
  EXPECT_EQ(drawn[1].kindFlags, 0x01);
  EXPECT_DOUBLE_EQ(drawn[0].delta[2], -3);
  EXPECT_DOUBLE_EQ(gProgExtentMax[0].load(), 5);
  EXPECT_DOUBLE_EQ(gProgExtentMin[2].load(), -3);
  EXPECT_DOUBLE_EQ(gProgExtentMax[2].load(), -3);
  EXPECT_EQ(FakeCalls_Count("Plan_Advance"), 0);
}

// The line is a feed move that would set X's maximum to 4 in a main run; the untouched starting
// value shows that gAuxRun keeps it out.
TEST_F(SegPlanTest, AuxiliaryRunsLeaveTheExtents) {
  gAuxRun = 1;
  ASSERT_EQ(Line(1, {}, {4, 0, 0, 0, 0}, 1000), 0);
  EXPECT_DOUBLE_EQ(gProgExtentMax[0].load(), -PROG_EXTENT_START);
}

TEST_F(SegPlanTest, MovesBeforeTheStartLineAreSkipped) {
  gStartLine = 10;
  gDisplayLine = 7;  // below 10 - 1
  EXPECT_EQ(Line(1, {}, {1, 0, 0, 0, 0}, 1000), 0);
  EXPECT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW), 0);
  EXPECT_EQ(SegQueue_Count(), 0);
  gDisplayLine = 9;
  EXPECT_EQ(Line(1, {}, {1, 0, 0, 0, 0}, 1000), 0);
  EXPECT_EQ(SegQueue_Count(), 1);
  // gDisplayLine still says 9, which would let the move through; it is gLineCount, 2 and below 9,
  // that skips it once gIndexRun is set.
  gIndexRun = 1;  // the physical line count decides now
  gLineCount = 2;
  EXPECT_EQ(Line(1, {}, {1, 0, 0, 0, 0}, 1000), 0);
  EXPECT_EQ(SegQueue_Count(), 1);
}

TEST_F(SegPlanTest, FullQueueWaitPassesStopAndPauseOn) {
  gFakePlanPara.queueCapacity = 2;
  ASSERT_EQ(Line(1, {}, {1, 0, 0, 0, 0}, 1000), 0);
  ASSERT_EQ(Line(1, {}, {1, 0, 0, 0, 0}, 1000), 0);
  // The hook runs on each virtual sleep, so the stop arrives while the planner is already waiting
  // for room. Without it nothing would free a node and the wait would not end.
  VirtualClock_SetSleepHook([](int64_t) { gStopRequest = 1; });
  EXPECT_EQ(Line(1, {}, {1, 0, 0, 0, 0}, 1000), 101);
  // The stop is taken back and the hook removed first, so that the -2 that follows can only come
  // from the paused state.
  gStopRequest = 0;
  VirtualClock_SetSleepHook(nullptr);
  Test_SetRunState(RunState::Paused);
  EXPECT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW), -2);
  EXPECT_EQ(SegQueue_Count(), 2);
}

// ---- native arcs ------------------------------------------------------------------

TEST_F(SegPlanTest, NativeFullCircleIsOneNodeWithTheWholeCircleSteps) {
  // Start and end are the same point, which means a full circle. With start X 20 and offset 10 the
  // centre is (10, 0), so the extents are X 0 to 20 and Y -10 to 10, well beyond the end point
  // alone.
  ASSERT_EQ(Arc({20, 0, 5, 0, 0}, 10, 0, 10, 0, ARC_CCW), 0);
  auto v = Nodes();
  ASSERT_EQ(v.size(), 1u);
  const SegmentNode& n = *v[0];
  EXPECT_EQ(n.kindFlags, 0x02) << "arc, counter-clockwise, plane XY";
  EXPECT_EQ(n.steps, 56569);
  EXPECT_DOUBLE_EQ(n.radius, 10);
  EXPECT_DOUBLE_EQ(n.sweep, 2 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(n.length, n.arcLength);
  EXPECT_NEAR(n.dirStart[1], 1, 1e-12) << "counter-clockwise at (10, 0) heads +Y";
  EXPECT_NEAR(n.dirEnd[1], 1, 1e-12);
  EXPECT_DOUBLE_EQ(gProgExtentMax[0].load(), 20);
  EXPECT_DOUBLE_EQ(gProgExtentMin[0].load(), 0);
  EXPECT_DOUBLE_EQ(gProgExtentMax[1].load(), 10);
  EXPECT_DOUBLE_EQ(gProgExtentMin[1].load(), -10);
  EXPECT_EQ(FakeCalls_Count("Plan_Advance"), 1);

  SegQueue_Clear();
  // In plane YZ the first of the other travels is X. An arc node keeps start and end in delta[0]
  // to delta[3], relative to the centre, and this third axis in delta[4]. The path length is
  // hypot(62.83, 4), about 62.96.
  ASSERT_EQ(Arc({}, 0, 10, 0, 10, ARC_CW, PLANE_YZ, {4, 0, 0}), 0);
  const SegmentNode& h = *SegQueue_Tail();
  EXPECT_EQ(h.kindFlags, 0x20) << "clockwise, plane YZ";
  EXPECT_EQ(h.steps, 56569);
  EXPECT_DOUBLE_EQ(h.delta[4], 4) << "X is the helix axis";
  EXPECT_NEAR(h.length, std::hypot(20 * std::numbers::pi, 4), 1e-9);
}

// A quarter of radius 10 takes 14142 steps, one fourth of the full circle's 56569 after rounding.
// The centre lies at (-10, 0), so the arc ends at first axis -10 and second axis 10.
TEST_F(SegPlanTest, QuarterArcStepsTangentsAndXzPlane) {
  ASSERT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW, PLANE_XZ), 0);
  const SegmentNode& n = *SegQueue_Tail();
  EXPECT_EQ(n.steps, 14142);
  EXPECT_EQ(n.kindFlags, 0x12) << "counter-clockwise, plane XZ";
  EXPECT_NEAR(n.dirEnd[0], -1, 1e-12) << "plane order: at (0, 10) it heads -first axis";
  EXPECT_DOUBLE_EQ(gProgExtentMax[2].load(), 10) << "second plane axis of XZ is machine Z";
}

// An arc that goes on from the last arc's end takes that end's radius and
// angle; one that starts elsewhere (on that end's X or Y alone) measures its
// own, and matches the arc planned on its own.
TEST_F(SegPlanTest, ArcsGoingOnFromTheLastEndMatchArcsPlannedAlone) {
  // The second arc shares only X with the previous end, the last one only Y, while the third and
  // fourth start exactly on it. Reusing the radius after comparing a single coordinate would show
  // up here.
  struct Arc2 {
    double x0, y0, x1, y1;
    int dir;
  } arcs[] = {{0, -5, 5, 0, ARC_CCW}, {5, 3, -3, 5, ARC_CCW}, {-3, 5, 5, 3, ARC_CW}, {5, 3, 3, -5, ARC_CW},
              {3, 5, -5, 3, ARC_CCW}, {4, 3, -3, -4, ARC_CW}};
  // SegmentData copies, not pointers: the nodes are cleared and reused in the second loop.
  std::vector<SegmentData> together, alone;
  for (const Arc2& a : arcs) ASSERT_EQ(Arc({}, a.x0, a.y0, a.x1, a.y1, a.dir), 0);
  for (SegmentNode* n : Nodes()) together.push_back(*n);
  for (const Arc2& a : arcs) {
    SegQueue_Clear();
    ASSERT_EQ(Arc({}, 7, 1, 1, 7, ARC_CCW), 0);  // leaves another end behind
    SegQueue_Clear();
    ASSERT_EQ(Arc({}, a.x0, a.y0, a.x1, a.y1, a.dir), 0);
    alone.push_back(*SegQueue_Tail());
  }
  ASSERT_EQ(together.size(), alone.size());
  for (size_t i = 0; i < alone.size(); ++i) {
    // Compared exactly, without tolerance, so a radius or angle taken over from the last end must
    // equal the measured one to the last bit.
    EXPECT_EQ(together[i].steps, alone[i].steps) << i;
    EXPECT_EQ(together[i].radius, alone[i].radius) << i;
    EXPECT_EQ(together[i].sweep, alone[i].sweep) << i;
    EXPECT_EQ(together[i].dirStart, alone[i].dirStart) << i;
    EXPECT_EQ(together[i].dirEnd, alone[i].dirEnd) << i;
  }
  // The first arc ends at (5, 0) with radius 5, the second starts at (5, 3): its radius has to be
  // 5.83, not the remembered 5.
  EXPECT_EQ(together[1].radius, std::hypot(5.0, 3.0));
}

TEST_F(SegPlanTest, NativeArcSpeedLimitsApplyWhenTheNodeIsFilled) {
  // -30 to +30 degrees, r 10: X's largest tangent share is |y|/r = 0.5, Y's 1.
  const double x = 10 * std::cos(std::numbers::pi / 6), y = 5;
  SetParam(PARAM_LIMIT_X, 500);
  SetParam(PARAM_LIMIT_Y, 2000);
  ASSERT_EQ(Arc({}, x, -y, x, y, ARC_CCW, PLANE_XY, {}, 0, 5000), 0);
  EXPECT_NEAR(SegQueue_Tail()->targetSpeed, 1000, 0.05) << "X: 500 / 0.5 (radius from the snapped start)";
  SetParam(PARAM_LIMIT_Y, 800);
  // Y's share reaches 1 where the arc crosses 0 degrees, so its limit of 800 applies undivided and
  // is now below X's 1000.
  ASSERT_EQ(Arc({}, x, -y, x, y, ARC_CCW, PLANE_XY, {}, 0, 5000), 0);
  EXPECT_NEAR(SegQueue_Tail()->targetSpeed, 800, 1e-6) << "Y: 800 / 1";

  // Acceleration and speed factor: sqrt(10 * 100) * 60 = 1897.37; 300 * sqrt(2) = 424.26.
  SetParam(PARAM_LIMIT_X, 1e6);
  SetParam(PARAM_LIMIT_Y, 1e6);
  gFakePlanPara.arcAccel = 100;
  ASSERT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW, PLANE_XY, {}, 0, 5000), 0);
  EXPECT_NEAR(SegQueue_Tail()->targetSpeed, std::sqrt(1000.0) * 60, 1e-9);
  // arcAccel stays at 100, so both limits are active and the lower one, 424.26 against 1897.37,
  // must win.
  gFakePlanPara.arcSpeedFactor = 300;
  ASSERT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW, PLANE_XY, {}, 0, 5000), 0);
  EXPECT_NEAR(SegQueue_Tail()->targetSpeed, 300 * std::sqrt(2.0), 1e-9);

  // Z in the plane takes the lower of its two limits; a helix axis as a line.
  gFakePlanPara.arcAccel = 0;
  gFakePlanPara.arcSpeedFactor = 0;
  SetParam(PARAM_LIMIT_Z_UP, 700);
  SetParam(PARAM_LIMIT_Z_DOWN, 900);
  // A full circle in XZ runs Z straight up on one side and straight down on the other, so both
  // limits apply with share 1 and the smaller, 700, decides.
  ASSERT_EQ(Arc({}, 10, 0, 10, 0, ARC_CW, PLANE_XZ, {}, 0, 5000), 0);
  EXPECT_NEAR(SegQueue_Tail()->targetSpeed, 700, 1e-6);
  SetParam(PARAM_LIMIT_Z_UP, 1e6);
  SetParam(PARAM_LIMIT_Z_DOWN, 50);
  ASSERT_EQ(Arc({}, 10, 0, 10, 0, ARC_CW, PLANE_XY, {-20 * std::numbers::pi, 0, 0}, 0, 5000), 0);
  // Z travels as far as the circle is long: its share of the helix is 1/sqrt 2.
  EXPECT_NEAR(SegQueue_Tail()->targetSpeed, 50 * std::sqrt(2.0), 1e-3);
}

TEST_F(SegPlanTest, SubPulseArcQueuesOnlyTheOtherAxes) {
  // 0.0001 units along the circle: start and end round to one pulse.
  const double a = 0.00001;
  // The end is 0.1 pulse away from the start. Once rounded the two are equal, which in a
  // programmed arc means a full circle; the planner must not take it for one and send 56569 steps.
  // Only Z's 0.5 units remain, as a straight line.
  ASSERT_EQ(Arc({}, 10, 0, 10 * std::cos(a), 10 * std::sin(a), ARC_CCW, PLANE_XY, {0.5, 0, 0}), 0);
  auto v = Nodes();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->kindFlags, 0x23) << "feed line, dominant Z";
  EXPECT_EQ(v[0]->delta, (std::array<double, 7>{0, 0, 0.5, 0, 0, 0, 0}));
  // The 0.0001 units that were not moved are kept for the next move instead of being lost.
  EXPECT_NEAR(gPlanResidual[1], 10 * std::sin(a), 1e-15);

  SegQueue_Clear();
  // Otherwise the second arc would add to the first one's remainder and the check below would see
  // 0.0002.
  gPlanResidual.fill(0);
  ASSERT_EQ(Arc({}, 10, 0, 10 * std::cos(a), 10 * std::sin(a), ARC_CCW), 0);
  EXPECT_EQ(SegQueue_Count(), 0) << "nothing to move at all";
  EXPECT_NEAR(gPlanResidual[1], 10 * std::sin(a), 1e-15);
  // The one call belongs to the first arc: with nothing queued, the second does not start
  // planning.
  EXPECT_EQ(FakeCalls_Count("Plan_Advance"), 1);
}

// The card steps around the circle through the pulse-snapped start, so the
// end is put on that circle: within a pulse of it, and within 1.5 pulses of
// the programmed end (the snapped start's radius may differ by 0.7 pulse);
// what the card does not move is in the remainder.
TEST_F(SegPlanTest, RandomNativeArcsEndOnTheirCircleAndConservePulses) {
  // A fixed seed makes a failure repeatable, and the index printed with it names the case.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> ang(0, 2 * std::numbers::pi), rad(0.05, 300), coin(0, 1);
  for (int i = 0; i < 300; ++i) {
    SegQueue_Clear();
    gPlanResidual.fill(0);
    double r = rad(rng), a0 = ang(rng), a1 = ang(rng);
    double x0 = r * std::cos(a0), y0 = r * std::sin(a0), x1 = r * std::cos(a1), y1 = r * std::sin(a1);
    int dir = coin(rng) < 0.5 ? ARC_CW : ARC_CCW;
    ASSERT_EQ(Arc({}, x0, y0, x1, y1, dir), 0);
    SegmentNode* n = SegQueue_Tail();
    ASSERT_NE(n, nullptr);
    if (SegNode_IsLine(n)) continue;  // a zero arc
    EXPECT_LE(std::fabs(std::hypot(n->delta[2], n->delta[3]) - n->radius), kPulse) << i;
    EXPECT_LE(std::hypot(n->delta[2] - x1, n->delta[3] - y1), 1.5 * kPulse) << i;
    // The card moves end minus start in pulses; the rest is in the remainder.
    EXPECT_NEAR((n->delta[2] - n->delta[0]) + gPlanResidual[0], x1 - x0, 1e-9);
    EXPECT_NEAR((n->delta[3] - n->delta[1]) + gPlanResidual[1], y1 - y0, 1e-9);
  }
}

// ---- chords ---------------------------------------------------------------------

// Vertices of a chord chain relative to the centre, in plane order.
std::vector<std::array<double, 2>> Vertices(int plane, const AxisTable& centre) {
  std::vector<std::array<double, 2>> v;
  // Geo_PlaneAxis turns a plane position (first, second, outside) into a machine axis, so the same
  // code serves all three planes.
  const int p0 = Geo_PlaneAxis(plane, 0), p1 = Geo_PlaneAxis(plane, 1);
  for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) {
    // The first node also contributes its start, so a chain of n chords gives n + 1 vertices.
    if (v.empty()) v.push_back({n->start[p0] - centre[p0], n->start[p1] - centre[p1]});
    v.push_back({n->start[p0] + n->delta[p0] - centre[p0], n->start[p1] + n->delta[p1] - centre[p1]});
  }
  return v;
}

TEST_F(SegPlanTest, RandomChordArcsKeepSagittaAndVerticesNearTheCircle) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ang(0, 2 * std::numbers::pi), rad(0.2, 400), tol(0.001, 0.05),
      coin(0, 1), z(-5, 5);
  for (int i = 0; i < 150; ++i) {
    SegQueue_Clear();
    gPlanResidual.fill(0);
    const double r = rad(rng), a0 = ang(rng), a1 = ang(rng), t = tol(rng);
    // coin * 3 lies between 0 and 3; the remainder maps a rounded-up 3 back to 0, so the plane
    // stays within 0 to 2.
    const int plane = static_cast<int>(coin(rng) * 3) % 3;
    const int dir = coin(rng) < 0.5 ? ARC_CW : ARC_CCW;
    SetParam(PARAM_CHORD_TOLERANCE, t);
    // Off the origin on purpose: mixing up absolute positions and offsets from the centre would
    // move the vertices off the circle.
    const AxisTable centre{3, -2, 1, 0, 0};
    const int p0 = Geo_PlaneAxis(plane, 0), p1 = Geo_PlaneAxis(plane, 1), p2 = Geo_PlaneAxis(plane, 2);
    AxisTable start = centre;
    start[p0] += r * std::cos(a0);
    start[p1] += r * std::sin(a0);
    // The call advances start to the chain's end, so the old value is needed to check the helix
    // travel.
    const AxisTable startCopy = start;
    const double helix = z(rng);
    ASSERT_EQ(Plan_EnqueueArc(start, r * std::cos(a0), r * std::sin(a0), r * std::cos(a1), r * std::sin(a1),
                              {helix, 0, 0}, plane, dir, 3000, block_, 1),
              0);
    auto v = Vertices(plane, centre);
    ASSERT_GE(v.size(), 2u) << i;
    for (size_t k = 0; k < v.size(); ++k) {
      // Rounding two axes by up to half a pulse each moves a vertex by up to 0.71 pulse, which
      // fits in the one pulse allowed.
      EXPECT_NEAR(std::hypot(v[k][0], v[k][1]), r, kPulse) << i << " vertex " << k;
      if (k == 0) continue;
      // Sagitta of the chord: how far the circle bulges past its midpoint.
      double mid = std::hypot((v[k][0] + v[k - 1][0]) / 2, (v[k][1] + v[k - 1][1]) / 2);
      EXPECT_LE(r - mid, t + kPulse) << i << " chord " << k;
    }
    // The chain ends on the programmed end less what the remainder carries,
    // and start was advanced to that end.
    EXPECT_NEAR(v.back()[0] + gPlanResidual[p0], r * std::cos(a1), 1e-9) << i;
    EXPECT_NEAR(v.back()[1] + gPlanResidual[p1], r * std::sin(a1), 1e-9) << i;
    // Travel made plus travel still owed must give the programmed helix; rounding each chord on
    // its own, without the remainder, would drift away from it.
    EXPECT_NEAR(start[p2] - startCopy[p2] + gPlanResidual[p2], helix, 1e-9) << i;
    for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) ASSERT_TRUE(SegNode_IsLine(n));
  }
}

TEST_F(SegPlanTest, ChordsUseTheArcSpeedLimitAndOtherPathsChooseChords) {
  gFakePlanPara.nodeAccel = 10;  // no arc acceleration: the node acceleration
  ASSERT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW, PLANE_XY, {}, 1, 5000), 0);
  for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) {
    EXPECT_NEAR(n->targetSpeed, 600, 1e-9) << "sqrt(10 * 10) * 60";
    // Only the target speed is lowered; the node keeps the programmed feed.
    EXPECT_DOUBLE_EQ(n->feed, 5000);
  }
  SegQueue_Clear();
  gFakePlanPara.pulsesPerUnit[1] = 800;  // unequal plane axes: the card cannot step it
  // No chords are asked for here, so more than one node means the planner chose them itself.
  ASSERT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW), 0);
  EXPECT_GT(SegQueue_Count(), 1);
  EXPECT_TRUE(SegNode_IsLine(SegQueue_Head()));

  SegQueue_Clear();
  // Equal scales again, so that the preview mode alone is the reason for the chords that follow.
  gFakePlanPara.pulsesPerUnit[1] = kPpu;
  gMachineMode = 9;  // preview: chords, each drawn
  ASSERT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW), 0);
  EXPECT_EQ(SegQueue_Count(), 0);
  // At radius 10 and tolerance 0.01 a chord spans 5.12 degrees, so the quarter is drawn in 18
  // pieces.
  EXPECT_GT(FakeSimView_Drawn().size(), 10u);
  EXPECT_NEAR(gProgExtentMax[1].load(), 10, 0.01 + kPulse);
}

TEST_F(SegPlanTest, NonPositiveChordToleranceUsesOnePulseAndSaysSoOncePerRun) {
  SetParam(PARAM_CHORD_TOLERANCE, 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(Arc({}, 1, 0, 0, 1, ARC_CCW, PLANE_XY, {}, 1), 0);
  // Read before the second arc is queued, which would double the count.
  const int32_t chords = SegQueue_Count();
  ASSERT_EQ(Arc({}, 1, 0, 0, 1, ARC_CCW, PLANE_XY, {}, 1), 0);
  std::string once = testing::internal::GetCapturedStdout();
  // One pulse of sagitta at r 1: 4 asin(sqrt(0.0005)) = 5.12 degrees, 18 chords.
  EXPECT_EQ(chords, 18);
  size_t first = once.find("parameter 74");
  ASSERT_NE(first, std::string::npos) << once;
  // The search goes on just behind the first hit, so a second note from the second arc would be
  // found.
  EXPECT_EQ(once.find("parameter 74", first + 1), std::string::npos) << once;

  // Resetting the notes stands for a new run, in which the note has to appear again, this time for
  // a negative tolerance.
  Plan_ResetRunNotes();
  SetParam(PARAM_CHORD_TOLERANCE, -1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(Arc({}, 1, 0, 0, 1, ARC_CCW, PLANE_XY, {}, 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("parameter 74"), std::string::npos);
}

// ---- bad input --------------------------------------------------------------------

TEST_F(SegPlanTest, BadInputGivesEightAndQueuesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<int32_t()> call;
  } cases[] = {
      {"NaN travel", [&] { return Line(1, {}, {nan, 0, 0, 0, 0}, 1000); }},
      {"Inf start", [&] { return Line(1, {inf, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 1000); }},
      {"NaN speed", [&] { return Line(1, {}, {1, 0, 0, 0, 0}, nan); }},
      {"beyond int32", [&] { return Line(1, {}, {3e6, 0, 0, 0, 0}, 1000); }},
      {"bad dominant axis",
       [&] {
         // A named table, since the planner takes delta as a writable reference. Axis 7 lies
         // outside the five configured axes.
         AxisTable d{1, 0, 0, 0, 0};
         return Plan_EnqueueLine(1, {}, d, 1000, 7, 1000, 1000, block_);
       }},
      {"NaN arc end", [&] { return Arc({}, 10, 0, nan, 10, ARC_CCW); }},
      {"arc beyond int32", [&] { return Arc({}, 3e6, 0, 0, 3e6, ARC_CCW); }},
      {"helix beyond int32", [&] { return Arc({}, 10, 0, 0, 10, ARC_CCW, PLANE_XY, {1e7, 0, 0}); }},
      {"Inf feed of chords", [&] { return Arc({}, 10, 0, 0, 10, ARC_CCW, PLANE_XY, {}, 1, inf); }},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    // The queue is not cleared between cases, so one node left behind by a rejected move would
    // also fail the count of those after it.
    EXPECT_EQ(c.call(), ERR_NO_ROOM) << c.what;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("line 7"), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(SegQueue_Count(), 0) << c.what;
  }
  // Rejected moves must leave the remainder alone too, or the next good move would be rounded with
  // their leftovers.
  EXPECT_EQ(gPlanResidual, (std::array<double, AXIS_MAX>{}));
  // Planes run from 0 to 2, so 3 is refused with a code of its own rather than the one for bad
  // numbers.
  EXPECT_EQ(Arc({}, 10, 0, 0, 10, ARC_CCW, 3), ERR_BAD_PLANE);
}

}  // namespace

// Junction speeds, look-ahead windows, chord and path-deviation limits, the
// run-from-line start and the refusal of a bad planner record; numeric
// properties over random chains of lines, arcs, rapids, special and backlash
// nodes.
#include "planner/lookahead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "interp/exec/block_state.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/special_segments.h"
#include "planner/speed_profile.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/planner/plan_chain.h"
#include "tests/planner/plan_programs.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_hooks.h"

extern char gMsgText[];  // fake_macro_vars.cpp

namespace {

using Names = std::vector<std::string>;

class LookAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHooks_Plan();  // a preview's nodes reach the recording view
    FakeCalls_Reset();
    VirtualClock_Reset();
    gFakePlanPara = ChainPara();
    gAxisCount = 5;
    for (auto& p : gParamTable) p.value = 0;
    gStopRequest = 0;
    gAuxRun = 0;
    Run_Request({});
    gRunResume = 0;
    gStreamGo = 0;
    gMachineMode = 8;
    Test_SetRunState(RunState::Running);
    gStartLine = 0;
    gIndexRun = 0;
    gDisplayLine = 0;
    gLineCount = 0;
    gRunStarted = 0;
    gPlanFrozenConflicts = 0;
    gPlanResidual.fill(0);
    StartRun();
  }
  void TearDown() override {
    SegQueue_Clear();
    Plan_ResetLookAhead();
    gRunPendingStart = 0;
    Test_SetRunState(RunState::Idle);
  }

  // What the run entry does before parsing.
  static void StartRun() {
    SegQueue_Clear();
    Plan_ResetLookAhead();
    gRunPendingStart = 1;
  }

  static std::vector<SegmentNode*> Nodes() {
    std::vector<SegmentNode*> v;
    for (SegmentNode* n = SegQueue_Head(); n != nullptr; n = n->next.load()) v.push_back(n);
    return v;
  }

  // Two nodes appended without planning, for direct junction calls.
  static SegmentNode* Raw(ChainBuilder& b, const Vec5& d, double feed, bool rapid = false) {
    b.advance = false;
    SegmentNode* n = b.Line(d, feed, rapid);
    b.advance = true;
    return n;
  }

  const PlanPara& pp_ = gFakePlanPara;
};

// ---- junctions ------------------------------------------------------------------

TEST_F(LookAhead, JunctionSpeedTable) {
  struct Row {
    const char* what;
    Vec5 second;
    bool secondRapid;
    double startSpeed;
    double exit, angle;
    int32_t closes;
  };
  const Row rows[] = {
      {"collinear", {10, 0, 0, 0, 0}, false, 300, 3000, 0, 0},
      // 1000 * 0.001 / 2 * 60 / sin 45 = 42.43; above a start speed of 10
      {"90 degrees", {0, 10, 0, 0, 0}, false, 10, 30 / std::sin(kChainPi / 4), 90, 0},
      // raised to the start speed, which closes the window
      {"90 degrees, start speed 300", {0, 10, 0, 0, 0}, false, 300, 300, 90, 1},
      {"reversal", {-10, 0, 0, 0, 0}, false, 10, 30, 180, 0},
      {"rapid after", {0, 10, 0, 0, 0}, true, 300, 300, 180, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SegQueue_Clear();
    gFakePlanPara.startSpeed = r.startSpeed;
    ChainBuilder b(pp_);
    SegmentNode* n = Raw(b, {10, 0, 0, 0, 0}, 3000);
    SegmentNode* m = Raw(b, r.second, 3000, r.secondRapid);
    EXPECT_EQ(Plan_JunctionSpeed(n, 1, 0), r.closes);
    EXPECT_NEAR(n->exitSpeed, r.exit, 1e-9);
    EXPECT_NEAR(n->cornerAngle, r.angle, 1e-9);
    if (!r.secondRapid) {
      EXPECT_EQ(m->entrySpeed, n->exitSpeed);
    }
    // The first node of a run enters at the start speed.
    EXPECT_EQ(n->entrySpeed, std::min(3000.0, r.startSpeed));
  }
}

TEST_F(LookAhead, JunctionHardStopsAndWindowCount) {
  ChainBuilder b(pp_);
  SegmentNode* n = Raw(b, {10, 0, 0, 0, 0}, 3000);
  EXPECT_EQ(Plan_JunctionSpeed(nullptr, 1, 0), 1);
  EXPECT_EQ(Plan_JunctionSpeed(n, 1, 0), 1);  // no successor
  EXPECT_EQ(n->cornerAngle, 180);
  EXPECT_EQ(n->exitSpeed, 300);
  EXPECT_EQ(n->entrySpeed, 300);

  SegmentNode* m = Raw(b, {10, 0, 0, 0, 0}, 3000);
  EXPECT_EQ(Plan_JunctionSpeed(n, pp_.windowLength, 0), 0);
  EXPECT_EQ(Plan_JunctionSpeed(n, pp_.windowLength + 1, 0), 1);  // window full
  EXPECT_EQ(Plan_JunctionSpeed(n, 1, 1), 1);                     // forced stop
  EXPECT_EQ(n->cornerAngle, 180);

  // A target below the minimum speed is raised to it.
  m->targetSpeed = 0.25;
  m->entrySpeed = 0;
  EXPECT_EQ(Plan_JunctionSpeed(m, 1, 0), 1);
  EXPECT_EQ(m->targetSpeed, PLAN_MIN_SPEED);
  EXPECT_EQ(m->exitSpeed, PLAN_MIN_SPEED);
}

TEST_F(LookAhead, ArcDirectionsAreComparedInMachineOrder) {
  // Quarter arcs ending with their tangent along the plane's second axis
  // (counter-clockwise from 270 degrees to 0): Z in G18 and G19.
  struct Row {
    int32_t plane;
    Vec5 tangent, across;
  };
  const Row rows[] = {
      {PLANE_XY, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}},
      {PLANE_XZ, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}},
      {PLANE_YZ, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    for (bool tangential : {true, false}) {
      SCOPED_TRACE(testing::Message() << "plane " << r.plane << (tangential ? " tangent" : " across"));
      SegQueue_Clear();
      ChainBuilder b(pp_);
      b.advance = false;
      SegmentNode* arc = b.Arc(r.plane, ARC_CCW, 5, 270, 90, 0, 1000);
      b.Line(tangential ? r.tangent : r.across, 1000);
      Plan_JunctionSpeed(arc, 1, 0);
      EXPECT_NEAR(arc->cornerAngle, tangential ? 0 : 90, 1e-6);
    }
  }
}

// ---- windows -----------------------------------------------------------------------

TEST_F(LookAhead, SingleLineIsPlannedAtTheFlush) {
  ChainBuilder b(pp_);
  SegmentNode* n = b.Line({10, 0, 0, 0, 0}, 3000);
  EXPECT_EQ(gStreamGo.load(), 1);
  EXPECT_EQ(gRunPendingStart.load(), 0);
  EXPECT_FALSE(SegQueue_IsReady(n));  // the tail waits for its successor
  Plan_FinalFlush();
  EXPECT_TRUE(SegQueue_IsReady(n));
  EXPECT_EQ(n->entrySpeed, 300);
  EXPECT_EQ(n->exitSpeed, 300);
  EXPECT_EQ(n->cornerAngle, 180);

  // Shorter than 300 units/min covers in a period (0.005): down to L*60/T.
  StartRun();
  SegmentNode* s = b.Line({0.002, 0, 0, 0, 0}, 3000);
  Plan_FinalFlush();
  EXPECT_DOUBLE_EQ(s->exitSpeed, 0.002 * 60 / 0.001);
  EXPECT_LE(s->entrySpeed, 300);
}

TEST_F(LookAhead, WindowOpenOverCollinearLinesClosesWhenFull) {
  gFakePlanPara.windowLength = 5;
  ChainBuilder b(pp_);
  std::vector<SegmentNode*> n;
  for (int i = 0; i < 6; ++i) n.push_back(b.Line({10, 0, 0, 0, 0}, 3000));
  EXPECT_EQ(n[0]->cornerAngle, 0);
  EXPECT_EQ(n[0]->exitSpeed, 3000);
  for (SegmentNode* x : n) EXPECT_FALSE(SegQueue_IsReady(x));
  // The sixth junction (of node 5, once node 6 exists) overfills the window.
  n.push_back(b.Line({10, 0, 0, 0, 0}, 3000));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(SegQueue_IsReady(n[static_cast<size_t>(i)])) << i;
  EXPECT_FALSE(SegQueue_IsReady(n[6]));
  EXPECT_EQ(gPlanAnchor, n[6]);
  EXPECT_EQ(gPlanWindowCount, 0);
}

TEST_F(LookAhead, ForcedStopsPlanEveryNodeOnItsOwn) {
  gFakePlanPara.forceStop = 1;
  ChainBuilder b(pp_);
  std::vector<SegmentNode*> n;
  for (int i = 0; i < 4; ++i) n.push_back(b.Line({10, 0, 0, 0, 0}, 3000));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    SegmentNode* x = n[static_cast<size_t>(i)];
    EXPECT_TRUE(SegQueue_IsReady(x));
    EXPECT_EQ(x->cornerAngle, 180);
    EXPECT_EQ(x->entrySpeed, 300);
    EXPECT_EQ(x->exitSpeed, 300);
    EXPECT_EQ(x->profileCase, 8);
  }
  EXPECT_FALSE(SegQueue_IsReady(n[3]));
}

TEST_F(LookAhead, RapidClosesBothEnds) {
  ChainBuilder b(pp_);
  SegmentNode* a = b.Line({10, 0, 0, 0, 0}, 3000);
  SegmentNode* r = b.Line({0, 10, 0, 0, 0}, 20000, true);
  SegmentNode* c = b.Line({10, 0, 0, 0, 0}, 100);
  EXPECT_TRUE(SegQueue_IsReady(a));
  EXPECT_TRUE(SegQueue_IsReady(r));
  EXPECT_EQ(a->cornerAngle, 180);
  EXPECT_EQ(r->cornerAngle, 180);
  EXPECT_LE(a->exitSpeed, 300);
  EXPECT_LE(r->exitSpeed, 300);
  Plan_FinalFlush();
  // The slow line after the rapid enters at its own start speed, not at the
  // rapid's exit.
  EXPECT_LE(c->entrySpeed, c->targetSpeed);
  EXPECT_EQ(c->entrySpeed, 100);
}

TEST_F(LookAhead, ArcChordLimit) {
  gFakePlanPara.arcAccel = 1e9;  // the centripetal limit out of the way
  // Radius 1, h 0.01: 120 * sqrt(1.99 * 0.01) / 0.001 = 16928.4.
  const double v = 120 * std::sqrt(1.99 * 0.01) / 0.001;
  ChainBuilder b(pp_);
  SegmentNode* in = b.Line({0, 200, 0, 0, 0}, 100000);  // tangent into the arc, long enough to reach speed
  SegmentNode* arc = b.Arc(PLANE_XY, ARC_CCW, 1, 0, 90, 0, 100000);
  b.Line({-200, 0, 0, 0, 0}, 100000);
  Plan_FinalFlush();
  EXPECT_EQ(arc->cornerAngle, 0);
  EXPECT_LE(arc->entrySpeed, v);
  EXPECT_LE(arc->exitSpeed, v);
  EXPECT_LE(in->exitSpeed, v);
  EXPECT_GT(arc->exitSpeed, v - 2 * Plan_SpeedQuantum(pp_));  // the chord limit is what binds

  // 2R <= h: at most the start speed.
  StartRun();
  SegmentNode* tiny = b.Arc(PLANE_XY, ARC_CCW, 0.004, 0, 90, 0, 100000);
  b.Line({-20, 0, 0, 0, 0}, 100000);
  Plan_FinalFlush();
  EXPECT_LE(tiny->entrySpeed, 300);
  EXPECT_LE(tiny->exitSpeed, 300);
}

TEST_F(LookAhead, NativeArcBeforeHardStopKeepsTheArcLimit) {
  // The arc's centripetal limit holds also when a rapid follows it.
  ChainBuilder b(pp_);
  b.advance = false;
  SegmentNode* arc = b.Arc(PLANE_XY, ARC_CW, 2, 90, 90, 0, 50000);
  arc->targetSpeed = 50000;  // as if created without the limit
  b.Line({0, 10, 0, 0, 0}, 20000, true);
  Plan_JunctionSpeed(arc, 1, 0);
  EXPECT_DOUBLE_EQ(arc->targetSpeed, std::sqrt(2 * 1000.0) * 60);
  EXPECT_EQ(arc->cornerAngle, 180);
}

// Short lines round a bend: each node's exit is held to what the path
// covers in one period while the cut corner stays within h.
class BendChain : public LookAhead {
 protected:
  // A lead-in at full speed, ten 0.01 lines along X, a 90-degree turn, ten
  // 0.01 lines along Y. polylineacc 60000 puts the corner speed (2546) above
  // the deviation limit and h at 0.015; q = 60.
  std::vector<SegmentNode*> Build(double tolerance) {
    gFakePlanPara.polylineacc = 60000;
    gFakePlanPara.nodeAccel = 60000;
    gFakePlanPara.jerk = 1e6;
    gFakePlanPara.pathTolerance = tolerance;
    ChainBuilder b(pp_);
    b.Line({10, 0, 0, 0, 0}, 6000);
    std::vector<SegmentNode*> x;
    for (int i = 0; i < 10; ++i) x.push_back(b.Line({0.01, 0, 0, 0, 0}, 6000));
    for (int i = 0; i < 10; ++i) b.Line({0, 0.01, 0, 0, 0}, 6000);
    b.Line({0, 10, 0, 0, 0}, 6000);
    Plan_FinalFlush();
    return x;
  }
};

TEST_F(BendChain, DeviationLimitsTheExitBeforeTheBend) {
  std::vector<SegmentNode*> x = Build(0.015);
  // Two lines before the corner: (0.02, 0) lies 0.0155 from the chord to
  // (0.02, 0.03) but 0.0089 from the one to (0.02, 0.01), so one period may
  // cover 0.04: 2400. Three lines: 0.04 again; four: 0.05; five: 0.06.
  const double limit[] = {0, 0, 2400, 2400, 3000, 3600};
  for (int k = 2; k <= 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(x[static_cast<size_t>(10 - k)]->exitSpeed, limit[k] + 1e-9);
  }
  EXPECT_NEAR(x[8]->exitSpeed, 2400, 1e-9);
  EXPECT_NEAR(x[9]->cornerAngle, 90, 1e-9);

  // With a loose tolerance only the corner holds the same node back.
  StartRun();
  std::vector<SegmentNode*> loose = Build(1.0);
  EXPECT_GT(loose[8]->exitSpeed, 2400);
}

// ---- run-from-line start --------------------------------------------------------

class RunFromLine : public LookAhead {
 protected:
  void SetUp() override {
    LookAhead::SetUp();
    gStartLine = 20;
    gDisplayLine = 30;
    Param_Set(802, 1);
    Param_Set(800, 3);
    static char text[] = "T%d requested, T%d loaded";
    gLangTexts[867].text = text;
  }
  void TearDown() override {
    gLangTexts[867].text = nullptr;
    LookAhead::TearDown();
  }
  SegmentNode* FirstNode(double tool) {
    ChainBuilder b(pp_);
    b.advance = false;
    SegmentNode* n = b.Line({1, 0, 0, 0, 0}, 1000);
    n->block.words[WORD_T] = tool;
    n->block.line = 21;
    n->block.modalG[2] = 18;
    n->block.compPoint = {10.0004, 20};
    n->block.machinePos = {1, 2, 3, 4, 5};
    for (int a = 0; a < 5; ++a) Param_Set(380 + a, a);
    Plan_Advance(0);
    return n;
  }
};

TEST_F(RunFromLine, WrongToolEndsTheRun) {
  gAuxRun = 1;
  gRunResume = 1;
  SegmentNode* n = FirstNode(7);
  EXPECT_STREQ(gMsgText, "T7 requested, T3 loaded");
  EXPECT_EQ(FakeCalls_Names(), (Names{"MacroVar_ShowMsgBox", "Break_Save", "GcLex_Seek", "GcLex_Reset"}));
  EXPECT_EQ(FakeCalls_LastArgs("Break_Save"), (std::vector<double>{1, 21}));
  EXPECT_EQ(FakeCalls_LastArgs("GcLex_Seek"), std::vector<double>{-1});
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(gRunResume.load(), 0);
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_EQ(gStreamGo.load(), 0);
  EXPECT_EQ(gRunPendingStart.load(), 1);
  EXPECT_EQ(gRunStarted.load(), 0);
  Plan_FinalFlush();  // the run end flushes nothing: the run never started
  EXPECT_FALSE(SegQueue_IsReady(n));
  EXPECT_EQ(n->profileCase, 0);
  EXPECT_EQ(n->exitSpeed, 0);
}

TEST_F(RunFromLine, TextWithForeignConversionsIsShownLiterally) {
  static char text[] = "tool %s";
  gLangTexts[867].text = text;
  FirstNode(7);
  EXPECT_STREQ(gMsgText, "tool %s");
}

TEST_F(RunFromLine, ApproachesTheBlockStart) {
  struct Row {
    const char* what;
    double tool;
    double checkParam;
  };
  const Row rows[] = {{"tool word 0", 0, 1}, {"same tool", 3, 1}, {"check off", 7, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FakeCalls_Reset();
    StartRun();
    gRunStarted = 0;
    gStreamGo = 0;
    Param_Set(802, r.checkParam);
    SegmentNode* n = FirstNode(r.tool);
    EXPECT_EQ(FakeCalls_Names(), (Names{"Io_ApplySpindleCoolantClamp", "Jog_MoveResumeChecked", "Jog_CoupleAxes"}));
    EXPECT_EQ(FakeCalls_LastArgs("Io_ApplySpindleCoolantClamp"), (std::vector<double>{21, r.tool, 0}));
    // G18: X and Z to the compensated point, Y and the rest to the block's
    // machine position; from parameters 380+ (0, 1, 2, 3, 4).
    const std::vector<double> d = FakeCalls_LastArgs("Jog_MoveResumeChecked");
    ASSERT_EQ(d.size(), 5u);
    EXPECT_NEAR(d[0], 10.0004, 1e-12);
    EXPECT_NEAR(d[1], 1, 1e-12);
    EXPECT_NEAR(d[2], 18, 1e-12);
    EXPECT_NEAR(d[3], 1, 1e-12);
    EXPECT_NEAR(d[4], 1, 1e-12);
    EXPECT_NEAR(gPlanResidual[0], 0.0004, 1e-9);  // below half a pulse at 1000/unit
    EXPECT_NEAR(gPlanResidual[2], 0, 1e-12);
    EXPECT_EQ(gRunStarted.load(), 1);
    EXPECT_EQ(gStreamGo.load(), 1);
    EXPECT_EQ(gPlanCursor, n);

    // Only once per run.
    ChainBuilder more(pp_);
    more.Line({1, 0, 0, 0, 0}, 1000);
    Plan_FinalFlush();
    EXPECT_EQ(FakeCalls_Count("Jog_MoveResumeChecked"), 1);
    EXPECT_EQ(FakeCalls_Count("Jog_CoupleAxes"), 1);
  }
}

TEST_F(RunFromLine, NotFromTheFirstLineOrWhenStarted) {
  gStartLine = 1;
  FirstNode(7);
  gStartLine = 20;
  StartRun();
  gRunStarted = 1;  // a resumed run
  FirstNode(7);
  EXPECT_TRUE(FakeCalls_Names().empty());
  EXPECT_EQ(gStreamGo.load(), 1);
}

TEST_F(LookAhead, FlushOfADrainedQueueKeepsStreamedNodes) {
  // The queue drained to [backlash node, tail] late in a run: the run's
  // first-node step must not take the backlash node as a new start.
  ChainBuilder b(pp_);
  b.Line({10, 0, 0, 0, 0}, 3000);
  b.Line({10, 0, 0, 0, 0}, 3000);
  SegmentNode* last = b.LineWithBacklash({-10, 0, 0, 0, 0}, 3000, {-0.02, 0, 0, 0, 0}, 200);
  SegmentNode* takeUp = last->prev.load();
  ASSERT_TRUE(takeUp->backlash);
  ASSERT_TRUE(SegQueue_IsReady(takeUp));
  const SegProfileSnapshot before = SegQueue_SnapshotOf(*takeUp);
  SegQueue_RemoveBefore(takeUp);  // the control loop freed what ran
  ASSERT_EQ(SegQueue_Count(), 2);
  gStartLine = 20;  // a run-from-line start would move the machine
  Plan_FinalFlush();
  EXPECT_TRUE(FakeCalls_Names().empty());
  EXPECT_EQ(SegQueue_SnapshotOf(*takeUp).exitSpeed, before.exitSpeed);
  EXPECT_EQ(SegQueue_SnapshotOf(*takeUp).rampCounts, before.rampCounts);
  EXPECT_TRUE(SegQueue_IsReady(last));
}

// ---- bad planner record -----------------------------------------------------------

TEST_F(LookAhead, BadRecordRefusesTheRun) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double period, jerk;
  };
  const Row rows[] = {{0, 100000}, {-0.001, 100000}, {0.001, 0}, {0.001, -5}, {0.001, nan}, {nan, 100000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "T " << r.period << " jerk " << r.jerk);
    FakeCalls_Reset();
    StartRun();
    gStreamGo = 0;
    gFakePlanPara = ChainPara();
    gFakePlanPara.period = r.period;
    gFakePlanPara.jerk = r.jerk;
    const int linesBefore = gMsgCount.load();
    ChainBuilder b(pp_);
    for (int i = 0; i < 50; ++i) b.Line({1, (i % 2) * 1.0, 0, 0, 0}, 3000);
    EXPECT_EQ(Plan_QueueMarker(), 0);
    EXPECT_EQ(Plan_SyncWait(), -2);  // would wait forever for a run that never streams
    Plan_FinalFlush();
    EXPECT_EQ(gMsgCount.load(), linesBefore + 1);
    EXPECT_EQ(FakeCalls_Names({"GcLex_Seek", "GcLex_Reset"}), (Names{"GcLex_Seek", "GcLex_Reset"}));
    EXPECT_EQ(gStreamGo.load(), 0);
    for (SegmentNode* n : Nodes()) EXPECT_FALSE(SegQueue_IsReady(n));
  }
  std::array<MsgEntry, MSG_RING_SIZE> ring;
  const int count = Msg_Snapshot(ring);
  EXPECT_NE(std::string(ring[static_cast<size_t>((count - 1) % MSG_RING_SIZE)].text).find("not positive"),
            std::string::npos);
}

// ---- frozen predecessor of a window ------------------------------------------------

TEST_F(LookAhead, FrozenPredecessorKeepsItsExitAgainstTheChordLimit) {
  gFakePlanPara.arcAccel = 1e9;
  gFakePlanPara.windowLength = 0;  // every junction closes a window
  ChainBuilder b(pp_);
  SegmentNode* in = b.Line({0, 500, 0, 0, 0}, 30000);  // long enough to reach 30000
  SegmentNode* arc = b.Arc(PLANE_XY, ARC_CCW, 1, 0, 90, 0, 30000);
  ASSERT_TRUE(SegQueue_IsReady(in));
  ASSERT_EQ(in->exitSpeed, 30000);
  SegProfileSnapshot frozen;
  SegQueue_BeginNode(in, &frozen);  // streaming has started it
  b.Line({-20, 0, 0, 0, 0}, 30000);
  ASSERT_TRUE(SegQueue_IsReady(arc));
  const SegProfileSnapshot now = SegQueue_SnapshotOf(*in);
  EXPECT_EQ(now.exitSpeed, frozen.exitSpeed);
  EXPECT_EQ(now.rampCounts, frozen.rampCounts);
  EXPECT_EQ(now.profileCase, frozen.profileCase);
  EXPECT_EQ(arc->entrySpeed, 30000);
  EXPECT_GE(gPlanFrozenConflicts.load(), 1);
}

// ---- numeric properties over random chains ---------------------------------------

struct Rng {
  uint32_t s;
  double U() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / double(1 << 24);
  }
  double In(double lo, double hi) { return lo + (hi - lo) * U(); }
  int Pick(int n) { return static_cast<int>(U() * n) % n; }
};

struct Created {
  std::array<double, 7> delta;
  int32_t steps;
  Vec5 start;
};

bool IsHardStopAfter(const SegmentNode* n) {
  const SegmentNode* m = n->next.load();
  return m == nullptr || SegNode_IsSpecial(m) || SegNode_IsRapidLine(n) || SegNode_IsRapidLine(m);
}

Vec5 ChordVec(const SegmentNode* n) {
  Vec5 v{};
  if (SegNode_IsLine(n)) {
    for (size_t a = 0; a < AXIS_MAX; ++a) v[a] = n->delta[a];
    return v;
  }
  const int32_t plane = SegKind_Axis(n->kindFlags);
  const double in[3] = {n->delta[2] - n->delta[0], n->delta[3] - n->delta[1], n->delta[4]};
  for (int k = 0; k < 3; ++k) v[static_cast<size_t>(Geo_PlaneAxis(plane, k))] = in[k];
  return v;
}

// Largest distance of the path's corners from its chord over the nodes that
// one period at speed covers from n's start.
double DeviationInOnePeriod(const SegmentNode* n, double speed, double T) {
  const double reach = speed * T / 60;
  std::vector<Vec5> corners;
  Vec5 P{};
  double L = 0;
  for (const SegmentNode* k = n; k != nullptr && !SegNode_IsSpecial(k); k = k->next.load()) {
    const Vec5 c = ChordVec(k);
    for (size_t a = 0; a < AXIS_MAX; ++a) P[a] += c[a];
    L += k->length;
    if (L >= reach) break;
    corners.push_back(P);
  }
  double s2 = 0;
  for (double c : P) s2 += c * c;
  double worst = 0;
  for (const Vec5& C : corners) {
    double t = 0, d2 = 0;
    for (size_t a = 0; a < AXIS_MAX; ++a) t += C[a] * P[a];
    t = s2 > 1e-18 ? t / s2 : 0;
    for (size_t a = 0; a < AXIS_MAX; ++a) d2 += (C[a] - t * P[a]) * (C[a] - t * P[a]);
    worst = std::max(worst, std::sqrt(d2));
  }
  return worst;
}

struct Seen {
  int arcs = 0, backlash = 0, hardStops = 0, corners = 0;
};

// The limits every planned motion node keeps (its successors are final).
void ExpectNodeWithinLimits(const PlanPara& p, const SegmentNode* n, const Vec5& axisLimit, Seen& seen) {
  const double q = Plan_SpeedQuantum(p), T = p.period, eps = 1e-6;
  const double h = std::max(p.pathTolerance, p.polylineacc * T * T / 4);
  SCOPED_TRACE(testing::Message() << "line " << n->block.line << " case " << n->profileCase << " " << n->entrySpeed
                                  << "/" << n->targetSpeed << "/" << n->exitSpeed << " L " << n->length
                                  << " angle " << n->cornerAngle);
  // Speed limits.
  EXPECT_LE(n->entrySpeed, n->targetSpeed + eps);
  EXPECT_LE(n->exitSpeed, n->targetSpeed + eps);
  if (n->backlash) {
    ++seen.backlash;
  } else {
    EXPECT_LE(n->targetSpeed, std::max(n->feed, p.minSpeed) + eps);
  }
  if (SegNode_IsLine(n)) {
    for (size_t a = 0; a < AXIS_MAX; ++a) {
      EXPECT_LE(std::fabs(n->targetSpeed * n->dirStart[a]), axisLimit[a] + eps) << "axis " << a;
    }
  } else {
    ++seen.arcs;
    const double A = p.arcAccel > 1e-9 ? p.arcAccel : p.polylineacc;
    EXPECT_LE(n->targetSpeed, std::sqrt(n->radius * A) * 60 + eps);
    if (2 * n->radius > h) {
      const double chord = 120 * std::sqrt((2 * n->radius - h) * h) / T;
      EXPECT_LE(n->entrySpeed, chord + q / 2 + eps);
      EXPECT_LE(n->exitSpeed, chord + q / 2 + eps);
    }
  }
  // Corner bound, hard stops.
  if (IsHardStopAfter(n)) {
    ++seen.hardStops;
    const double clamp = n->targetSpeed <= p.minSpeed ? p.minSpeed : std::min(n->targetSpeed, p.startSpeed);
    EXPECT_LE(n->exitSpeed, clamp + eps);
  } else if (n->cornerAngle > 0) {
    ++seen.corners;
    const double s = std::sin(n->cornerAngle * kChainPi / 360);
    EXPECT_LE(n->exitSpeed, std::max(p.startSpeed, p.polylineacc * T * 30 / s) + q / 2 + eps);
  }
  // The path covered in one period at the exit speed stays within h.
  EXPECT_LE(DeviationInOnePeriod(n, std::max(0.0, n->exitSpeed - q / 2), T), h + 1e-9);
  // The replay covers the node within a period, ends at its exit within q,
  // and its steps stay inside the ramps' jerk and acceleration.
  const int64_t amax = Plan_AccelPeriods(p, n->accel);
  double covered = 0, last = 0;
  int64_t prevStep = 0;
  bool decelStarted = false;
  const int64_t periods = Plan_ReplayProfile(p, *n, [&](const ProfilePeriod& pr) {
    covered += pr.step;
    last = pr.speed;
    EXPECT_LE(std::llabs(pr.speedStep), amax);
    // A decelerating period without a step holds the speed: the
    // deceleration's first period (the step before it counts as 0), or the
    // catch-up after a late deceleration start (the steps around it go on).
    if (pr.decelerating && pr.speedStep == 0) {
      if (!decelStarted) prevStep = 0;
      return true;
    }
    // A case-2 node starts its deceleration at its full step. A deceleration
    // reached a fraction of a period late skips its holding period, so the
    // last rising step meets the first falling one (+1 to -1).
    const bool firstFall = pr.decelerating && !decelStarted;
    if (pr.decelerating) decelStarted = true;
    if (!(firstFall && n->profileCase == 2)) {
      EXPECT_LE(std::llabs(pr.speedStep - prevStep), firstFall ? 2 : 1) << "period " << pr.index;
    }
    prevStep = pr.speedStep;
    return true;
  });
  EXPECT_GT(periods, 0);
  EXPECT_GE(covered, n->length - 1e-9);
  EXPECT_LE(covered - n->length, n->exitSpeed * T / 60 + n->targetSpeed * T / 60 + 1e-9);
  // Without acceleration periods (backlash take-up) a node runs at its entry
  // speed, or drops to a lower exit at once.
  EXPECT_NEAR(last, amax == 0 ? std::min(n->entrySpeed, n->exitSpeed) : n->exitSpeed, q + eps);
}

TEST_F(LookAhead, RandomChainsKeepTheLimits) {
  int planned = 0, specials = 0;
  Seen seen;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Rng rng{seed * 7919u};
    StartRun();
    gFakePlanPara = ChainPara();
    gFakePlanPara.startSpeed = rng.In(20, 400);
    gFakePlanPara.windowLength = 3 + rng.Pick(40);
    gFakePlanPara.jerk = rng.In(20000, 400000);
    gFakePlanPara.nodeAccel = rng.In(200, 3000);
    gFakePlanPara.polylineacc = rng.In(300, 3000);
    const PlanPara& p = gFakePlanPara;
    ChainBuilder b(p);
    b.axisLimit = {8000, 7000, 3000, 20000, 20000};
    std::map<const SegmentNode*, Created> created;
    auto note = [&](SegmentNode* n) {
      if (n != nullptr) created[n] = Created{n->delta, n->steps, n->start};
    };
    auto unitDir = [&] {
      Vec5 d{};
      const int axes = 2 + rng.Pick(4);
      for (int a = 0; a < axes; ++a) d[static_cast<size_t>(a)] = rng.In(-1, 1);
      return d;
    };
    for (int i = 0; i < 400; ++i) {
      const int what = rng.Pick(20);
      const double feed = rng.In(30, 12000);
      if (what < 9) {  // lines, many of them short
        const double len = rng.U() < 0.5 ? rng.In(0.002, 0.05) : rng.In(0.05, 30);
        Vec5 d = unitDir();
        double l = 0;
        for (double c : d) l += c * c;
        for (double& c : d) c *= len / std::sqrt(l);
        note(b.Line(d, feed));
      } else if (what < 11) {  // rapid
        Vec5 d = unitDir();
        for (double& c : d) c *= 20;
        note(b.Line(d, 20000, true));
      } else if (what < 14) {  // native arc
        note(b.Arc(rng.Pick(3), rng.Pick(2), std::pow(10, rng.In(-0.3, 2.7)), rng.In(0, 360), rng.In(5, 360),
                   rng.U() < 0.3 ? rng.In(-2, 2) : 0, feed));
      } else if (what < 15) {  // chord arc
        b.ChordArc(rng.Pick(3), rng.Pick(2), rng.In(0.5, 20), rng.In(0, 360), rng.In(10, 180), 0, feed, 0.01);
      } else if (what < 16) {  // reversal with backlash take-up
        Vec5 d{};
        d[0] = -(b.pos[0] > 0 ? 1 : -1) * rng.In(0.1, 5);
        Vec5 t{};
        t[0] = d[0] > 0 ? 0.02 : -0.02;
        note(b.LineWithBacklash(d, feed, t, 500));
      } else if (what < 17) {
        gBlockState.line = 9000 + i;
        EXPECT_EQ(Plan_QueueOutputs(0x1000001u, 1u, 1000), 0);
      } else if (what < 18) {
        EXPECT_EQ(Plan_QueueDwell(5), 0);
      } else {
        EXPECT_EQ(Plan_QueueMarker(), 0);
      }

      // Ready nodes form a prefix ending at the anchor; every special but
      // the tail is ready at once.
      bool inPrefix = true;
      SegmentNode* tail = SegQueue_Tail();
      for (SegmentNode* n = SegQueue_Head(); n != nullptr; n = n->next.load()) {
        if (n == gPlanAnchor) inPrefix = false;
        if (SegNode_IsSpecial(n) && n != tail) {
          ASSERT_TRUE(SegQueue_IsReady(n));
        } else {
          ASSERT_EQ(SegQueue_IsReady(n), inPrefix) << "node " << n->block.line;
        }
      }
    }
    Plan_FinalFlush();

    for (SegmentNode* n : Nodes()) {
      ASSERT_TRUE(SegQueue_IsReady(n));
      if (SegNode_IsSpecial(n)) {
        ++specials;
        continue;
      }
      ++planned;
      ExpectNodeWithinLimits(p, n, b.axisLimit, seen);
      // Planning never changes what the move is.
      auto c = created.find(n);
      if (c != created.end()) {
        EXPECT_EQ(n->delta, c->second.delta);
        EXPECT_EQ(n->steps, c->second.steps);
        EXPECT_EQ(n->start, c->second.start);
      }
    }
  }
  EXPECT_GT(planned, 2000);
  EXPECT_GT(seen.arcs, 100);
  EXPECT_GT(specials, 50);
  EXPECT_GT(seen.backlash, 10);
  EXPECT_GT(seen.hardStops, 100);
  EXPECT_GT(seen.corners, 500);
}


// Machine-order pulses a node moves: a line's travel; an arc's end minus
// start on its plane axes and its other axes' travel.
std::array<int64_t, AXIS_MAX> NodePulses(const SegmentNode* n, const PlanPara& p) {
  Vec5 d{};
  if (SegNode_IsLine(n)) {
    for (size_t a = 0; a < AXIS_MAX; ++a) d[a] = n->delta[a];
  } else {
    const int32_t plane = SegKind_Axis(n->kindFlags);
    const double planeOrder[AXIS_MAX] = {n->delta[2] - n->delta[0], n->delta[3] - n->delta[1], n->delta[4],
                                         n->delta[5], n->delta[6]};
    for (int k = 0; k < AXIS_MAX; ++k) d[static_cast<size_t>(k < 3 ? Geo_PlaneAxis(plane, k) : k)] = planeOrder[k];
  }
  std::array<int64_t, AXIS_MAX> out{};
  for (size_t a = 0; a < AXIS_MAX; ++a) out[a] = RoundHalfAway(d[a] * p.pulsesPerUnit[a]);
  return out;
}

TEST_F(LookAhead, BenchProgramCutsKeepTheLimits) {
  struct Program {
    const char* name;
    std::vector<PlanMove> moves;
  };
  const Program programs[] = {{"raster", PlanProgram_Raster(1000)}, {"arcs", PlanProgram_Arcs(1000, 20261214u)}};
  for (const Program& prog : programs) {
    SCOPED_TRACE(prog.name);
    PlanProgram_SetUp();
    StartRun();
    gPlanFrozenConflicts = 0;
    const PlanPara& p = gFakePlanPara;
    Vec5 limits;
    limits.fill(15000);
    std::array<int64_t, AXIS_MAX> pulses{};
    Vec5 travel{};
    Seen seen;
    int executed = 0;
    // Runs ready nodes from the head the way streaming and the control loop
    // would (frozen, then freed), far enough behind the planner that no
    // re-planning reaches back to them; each is checked on the way.
    auto execute = [&](int keep, bool flushed) {
      while (SegQueue_Count() > keep) {
        SegmentNode* h = SegQueue_Head();
        SegmentNode* next = h->next.load();
        if (!SegQueue_IsReady(h) || (next == nullptr ? !flushed : !SegQueue_IsReady(next))) break;
        SegQueue_BeginNode(h, nullptr);
        if (!SegNode_IsSpecial(h)) {
          ExpectNodeWithinLimits(p, h, limits, seen);
          const std::array<int64_t, AXIS_MAX> np = NodePulses(h, p);
          for (size_t a = 0; a < AXIS_MAX; ++a) pulses[a] += np[a];
        }
        ++executed;
        SegQueue_Remove(h);
      }
    };
    for (size_t i = 0; i < prog.moves.size(); ++i) {
      ASSERT_EQ(PlanProgram_Submit(prog.moves[i], static_cast<int32_t>(i + 1)), 0);
      const std::array<double, 5> t = PlanProgram_Travel(prog.moves[i]);
      for (size_t a = 0; a < AXIS_MAX; ++a) travel[a] += t[a];
      if (SegQueue_Count() > 2000) execute(1000, false);
    }
    Plan_FinalFlush();
    execute(0, true);
    EXPECT_EQ(SegQueue_Count(), 0);
    EXPECT_GE(executed, 1000);
    EXPECT_EQ(gPlanFrozenConflicts.load(), 0);
    // Every programmed pulse is in the nodes or still in the remainder.
    for (size_t a = 0; a < AXIS_MAX; ++a) {
      EXPECT_NEAR(static_cast<double>(pulses[a]) + gPlanResidual[a] * p.pulsesPerUnit[a],
                  travel[a] * p.pulsesPerUnit[a], 1e-3)
          << "axis " << a;
    }
  }
}

}  // namespace

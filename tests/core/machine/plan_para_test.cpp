// Planner parameter record: field sources, defaults, absent axes, the
// tool-centre-point geometry, and whole-record publishing.
#include <gtest/gtest.h>

#include <cstring>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "planner/rtcp_state.h"
#include "tests/fakes/fake_motion_device.h"

namespace {

// Fixture for the whole group. A test writes parameters and machine globals, calls
// Param_BuildPlanPara and reads the result through PlanPara_Current or the axis flags. These
// globals outlive a test, so SetUp puts them back to a three-axis machine with no flags set and
// the tool-centre-point mode off.
class PlanParaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& r : gParamTable) r.value = 0.0;
    gFakeBoardAxisCount = 3;
    gAxisCount = 3;
    gSpindleAxis = 0;
    for (auto& e : gAxisEnabled) e = 0;
    for (auto& r : gPlanRotary) r = 0;
    SysVar_Set(SYSVAR_RTCP_MODE, 0);
  }
};

TEST_F(PlanParaTest, ScalarFieldsComeFromTheirParameters) {
  // Distinct values everywhere, so a field read from the wrong parameter shows.
  const std::pair<int, double> given[] = {{0, 11}, {62, 12}, {75, 13}, {247, 0.002}, {250, 0.015},
                                          {246, 40.9}, {64, 14}, {72, 1.5}, {71, 2.5}, {76, 3.5},
                                          {77, 4.5}, {221, 5.5}, {280, 1500}, {281, 25000}};
  for (auto [n, v] : given) Param_Set(n, v);
  Param_BuildPlanPara();
  const PlanPara& p = PlanPara_Current();
  EXPECT_EQ(p.startSpeed, 11);
  EXPECT_EQ(p.minSpeed, 1.0);
  EXPECT_EQ(p.nodeAccel, 12);
  EXPECT_EQ(p.arcAccel, 13);
  EXPECT_EQ(p.period, 0.002);
  EXPECT_EQ(p.pathTolerance, 0.015);
  EXPECT_EQ(p.windowLength, 40);
  EXPECT_EQ(p.queueCapacity, 3000);
  EXPECT_EQ(p.recordFeed, 14);
  EXPECT_EQ(p.forceStop, 0);
  EXPECT_EQ(p.rapidDirect, 1);
  EXPECT_EQ(p.rapidZSplit, 2);
  EXPECT_EQ(p.resumeMode, 3);
  EXPECT_EQ(p.startProg, 4);
  EXPECT_EQ(p.arcSpeedFactor, 5);
  EXPECT_EQ(p.polylineacc, 1500);
  EXPECT_EQ(p.jerk, 25000);
}

TEST_F(PlanParaTest, AccelerationAndJerkBelowOneCountAsUnset) {
  struct Case {
    double p280, p281, polylineacc, jerk;
  };
  Param_Set(62, 300);  // node acceleration: the default's base
  // The limit is 1, not 0: 0.9 still selects the default, while exactly 1.0 is kept. The mixed
  // rows show that each of the two parameters is judged alone.
  const Case cases[] = {
      {0.5, 0.5, Plan_DefaultAccel(300), Plan_DefaultJerk(300)},
      {0, 0, Plan_DefaultAccel(300), Plan_DefaultJerk(300)},
      {2000, 0.9, 2000, Plan_DefaultJerk(300)},
      {0.9, 2000, Plan_DefaultAccel(300), 2000},
      {1.0, 1.0, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    Param_Set(280, c.p280);
    Param_Set(281, c.p281);
    Param_BuildPlanPara();
    EXPECT_EQ(PlanPara_Current().polylineacc, c.polylineacc) << c.p280;
    EXPECT_EQ(PlanPara_Current().jerk, c.jerk) << c.p281;
  }
  // The table above compares against these same functions, so their results are pinned here too. A
  // node acceleration of zero must still give usable defaults.
  EXPECT_EQ(Plan_DefaultAccel(300), 300);
  EXPECT_EQ(Plan_DefaultAccel(0), PLAN_FALLBACK_ACCEL);
  EXPECT_GT(Plan_DefaultJerk(0), 0);
}

TEST_F(PlanParaTest, AbsentAxesKeepTheirEntries) {
  for (int a = 0; a < 5; ++a) {
    Param_Set(1 + a, 100.0 * (a + 1));
    // Parameters 446 to 450 are the rotary flags of the five axes, so only the last two axes are
    // marked rotary.
    Param_Set(446 + a, a >= 3 ? 1 : 0);
  }
  gFakeBoardAxisCount = 5;
  Param_BuildPlanPara();
  EXPECT_EQ(PlanPara_Current().pulsesPerUnit[4], 500);
  EXPECT_EQ(gPlanRotary[3].load(), 1);
  EXPECT_EQ(gPlanRotary[4].load(), 1);

  // The board read decides the axis count, not the word it finds.
  gAxisCount = 5;
  gFakeBoardAxisCount = 3;
  // Every parameter changes, the absent axes' included. Entries 0 to 2 become 7, 14 and 21, but
  // entries 3 and 4 must still read 400 and 500 in the new record, and their rotary flags must
  // stay 1 although the parameters now say 0.
  for (int a = 0; a < 5; ++a) {
    Param_Set(1 + a, 7.0 * (a + 1));
    Param_Set(446 + a, 0);
  }
  Param_BuildPlanPara();
  const PlanPara& p = PlanPara_Current();
  EXPECT_EQ(p.pulsesPerUnit[0], 7);
  EXPECT_EQ(p.pulsesPerUnit[2], 21);
  EXPECT_EQ(p.pulsesPerUnit[3], 400);
  EXPECT_EQ(p.pulsesPerUnit[4], 500);
  EXPECT_EQ(gPlanRotary[3].load(), 1);
  EXPECT_EQ(gPlanRotary[4].load(), 1);
}

TEST_F(PlanParaTest, ToolCentrePointGeometry) {
  Param_Set(30, 146);
  Param_Set(31, 0.25);
  // A: offsets 455/461/467, directions 473/479/485; B: the next numbers.
  for (int n = 452; n <= 487; ++n) Param_Set(n, n);
  SysVar_Set(SYSVAR_RTCP_MODE, 1.9);
  Param_BuildPlanPara();
  EXPECT_EQ(gRtcp.pose.active.load(), 1);

  // The mode flag is up right after the build, but the geometry is checked only after this call.
  Rtcp_UseGeometry();  // what the run does at switch-on and at every line
  EXPECT_EQ(gRtcp.machineType, 7546);
  EXPECT_EQ(gRtcp.step, 0.25);
  const RtcpAxis& a = gRtcp.axes[RTCP_A];
  const RtcpAxis& b = gRtcp.axes[RTCP_B];
  EXPECT_EQ(a.offset, (std::array<double, 3>{455, 461, 467}));
  EXPECT_EQ(a.axisDir, (std::array<double, 3>{473, 479, 485}));
  EXPECT_EQ(b.offset, (std::array<double, 3>{456, 462, 468}));
  EXPECT_EQ(b.axisDir, (std::array<double, 3>{474, 480, 486}));

  SysVar_Set(SYSVAR_RTCP_MODE, 0);
  Param_BuildPlanPara();
  EXPECT_EQ(gRtcp.pose.active.load(), 0);
}

TEST_F(PlanParaTest, SpindleAxisTakesPartOnlyWhenInRange) {
  Param_Set(79, 1);
  gSpindleAxis = 4;
  Param_BuildPlanPara();
  EXPECT_EQ(gAxisEnabled[4].load(), 1);

  for (int bad : {5, 7, -1, 1 << 30}) {
    // Cleared for each value, so that a flag left by the one before cannot be mistaken for a new
    // one.
    for (auto& e : gAxisEnabled) e = 0;
    gSpindleAxis = bad;
    Param_BuildPlanPara();  // must not index outside the table
    for (auto& e : gAxisEnabled) EXPECT_EQ(e.load(), 0) << bad;
  }

  // Axis 2 is in range, so only parameter 79 keeps it out here.
  Param_Set(79, 0);
  gSpindleAxis = 2;
  Param_BuildPlanPara();
  EXPECT_EQ(gAxisEnabled[2].load(), 0);
}

TEST_F(PlanParaTest, RebuildPublishesAFreshRecordAndLeavesRunState) {
  Param_Set(1, 800);
  Param_BuildPlanPara();
  const PlanPara& before = PlanPara_Current();
  gPlanResidual = {0.1, -0.2, 0.3, 0, 0};

  Param_Set(1, 1000);
  Param_BuildPlanPara();
  const PlanPara& after = PlanPara_Current();

  // The rebuild must not write into the record already handed out, since a reader may still hold
  // that reference.
  EXPECT_NE(&before, &after);
  EXPECT_EQ(before.pulsesPerUnit[0], 800);  // a reader's copy stays whole
  EXPECT_EQ(after.pulsesPerUnit[0], 1000);
  EXPECT_EQ(gPlanResidual, (std::array<double, 5>{0.1, -0.2, 0.3, 0, 0}));
  // A lower bound, because SetUp does not reset this call counter and earlier tests may have
  // raised it.
  EXPECT_GE(gFakeReadBoardInfoCalls.load(), 2);
}

}  // namespace

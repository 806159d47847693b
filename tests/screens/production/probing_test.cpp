// Probing, centre finding, work zero and homing: the circle centre in single
// precision, the offsets they write (memory and coordinate file), the macro
// runs they request and the guards that refuse them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/machine/param_numbers.h"
#include "screens/production/homing.h"
#include "screens/production/probing.h"
#include "screens/production/param_pages.h"
#include "tests/screens/production/setup_fixture.h"

namespace {

// One set of probe points, with p in the order x1, y1, x2, y2, x3, y3. The centre is compared only
// when result is 1.
struct CentreCase {
  const char* what;
  float p[6];
  int result;
  float cx, cy;
};

// The valid cases put the vertical bisector in turn on neither pair, the first and the second,
// because a slope formula divides by zero there. For (0,0), (2,0), (0,2) the bisectors are x = 1
// and y = 1, so the centre is (1,1).
TEST(ProbeCircleCentre, CentresAndRefusals) {
  const CentreCase cases[] = {
      {"three points", {0, 0, 1, 1, 2, 0}, 1, 1, 0},
      {"first bisector vertical", {0, 0, 2, 0, 0, 2}, 1, 1, 1},
      {"second bisector vertical", {0, 2, 0, 0, 2, 0}, 1, 1, 1},
      {"P1 = P2", {1, 1, 1, 1, 3, 0}, 0, 0, 0},
      {"P2 = P3", {0, 0, 3, 4, 3, 4}, 0, 0, 0},
      {"collinear", {0, 0, 1, 1, 2, 2}, 0, 0, 0},
      {"collinear on x", {0, 0, 1, 0, 2, 0}, 0, 0, 0},
  };
  for (const CentreCase& c : cases) {
    // Start values that no case yields as a centre, so a refusal must be seen to leave both
    // outputs untouched.
    float cx = -7.0f;
    float cy = -8.0f;
    EXPECT_EQ(Probe_CircleCentre(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], cx, cy), c.result) << c.what;
    EXPECT_EQ(cx, c.result ? c.cx : -7.0f) << c.what;
    EXPECT_EQ(cy, c.result ? c.cy : -8.0f) << c.what;
  }
}

using ProbingTest = SetupFixture;

// Keys 0 and 1 take the two X points, keys 2 and 3 the two Y points, and the centre is their
// midpoint. Work set 1 keeps its offsets from parameter 305 on, so X goes to 305 and Y to 306.
TEST_F(ProbingTest, TwoPointCentreSetsTheActiveSetInSinglePrecision) {
  gFakeSoftkeyMenu = 18;
  Param_Set(PARAM_WORK_SET, 1);
  Param_Set(PARAM_MACHINE_POS, 246.913578);
  Probe_CentreFind(1);  // before any key 0: X1 is 0
  EXPECT_EQ(MainScr_CentreTwoPoint(2), static_cast<float>(246.913578) / 2.0f);
  // The single-precision centre is widened to double without rounding, so exact comparison is
  // right here; a midpoint computed in double would differ.
  EXPECT_EQ(Param_Get(305), static_cast<double>(MainScr_CentreTwoPoint(2)));
  EXPECT_EQ(Coord(305), Param_Get(305));
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);

  Param_Set(PARAM_MACHINE_POS, 123.456789);
  Probe_CentreFind(0);
  // 123.456789 has no exact float; the nearest one is the value expected here, and it still shows
  // as 123.457 with three decimals.
  EXPECT_EQ(static_cast<double>(MainScr_CentreTwoPoint(0)), 123.456787109375);
  char shown[20];
  std::snprintf(shown, sizeof shown, "%.3f", MainScr_CentreTwoPoint(0));
  EXPECT_STREQ(shown, "123.457");
  Param_Set(PARAM_MACHINE_POS + 1, 10.0);
  Probe_CentreFind(2);
  Param_Set(PARAM_MACHINE_POS + 1, 20.0);
  // The second Y point completes the pair: (10 + 20) / 2 = 15.
  Probe_CentreFind(3);
  EXPECT_EQ(Param_Get(306), 15.0);
  EXPECT_EQ(Coord(306), 15.0);
}

// With work set 7 the centre is still computed, (0 + 8) / 2 = 4, but none of the 45 offset words
// from 300 to 344 may change.
TEST_F(ProbingTest, MachineCoordinatesRecordTheCentreButChangeNoOffset) {
  gFakeSoftkeyMenu = 18;
  Param_Set(PARAM_WORK_SET, 7);
  Param_Set(PARAM_MACHINE_POS, 8.0);
  Probe_CentreFind(1);
  EXPECT_EQ(MainScr_CentreTwoPoint(2), 4.0f);
  for (int n = 300; n < 345; ++n) EXPECT_EQ(Param_Get(n), 0.0) << n;
}

// Key k records point k and the third key computes the centre into entries 6 and 7. Work set 2
// begins at 300 + 5 * 2 = 310.
TEST_F(ProbingTest, ThreePointCentreAndItsRefusal) {
  gFakeSoftkeyMenu = 19;
  Param_Set(PARAM_WORK_SET, 2);
  const float pts[3][2] = {{0, 0}, {2, 0}, {0, 2}};
  for (int k = 0; k < 3; ++k) {
    Param_Set(PARAM_MACHINE_POS, pts[k][0]);
    Param_Set(PARAM_MACHINE_POS + 1, pts[k][1]);
    Probe_CentreFind(k);
  }
  EXPECT_EQ(MainScr_CentreThreePoint(6), 1.0f);
  EXPECT_EQ(MainScr_CentreThreePoint(7), 1.0f);
  EXPECT_EQ(Coord(310), 1.0);
  EXPECT_EQ(Coord(311), 1.0);

  // Collinear points: box 963, centre and offsets stay.
  Param_Set(PARAM_MACHINE_POS + 1, 0.0);
  // Points (0,0), (1,0) and (2,0) replace the old ones key by key. After key 1 the mixed set
  // (0,0), (1,0), (0,2) would have centre (0.5,1), so the unchanged 1 also shows that nothing is
  // computed before key 2.
  for (int k = 0; k < 3; ++k) {
    Param_Set(PARAM_MACHINE_POS, k);
    Probe_CentreFind(k);
  }
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{963});
  EXPECT_EQ(MainScr_CentreThreePoint(6), 1.0f);
  EXPECT_EQ(Param_Get(310), 1.0);
}

// From menu 18 the key leads to menu 19, and the sub-state is left as a request instead of
// returning to idle as after a measured point.
TEST_F(ProbingTest, KeyFiveSwitchesTheCentreMenuAndLeavesThePageRequest) {
  gFakeSoftkeyMenu = 18;
  Probe_CentreFind(5);
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{19, -1}));
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_CENTRE_PAGE);
}

// Keys 1, 2, 3, 7 and 8 stand for axes 0 to 4. Positions 10 to 50 differ by axis, so a value
// landing in the wrong word is noticed. Under work set 7 the same keys write the local shift, 335
// to 339.
TEST_F(ProbingTest, WorkZeroKeysWriteTheActiveSetOrTheLocalShift) {
  Param_Set(PARAM_WORK_SET, 3);
  for (int a = 0; a < 5; ++a) Param_Set(PARAM_MACHINE_POS + a, 10.0 * (a + 1));
  MainScr_SetWorkZero(1);
  EXPECT_EQ(Param_Get(315), 10.0);
  EXPECT_EQ(Coord(315), 10.0);  // bytes 120..127
  MainScr_SetWorkZero(8);
  EXPECT_EQ(Coord(319), 50.0);

  Param_Set(PARAM_WORK_SET, 7);
  for (int key : {1, 2, 3, 7, 8}) MainScr_SetWorkZero(key);
  for (int a = 0; a < 5; ++a) EXPECT_EQ(Coord(335 + a), 10.0 * (a + 1)) << a;
  EXPECT_EQ(Param_Get(320), 0.0) << "no work set changed under machine coordinates";
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
}

// A rotary A axis restarts from zero in memory; its file entries stay.
TEST_F(ProbingTest, LinearZeroClearsRotaryOffsetsInMemoryOnly) {
  // The A words of the eight sets lie five apart, 303, 308 and so on up to 338. They are set to 9
  // in memory and in the file beforehand, so the two can be told apart after X is zeroed.
  Param_Set(PARAM_WORK_SET, 1);
  Param_Set(PARAM_ROTARY + 3, 1);
  for (int k = 0; k < 8; ++k) {
    Param_Set(303 + 5 * k, 9.0);
    Param_SaveOne(303 + 5 * k);
  }
  Param_Set(PARAM_MACHINE_POS, 4.0);
  MainScr_SetWorkZero(1);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(Param_Get(303 + 5 * k), 0.0) << k;
    EXPECT_EQ(Coord(303 + 5 * k), 9.0) << k;
  }
  EXPECT_EQ(Coord(305), 4.0);
}

// Key 4 moves to the next of five steps and wraps, which is why the sixth reading repeats the
// first.
TEST_F(ProbingTest, ZFineStepCyclesAndAddsTheSinglePrecisionStep) {
  std::vector<float> seen;
  for (int i = 0; i < 6; ++i) {
    seen.push_back(ZFineSteps[static_cast<size_t>(MainScr_ZFineStep())]);
    MainScr_SetWorkZero(4);
  }
  EXPECT_EQ(seen, (std::vector<float>{0.01f, 0.1f, 0.5f, 1.0f, 5.0f, 0.01f}));
  // Six presses leave the index at 1, so the 0.01 step has to be chosen again before it is added.
  MainScr_SetZFineStep(0);
  MainScr_SetWorkZero(6);
  EXPECT_EQ(Param_Get(337), 0.009999999776482582);
  // Each parameter takes eight bytes in the coordinate file, counted from 300: (337 - 300) * 8 =
  // 296.
  EXPECT_EQ(StoredAt("/mnt/nand1-1/coordinate", 296), 0.009999999776482582);
  MainScr_SetWorkZero(5);
  EXPECT_EQ(Coord(337), 0.0);
}

// The table's focus numbers start at 9 and run down each column. With three rows, 9 + 2 * 3 + 1 =
// 16 is column 2, and column c selects work set c + 1, here 3.
TEST_F(ProbingTest, WorkSetKeySelectsTheFocusedColumnButNotTheShift) {
  MainScr_CoordTableBuild();  // three axes: three rows
  MainScr_SetFocus(9 + 2 * 3 + 1);  // column 2 (G56), row 1
  MainScr_SetWorkZero(0);
  EXPECT_EQ(FakeCalls_LastArgs("MainScr_WorkSetChoiceCb"), (std::vector<double>{1, 3}));
  FakeCalls_Reset();
  MainScr_SetFocus(9 + 6 * 3);  // the local-shift column
  MainScr_SetWorkZero(0);
  EXPECT_EQ(FakeCalls_Count("MainScr_WorkSetChoiceCb"), 0);
}

// The three passes fix the order of steps: the question comes first, then variable 1502 is
// cleared, then readiness is checked. So a busy machine still finds 1502 at 0, whereas Cancel
// leaves its 4 in place.
TEST_F(ProbingTest, SingleProbeAsksAndRunsOnlyWhenReady) {
  SysVar_Set(1502, 4.0);
  Probe_Command(0);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{982});
  EXPECT_EQ(SysVar_Get(1502), 0.0);
  EXPECT_EQ(Texts("RunLog_RunAuxFile"), std::vector<std::string>{"/mnt/nand1-1/probe.nc"});
  EXPECT_EQ(LastRingLine(), "T108");

  FakeCalls_Reset();
  SysVar_Set(1502, 4.0);
  gCardStatus = 1;  // interpolator running: not ready
  Probe_Command(0);
  EXPECT_EQ(SysVar_Get(1502), 0.0);
  EXPECT_EQ(FakeCalls_Count("RunLog_RunAuxFile"), 0);

  FakeCalls_Reset();
  gCardStatus = 0;
  SysVar_Set(1502, 4.0);
  gFakeMessageBoxAnswer = 1;  // Cancel
  Probe_Command(0);
  EXPECT_EQ(SysVar_Get(1502), 4.0);
  EXPECT_EQ(FakeCalls_Count("RunLog_RunAuxFile"), 0);
}

TEST_F(ProbingTest, ToolNumberProbe) {
  Param_Set(PARAM_TOOL, 5);
  Param_Set(PARAM_TOOL_COUNT, 8);
  Probe_Command(2);
  ASSERT_EQ(gFakeTitledTexts.size(), 1u);
  EXPECT_EQ(gFakeTitledTexts[0].title, 937);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 863);
  EXPECT_EQ(gFakeTitledTexts[0].text, "5");
  EXPECT_EQ(gFakeTitledTexts[0].maxLen, 3);

  // All twenty variables are filled beforehand, so the zeros after the first one prove that the
  // callback clears the rest of the list.
  for (int i = 0; i < 20; ++i) SysVar_Set(1970 + i, 7.0);
  Probe_ToolNumberCb(1, "5");  // the current tool: no question
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_EQ(SysVar_Get(1970), 5.0);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(SysVar_Get(1970 + i), 0.0) << i;
  EXPECT_EQ(Texts("RunLog_RunAuxFile"), std::vector<std::string>{"/mnt/nand1-1/mulprobe.nc"});

  FakeCalls_Reset();
  gFakeMessageBoxAnswer = 1;
  Probe_ToolNumberCb(1, "6");  // another tool: asked, cancelled
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{862});
  EXPECT_EQ(SysVar_Get(1970), 5.0);

  gFakeMessageBoxes.clear();
  // With eight tools the highest number allowed is 28, so 29 is just outside. The answer is still
  // Cancel, so it is the empty box list that shows these inputs were refused before any question
  // was asked.
  for (const char* bad : {"0", "-3", "29", "", "nan", "inf", "abc"}) {
    Probe_ToolNumberCb(1, bad);
    EXPECT_EQ(SysVar_Get(1970), 5.0) << bad;
  }
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_EQ(FakeCalls_Count("RunLog_RunAuxFile"), 0);
  gFakeMessageBoxAnswer = 0;
  Probe_ToolNumberCb(1, "28");  // n + 20
  EXPECT_EQ(SysVar_Get(1970), 28.0);
}

// The first key press only arms the selection and opens the tool panel; the second one asks and
// runs. Unlike the single probe, this path keeps variable 1502.
TEST_F(ProbingTest, MultiProbeArmsThenAsksAndRuns) {
  Param_Set(PARAM_TOOL_COUNT, 8);
  Param_Set(PARAM_TOOL_CHECK, 1);
  SysVar_Set(1502, 3.0);
  Probe_Command(3);
  EXPECT_EQ(MainScr_ProbeArmed(), 1);
  EXPECT_EQ(FakeCalls_LastArgs("MainScr_ToolPanel"), std::vector<double>{1});
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  Probe_Command(3);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{866});
  EXPECT_EQ(Texts("RunLog_RunAuxFile"), std::vector<std::string>{"/mnt/nand1-1/mulprobe.nc"});
  EXPECT_EQ(SysVar_Get(1502), 3.0);
  // Key 0 leaves the selection first.
  Probe_Command(0);
  EXPECT_EQ(MainScr_ProbeArmed(), 0);
  EXPECT_EQ(MainScr_Focus(), 9);
}

// The two keys are checked together: after both, parameters 135 to 137 hold 1.5, 2.5 and 3.5 in
// memory and in the settings.
TEST_F(ProbingTest, ProbePositionKeysStoreAndSave) {
  for (int a = 0; a < 3; ++a) Param_Set(PARAM_MACHINE_POS + a, 1.5 + a);
  Probe_Command(4);
  Probe_Command(5);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{148, 149}));
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(Param_Get(135 + a), 1.5 + a);
    EXPECT_EQ(Setting(135 + a), 1.5 + a);
  }
}

using HomingTest = SetupFixture;

// An index equal to the axis count, here 3, means all axes. The mask passed along is then
// 4294967295, every bit set, while Y alone is 1 << 1 = 2.
TEST_F(HomingTest, HomingRunsTheAxisOrAllAxesMacro) {
  Homing_RunAxis(3);
  Homing_RunAxis(1);
  // Each with the axes its end references: all of them, or Y alone.
  EXPECT_EQ(Texts("RunLog_RunHomingFile"),
            (std::vector<std::string>{"/mnt/nand1-1/fndzero.nc axes 4294967295", "/mnt/nand1-1/fndY.nc axes 2"}));
  EXPECT_EQ(LastRingLine(), "YT119");
}

// Each row has a single reason for refusal and the loop rewrites all four conditions, so no reason
// carries over to the next row. Run state -1 is the value that does not block; 0 counts as
// running.
TEST_F(HomingTest, HomingRefusals) {
  struct Case {
    const char* what;
    int n, lock, busy, runState, card;
  };
  const Case cases[] = {{"parameter 100", 0, 1, 0, -1, 0}, {"busy", 0, 0, 1, -1, 0},
                        {"running", 0, 0, 0, 0, 0},        {"interpolating", 0, 0, 0, -1, 1},
                        {"no axis", -1, 0, 0, -1, 0},      {"beyond all", 4, 0, 0, -1, 0}};
  for (const Case& c : cases) {
    Param_Set(PARAM_AXIS_RUN_LOCK, c.lock);
    gFakeMachineBusy = c.busy;
    SysVar_Set(SYSVAR_RUN_STATE, c.runState);
    gCardStatus = static_cast<uint32_t>(c.card);
    Homing_RunAxis(c.n);
    EXPECT_EQ(FakeCalls_Count("RunLog_RunHomingFile"), 0) << c.what;
  }
}

// Axis 2 serves as the spindle, so homing, going to zero and zeroing it by itself are refused.
// Index 3, all axes, still starts both macros.
TEST_F(HomingTest, SpindleAxisIsRefusedOneByOneOnly) {
  Param_Set(PARAM_SPINDLE_MODE, 1);
  gSpindleAxis = 2;
  Homing_RunAxis(2);
  Homing_GoToZero(2);
  Homing_SetWorkZeroAll(2);
  EXPECT_EQ(FakeCalls_Count("RunLog_RunAuxFile") + FakeCalls_Count("RunLog_RunHomingFile"), 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  Homing_RunAxis(3);
  Homing_GoToZero(3);
  EXPECT_EQ(FakeCalls_Count("RunLog_RunAuxFile"), 1);
  EXPECT_EQ(FakeCalls_Count("RunLog_RunHomingFile"), 1);
  gSpindleAxis = 0;
}

// For all axes a macro runs at once; for a single axis the screen opens a value entry instead,
// field 21 for axis 1 here and field 42 for zeroing axis 2.
TEST_F(HomingTest, GoToZero) {
  Homing_GoToZero(3);
  EXPECT_EQ(Texts("RunLog_RunAuxFile"), std::vector<std::string>{"/mnt/nand1-1/gotozero.nc"});
  EXPECT_EQ(LastRingLine(), "T115");
  Homing_GoToZero(1);
  EXPECT_EQ(MainScr_ValueField(), 21);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_VALUE_ENTRY);
  // Back to idle, so the next check sees the entry opened by the second call and not the one left
  // by the first.
  MainScr_SetSubState(MAIN_SUB_IDLE);
  Homing_SetWorkZeroAll(2);
  EXPECT_EQ(MainScr_ValueField(), 42);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_VALUE_ENTRY);
}

// A linear axis gets its machine position less the tool offset: axis 1 gives 11 - 0.25 = 10.75 and
// axis 2 gives 12 - 0.5 = 11.5. Axis 3 is rotary, so its counter is preset to 0 and its words are
// zero in the file.
TEST_F(HomingTest, ZeroAllAxesOfTheActiveSet) {
  gAxisCount = 4;
  Param_Set(PARAM_WORK_SET, 1);
  Param_Set(PARAM_ROTARY + 3, 1);
  for (int a = 0; a < 4; ++a) {
    Param_Set(PARAM_MACHINE_POS + a, 10.0 + a);
    Param_Set(PARAM_TOOL_OFFSET + a, 0.25 * a);
  }
  for (int k = 0; k < 8; ++k) Param_Set(303 + 5 * k, 9.0);
  gMachineModeAfterRun = 2;
  Homing_SetWorkZeroAll(4);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(Param_Get(305 + a), 10.0 + a - 0.25 * a) << a;
    EXPECT_EQ(Coord(305 + a), Param_Get(305 + a)) << a;
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Coord(303 + 5 * k), 0.0) << k;
  EXPECT_EQ(FakeCalls_LastArgs("Io_PresetAxisUnits"), (std::vector<double>{3, 0}));
  EXPECT_EQ(gMachineMode, 2);
  EXPECT_EQ(LastRingLine(), "T120");
  gMachineModeAfterRun = 0;
}

// Work set 7 has no offsets to write, so zeroing goes through the card's position preset, called
// three times for three axes, and every offset word stays 0.
TEST_F(HomingTest, ZeroAllUnderMachineCoordinatesPresetsTheCounters) {
  Param_Set(PARAM_WORK_SET, 7);
  Param_Set(PARAM_MACHINE_POS, 5.0);
  Homing_SetWorkZeroAll(3);
  EXPECT_EQ(FakeCalls_Count("Card_PresetAxisPosition"), 3);
  for (int n = 300; n < 345; ++n) EXPECT_EQ(Param_Get(n), 0.0) << n;
  EXPECT_EQ(LastRingLine(), "T120");
}

}  // namespace

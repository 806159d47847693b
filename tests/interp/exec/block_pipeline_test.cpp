// Block pipeline: M and S codes as output and dwell nodes, G92/G52 with the
// coordinate file, G4 and G31, macro packing, the modal steps, and the order
// of the steps with their early ends.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/machine/plan_para.h"
#include "interp/cutcomp/cutcomp_process.h"
#include "interp/exec/block_pipeline.h"
#include "interp/exec/modal_table.h"
#include "tests/fakes/fake_move_submit.h"
#include "tests/fakes/fake_positioning.h"
#include "tests/interp/pipeline_fixture.h"
#include "tests/support/run_words.h"

namespace {

using Five = std::array<double, 5>;
using Names = std::vector<std::string>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class PipelineTest : public PipelineFixture {
 protected:
  void SetUp() override {
    PipelineFixture::SetUp();
    gFakeSubmittedSegments.clear();
    gFakeProbeStopPoint = {};
    gSpindleTapMode = 0;
    Interp_ResetCycleSeries(false);
    Interp_ResetCycleSeries(true);
    gHNumber = 0;
  }
  // What the statement executor does around a block: fold it after 0 or -1.
  static int32_t RunBlock() {
    const int32_t r = Interp_RunBlock();
    if (r == 0 || r == -1) Interp_ResetBlockWords();
    return r;
  }
  static int32_t PrepMacro() {
    const int32_t r = Interp_PrepMacroBlock();
    if (r == 0 || r == -1) Interp_ResetBlockWords();
    return r;
  }
  static std::vector<double> Args(const char* name) { return FakeCalls_LastArgs(name); }
};

// ---- M and S codes ------------------------------------------------------------

struct MCase {
  const char* name;
  std::function<void()> setup;  // parameters and the block's words and codes
  double mask, bits, speed;     // the one output node
  int dwell;                    // -1: no dwell node
};

class MCodeTable : public PipelineTest, public ::testing::WithParamInterface<MCase> {};

TEST_P(MCodeTable, OneNodeAndTheDwell) {
  // M3 output on port 4 active high, M4 on port 5 active low; start delay 2 s,
  // stop delay 0.5 s; coolant port 2 high, clamp port 3 low.
  IoTriple(715, 4, 1, 1);
  IoTriple(718, 5, 1, 0);
  P(81, 2);
  P(89, 0.5);
  IoTriple(730, 2, 1, 1);
  IoTriple(733, 3, 1, 0);
  P(92, 1);
  P(94, 3);
  GetParam().setup();
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(FakeCalls_Count("Plan_QueueOutputs"), 1);
  EXPECT_EQ(Args("Plan_QueueOutputs"), (std::vector<double>{GetParam().mask, GetParam().bits, GetParam().speed}));
  if (GetParam().dwell < 0) {
    EXPECT_EQ(FakeCalls_Count("Plan_QueueDwell"), 0);
  } else {
    EXPECT_EQ(Args("Plan_QueueDwell"), (std::vector<double>{static_cast<double>(GetParam().dwell)}));
    EXPECT_EQ(FakeCalls_Names({"Plan_QueueOutputs", "Plan_QueueDwell"}),
              (Names{"Plan_QueueOutputs", "Plan_QueueDwell"}));
  }
}

constexpr double B(int n) { return static_cast<double>(1u << n); }
void W(int w, double v) {
  gBlockWords[w] = v;
  gBlockWordSet[w] = 1;
}
void Prm(int n, double v) { gParamTable[static_cast<size_t>(n)].value = v; }
void Triple(int first, double port, double enable, double level) {
  Prm(first, port);
  Prm(first + 1, enable);
  Prm(first + 2, level);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, MCodeTable,
    ::testing::Values(
        // M3 on (port 4 high), M4 off (port 5 active low, so high), speed bit 24.
        MCase{"M3WithS", [] { gBlockM[2] = 3; W(WORD_S, 1000); },
              B(24) + B(4) + B(5), B(4) + B(5), 1000, 2000},
        MCase{"M5UsesStopDelay", [] { gBlockM[2] = 5; },
              B(24) + B(4) + B(5), B(5), 0, 500},
        MCase{"M3WithoutSTakesLastS", [] { gBlockM[2] = 3; gBlockWords[WORD_S] = 1500; },
              B(24) + B(4) + B(5), B(4) + B(5), 1500, 2000},
        MCase{"M3WithoutAnyS", [] { gBlockM[2] = 3; gBlockWords[WORD_S] = -3; },
              B(24) + B(4) + B(5), B(4) + B(5), 0, 2000},
        MCase{"FixedSpeed", [] { Prm(83, 1); Prm(85, 800); gBlockM[2] = 4; W(WORD_S, 3000); },
              B(24) + B(4) + B(5), 0, 800, 2000},
        // Four ranges up to 4000: S3000 is range 3, bits 0 and 1 on, bit 2 off.
        MCase{"SpeedRange3",
              [] {
                Prm(79, 2); Prm(88, 4); Prm(82, 4000);
                Triple(721, 6, 1, 1); Triple(724, 7, 1, 1); Triple(727, 8, 1, 1);
                W(WORD_S, 3000);
              },
              B(24) + B(6) + B(7) + B(8), B(6) + B(7), 3000, 2000},
        MCase{"RangeLevelZeroInverts",
              [] {
                Prm(79, 2); Prm(88, 4); Prm(82, 4000);
                Triple(721, 6, 1, 0); Triple(724, 7, 1, 2); Triple(727, 8, 1, 0);
                W(WORD_S, 1000);  // range 1
              },
              B(24) + B(6) + B(7) + B(8), B(8), 1000, 2000},
        MCase{"TopSpeedZeroIsRange0",
              [] {
                Prm(79, 2); Prm(88, 4); Prm(82, 0);
                Triple(721, 6, 1, 1); Triple(724, 7, 1, 1);
                W(WORD_S, 3000);
              },
              B(24) + B(6) + B(7), 0, 3000, 2000},
        MCase{"RangeClampedToTop",
              [] {
                Prm(79, 2); Prm(88, 2); Prm(82, 100);
                Triple(721, 6, 1, 1); Triple(724, 7, 1, 1);
                W(WORD_S, 9000);
              },
              B(24) + B(6) + B(7), B(6), 9000, 2000},
        // Ports outside 0..23 take no part; port 24 would have hit the spindle bit.
        MCase{"PortsOutsideOutputWord",
              [] { Triple(715, 24, 1, 1); Triple(718, 40, 1, 0); gBlockM[2] = 3; },
              B(24), 0, 0, 2000},
        MCase{"NaNPort", [] { Triple(715, kNaN, 1, 1); Triple(718, -1, 1, 0); gBlockM[2] = 3; },
              B(24), 0, 0, 2000},
        MCase{"M3OutputDisabledChangesNeither", [] { Prm(716, 0); gBlockM[2] = 3; }, B(24), 0, 0, 2000},
        MCase{"CoolantAndClamp", [] { gBlockM[3] = 8; gBlockM[4] = 10; }, B(2) + B(3), B(2), 0, 3000},
        MCase{"CoolantOffClampOff", [] { gBlockM[3] = 9; gBlockM[4] = 11; }, B(2) + B(3), B(3), 0, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipelineTest, UnmaskedOutputsKeepTheirLevels) {
  gProgOutputMask = (1u << 10) | (1u << 2);
  gProgOutputBits = (1u << 10) | (1u << 2);
  IoTriple(730, 2, 1, 1);
  gBlockM[3] = 9;
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(gProgOutputMask.load(), (1u << 10) | (1u << 2));
  EXPECT_EQ(gProgOutputBits.load(), 1u << 10);
  EXPECT_EQ(gModalM[3], 9);
}

TEST_F(PipelineTest, BlockWithoutMOrSQueuesNoNode) {
  Words({{WORD_X, 1}});
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(FakeCalls_Count("Plan_QueueOutputs"), 0);
  EXPECT_EQ(FakeCalls_Count("Plan_QueueDwell"), 0);
}

TEST_F(PipelineTest, SpindleAxisWaitsCommandsAndPulses) {
  P(79, 1);
  P(81, 1);
  gBlockM[2] = 3;
  Words({{WORD_S, 1000}});
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(FakeCalls_Names({"Plan_SyncWait", "Io_SpindleAxisCommand", "Io_PulseReg58", "Plan_QueueDwell",
                             "Plan_QueueOutputs", "Plan_SubmitMoves"}),
            (Names{"Plan_SyncWait", "Io_SpindleAxisCommand", "Io_PulseReg58", "Plan_QueueDwell",
                   "Plan_SubmitMoves"}));
  EXPECT_EQ(Args("Io_SpindleAxisCommand"), (std::vector<double>{3, 1, 1000, 1}));
  EXPECT_EQ(Args("Plan_QueueDwell"), (std::vector<double>{1000}));
}

TEST_F(PipelineTest, SpindleAxisSpeedChangeWithoutM) {
  P(79, 1);
  P(83, 1);
  P(85, 700);
  Words({{WORD_S, 1200}});
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(Args("Io_SpindleAxisCommand"), (std::vector<double>{-1, 1, 700, 1}));
}

TEST_F(PipelineTest, SkippedSpindleWaitSkipsTheCommandButTheBlockMoves) {
  P(79, 1);
  gSpindleAxis = 2;
  gBlockM[2] = 3;
  Words({{WORD_S, 1000}, {WORD_X, 4}});
  FakeCalls_Script("Plan_SyncWait", {-1});
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(FakeCalls_Count("Io_SpindleAxisCommand"), 0);
  EXPECT_EQ(FakeCalls_Count("Io_PulseReg58"), 0);
  ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
  EXPECT_EQ(gFakeSubmittedSegments[0].end[0], 4);
}

TEST_F(PipelineTest, SpindleAxisStopOrPauseEndsTheBlock) {
  P(79, 1);
  gBlockM[2] = 3;
  FakeCalls_Script("Io_SpindleAxisCommand", {-2});
  EXPECT_EQ(RunBlock(), -2);
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 0);
  EXPECT_EQ(FakeCalls_Count("Io_PulseReg58"), 0);
  EXPECT_EQ(gBlockM[2], 3) << "nothing folded: the block stays for the report";
  EXPECT_EQ(gModalM[2], -1);
}

// ---- G92 and G52 ----------------------------------------------------------------

class WorkCoordsTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    gMachinePos = {100, 50, -20, 0, 0};
    gWorkOffsets[1] = {10, 20, -5, 0, 0};  // G54
    for (int a = 0; a < 3; ++a) P(305 + a, gWorkOffsets[1][a]);
    gWorkOffset = gWorkOffsets[1];
    gToolOffset[0] = 1;
  }
  void G92(std::initializer_list<std::pair<int, double>> words) {
    gModalG[12] = 92;
    Words(words);
  }
};

TEST_F(WorkCoordsTest, G92SetsSet0InParametersAndFileAndDoesNotMove) {
  G92({{WORD_X, 0}, {WORD_Y, 0}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(gWorkOffsets[0], (Five{99, 50, -5, 0, 0}));
  EXPECT_EQ(gWorkOffset, (Five{99, 50, -5, 0, 0}));
  EXPECT_EQ(Param_Get(300), 99);
  EXPECT_EQ(Param_Get(301), 50);
  EXPECT_EQ(Param_Get(302), -5);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 0), 99);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 8), 50);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 16), -5);
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 0);
  EXPECT_EQ(FakeCalls_Names({"Plan_SyncWait", "Io_PulseReg58"}), (Names{"Plan_SyncWait", "Io_PulseReg58"}));

  // G92 in force: the next G92 block only selects set 0 and moves.
  G92({{WORD_X, 5}});
  ASSERT_EQ(RunBlock(), 0);
  ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
  EXPECT_EQ(gFakeSubmittedSegments[0].start[0], 100);
  EXPECT_EQ(gFakeSubmittedSegments[0].end[0], 105);
  EXPECT_EQ(Param_Get(300), 99);
}

TEST_F(WorkCoordsTest, G92InInchesScalesItsWords) {
  gModalG[6] = 20;
  G92({{WORD_X, 1}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_DOUBLE_EQ(gWorkOffsets[0][0], 100 - 25.4 - 1);
}

TEST_F(WorkCoordsTest, G92AfterABadRestoredSetKeepsTheActiveSet) {
  gPrevModalG[12] = 7;  // not a work-set code: set -46
  gWorkOffset = {1, 2, 3, 0, 0};
  G92({{WORD_X, 0}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(gWorkOffsets[0], (Five{99, 2, 3, 0, 0}));
}

TEST_F(WorkCoordsTest, G92LeavesDisabledAxesAndTheSpindleAxis) {
  gAxisEnabled[1] = 0;
  P(79, 1);
  gSpindleAxis = 2;
  gWorkOffsets[0] = {7, 7, 7, 0, 0};
  G92({{WORD_X, 0}, {WORD_Y, 0}, {WORD_Z, 0}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(gWorkOffsets[0], (Five{99, 7, 7, 0, 0}));
  EXPECT_EQ(Param_Get(301), 0);
}

TEST_F(WorkCoordsTest, MissingCoordinateFileChangesTheTablesOnly) {
  std::remove(Host(COORDINATE_FILE_PATH).c_str());
  G92({{WORD_X, 0}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(Param_Get(300), 99);
  EXPECT_FALSE(Exists(COORDINATE_FILE_PATH));
}

TEST_F(WorkCoordsTest, G52WritesTheShiftAndItsFileEntry) {
  gModalG[0] = 52;
  Words({{WORD_X, 10}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(gLocalShift[0], 10);
  EXPECT_EQ(gLocalShift[1], 0);
  EXPECT_EQ(Param_Get(335), 10);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 280), 10);
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 0);
}

TEST_F(WorkCoordsTest, SkippedOrFailedWaitChangesNothing) {
  for (int wait : {-1, 101, -2}) {
    SCOPED_TRACE(wait);
    FakeCalls_Reset();
    FakeCalls_Script("Plan_SyncWait", {wait});
    G92({{WORD_X, 0}});
    gModalG[0] = 52;  // the G52 of the same block never runs either
    ASSERT_EQ(RunBlock(), wait);
    gModalG[0] = -1;
    gModalG[12] = 54;
    gPrevModalG = gModalG;
    ClearBlock();
    EXPECT_EQ(gWorkOffsets[0], (Five{0, 0, 0, 0, 0}));
    EXPECT_EQ(gWorkOffset, gWorkOffsets[1]) << "not even set 0 is selected";
    EXPECT_EQ(Param_Get(300), 0);
    EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 0), 0);
    EXPECT_EQ(FakeCalls_Count("Io_PulseReg58"), 0);
  }
  gModalG[0] = 52;
  Words({{WORD_X, 10}});
  FakeCalls_Script("Plan_SyncWait", {-1});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(gLocalShift[0], 0);
  EXPECT_EQ(FileDouble(COORDINATE_FILE_PATH, 280), 0);
}

// ---- G4 and G31 ------------------------------------------------------------------

TEST_F(PipelineTest, DwellQueuesMillisecondsAndDoesNotMove) {
  gModalG[0] = 4;
  Words({{WORD_P, 500.7}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_QueueDwell"}));
  EXPECT_EQ(Args("Plan_QueueDwell"), (std::vector<double>{500}));

  // An axis word beside P (G4 P500 X3), or no P at all (G04 X1.5, the
  // seconds of other controls): error 51, no dwell, no move.
  gModalG[0] = 4;
  Words({{WORD_P, 500}, {WORD_X, 3}});
  EXPECT_EQ(RunBlock(), ERR_NOT_SUPPORTED);
  ClearBlock();
  gModalG[0] = 4;
  Words({{WORD_X, 1.5}});
  EXPECT_EQ(RunBlock(), ERR_NOT_SUPPORTED);
  ClearBlock();
  gModalG[0] = 4;
  EXPECT_EQ(RunBlock(), ERR_NOT_SUPPORTED);
  EXPECT_EQ(FakeCalls_Count("Plan_QueueDwell"), 1);
}

TEST_F(PipelineTest, DwellWithoutTimeInAnAuxiliaryRunIsError22) {
  gAuxRun = 1;
  gModalG[0] = 4;
  Words({{WORD_P, 0}});
  EXPECT_EQ(RunBlock(), ERR_DWELL_IN_AUX_RUN);
  EXPECT_EQ(FakeCalls_Count("Plan_SyncWait"), 0);
}

TEST_F(PipelineTest, NegativeDwellWaitsThenPausesAtTheBlockEnd) {
  gModalG[0] = 4;
  Words({{WORD_P, -1}});
  ASSERT_EQ(RunBlock(), -1);
  // The breakpoint past the block before the wait: its markers are what the
  // hold keeps, so cycle start goes on after the G4, not with it again.
  EXPECT_EQ(FakeCalls_Names(), (Names{"Interp_PointBreakPastBlock", "Plan_SyncWait", "Io_PulseReg58"}));
  EXPECT_EQ(Run_PauseRequest(), 2.0);

  gModalG[0] = 4;  // P0 waits but does not pause
  Test_SetPauseRequest(PauseRequest::None);
  Words({{WORD_P, 0}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(FakeCalls_Count("Plan_SyncWait"), 2);
  EXPECT_EQ(FakeCalls_Count("Interp_PointBreakPastBlock"), 1);
}

TEST_F(PipelineTest, ProbeMoveCallsTheInputStopAndTakesItsStopPoint) {
  gFakeProbeStopPoint = {7.5, -1, 2, 0, 0};
  gModalG[0] = 31;
  Words({{WORD_X, 10}, {WORD_P, 3}, {WORD_L, 1}, {WORD_F, 200}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(Args("Jog_InputStopMove"), (std::vector<double>{10, 0, 0, 0, 0, 200, 3, 1, 0, 0}));
  EXPECT_EQ(gMachinePos, (Five{7.5, -1, 2, 0, 0}));
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_SyncWait", "Jog_InputStopMove", "Io_PulseReg58"}));
}

TEST_F(PipelineTest, ProbeMoveOptionsAndModalFeed) {
  gModalWords[WORD_F] = 150;
  gMachinePos = {1, 1, 1, 0, 0};
  gModalG[0] = 31;
  Words({{WORD_Z, -4}, {WORD_P, 20}, {WORD_L, -7}, {WORD_K, 2.9}, {WORD_Q, 1}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(Args("Jog_InputStopMove"), (std::vector<double>{0, 0, -5, 0, 0, 150, 20, 1, 2, 1}));
}

TEST_F(PipelineTest, ProbeMoveGivesIdleAxesNoDistance) {
  gAxisEnabled[1] = 0;
  gTargetPos[1] = 9;  // stale from an earlier block
  gModalG[0] = 31;
  Words({{WORD_X, 2}, {WORD_Y, 5}, {WORD_P, 1}});
  ASSERT_EQ(RunBlock(), -1);
  EXPECT_EQ(Args("Jog_InputStopMove")[1], 0);
}

TEST_F(PipelineTest, ProbeMoveErrorsAndPassedResults) {
  struct Case {
    std::vector<std::pair<int, double>> words;
    int jog;  // scripted result of the move
    int32_t result;
  };
  for (const Case& c : {Case{{{WORD_X, 1}}, -1, ERR_PROBE_WITHOUT_P},
                        Case{{{WORD_X, 1}, {WORD_P, kNaN}}, -1, ERR_PROBE_WITHOUT_P},
                        Case{{{WORD_X, 1}, {WORD_P, 0}}, -1, ERR_PROBE_INPUT},
                        Case{{{WORD_X, 1}, {WORD_P, 21}}, -1, ERR_PROBE_INPUT},
                        Case{{{WORD_X, 1}, {WORD_P, 1e12}}, -1, ERR_PROBE_INPUT},
                        Case{{{WORD_X, 1}, {WORD_P, 20}}, 101, 101},
                        Case{{{WORD_X, 1}, {WORD_P, 20}}, -2, -2}}) {
    FakeCalls_Reset();
    gModalG[0] = 31;
    for (auto [w, v] : c.words) Words({{w, v}});
    FakeCalls_Script("Jog_InputStopMove", {c.jog});
    EXPECT_EQ(RunBlock(), c.result);
    EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 0);
    EXPECT_EQ(FakeCalls_Count("Io_PulseReg58"), 0);
    gModalG[0] = -1;
    ClearBlock();
  }
}

// ---- macro packing ---------------------------------------------------------------

class MacroTest : public PipelineTest {
 protected:
  static std::vector<double> Locals(int p) { return gFakeLocals.count(p) ? gFakeLocals[p] : std::vector<double>{}; }
};

TEST_F(MacroTest, CannedCycleAbsolute) {
  gFakeIndexedPrograms = {9081};
  gMachinePos = {0, 0, 20, 0, 0};
  gModalWords[WORD_F] = 300;
  for (int g10 : {98, 99}) {
    SCOPED_TRACE(g10);
    gModalG[1] = 81;
    gModalG[10] = g10;
    Words({{WORD_X, 10}, {WORD_Y, 10}, {WORD_Z, -5}, {WORD_R, 2}});
    ASSERT_EQ(PrepMacro(), 0);
    const std::vector<double> v = Locals(9081);
    ASSERT_EQ(v.size(), 50u);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 10);
    EXPECT_EQ(v[10], 2);
    EXPECT_EQ(v[11], -5);
    EXPECT_EQ(v[12], g10 == 98 ? 20 : 2);
    EXPECT_EQ(v[13], 1);
    EXPECT_EQ(v[14], 0) << "no P ever given: no dwell";
    EXPECT_EQ(v[16], 0.5) << "no K: the peck cycles' 0.5 mm, as the library would take it";
    EXPECT_EQ(v[17], 0) << "G90: a repeat works the same hole";
    EXPECT_EQ(v[18], 0);
    EXPECT_EQ(v[19], 20) << "the Z where the tool stands";
  }
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 0);
}

TEST_F(MacroTest, CannedCycleIncrementalAndTheSeriesWords) {
  gFakeIndexedPrograms = {9083};
  gMachinePos = {5, 0, 20, 0, 0};
  gModalWords[WORD_F] = 300;
  gModalWords[WORD_P] = 0.5;  // a P of another block is no cycle's dwell
  gModalG[1] = 83;
  gModalG[3] = 91;
  Words({{WORD_X, 2}, {WORD_Y, 1}, {WORD_Z, -5}, {WORD_R, -18}, {WORD_L, 4}, {WORD_K, 1}, {WORD_Q, 3}});
  ASSERT_EQ(PrepMacro(), 0);
  std::vector<double> v = Locals(9083);
  EXPECT_EQ(v[0], 2) << "G91: the word is the distance";
  EXPECT_EQ(v[10], 2);
  EXPECT_EQ(v[11], -3);
  EXPECT_EQ(v[13], 4);
  EXPECT_EQ(v[14], 0);
  EXPECT_EQ(v[15], 3);
  EXPECT_EQ(v[16], 1);
  EXPECT_EQ(v[17], 2) << "G91: each repeat steps on";
  EXPECT_EQ(v[18], 1);
  // The next block of the series keeps R, Z, Q and K; a P given now is kept.
  Words({{WORD_X, 2}, {WORD_P, 0.25}});
  ASSERT_EQ(PrepMacro(), 0);
  v = Locals(9083);
  EXPECT_EQ(v[10], 2);
  EXPECT_EQ(v[11], -3);
  EXPECT_EQ(v[14], 250);
  EXPECT_EQ(v[15], 3);
  EXPECT_EQ(v[16], 1);
  EXPECT_EQ(v[25], -1) << "no spindle code in this run yet";
  // A block with only F (or S) places no hole: nothing is packed or called,
  // and the series goes on with the next hole, which sees the spindle code.
  gFakeLocals.clear();
  Words({{WORD_F, 100}});
  EXPECT_EQ(PrepMacro(), STEP_NOTHING);
  EXPECT_TRUE(Locals(9083).empty());
  gModalM[M_GROUP_SPINDLE] = 4;
  Words({{WORD_X, 2}});
  ASSERT_EQ(PrepMacro(), 0);
  v = Locals(9083);
  EXPECT_EQ(v[10], 2);
  EXPECT_EQ(v[25], 4);
  // The block's own spindle code runs before the hole: the cycle sees it.
  Words({{WORD_X, 2}});
  gBlockM[M_GROUP_SPINDLE] = 3;
  ASSERT_EQ(PrepMacro(), 0);
  EXPECT_EQ(Locals(9083)[25], 3);
}

// What a series of holes refuses before its hole's first move, and what
// begins a series anew.
TEST_F(MacroTest, CannedCycleRefusals) {
  gFakeIndexedPrograms = {9073, 9081, 9082, 9083, 9087, 9088, 9089};
  gMachinePos = {0, 0, 5, 0, 0};
  struct Case {
    const char* name;
    int g;
    std::initializer_list<std::pair<int, double>> words;
    double feed;
    int32_t result;
  };
  const Case cases[] = {
      {"drills", 81, {{WORD_Z, -2}, {WORD_R, 1}}, 100, 0},
      {"no R", 81, {{WORD_Z, -2}}, 100, ERR_CYCLE_NO_R},
      {"no Z", 81, {{WORD_R, 1}}, 100, ERR_CYCLE_NO_Z},
      {"R below Z", 81, {{WORD_Z, -2}, {WORD_R, -8}}, 100, ERR_CYCLE_LEVELS},
      {"R at Z", 81, {{WORD_Z, -2}, {WORD_R, -2}}, 100, 0},
      {"G87 from below", 87, {{WORD_Z, -1}, {WORD_R, -4}, {WORD_Q, 1}}, 100, 0},
      {"G87 R above Z", 87, {{WORD_Z, -4}, {WORD_R, -1}, {WORD_Q, 1}}, 100, ERR_CYCLE_LEVELS},
      {"G87 R at Z", 87, {{WORD_Z, -1}, {WORD_R, -1}, {WORD_Q, 1}}, 100, 0},
      {"G87 no shift", 87, {{WORD_Z, -1}, {WORD_R, -4}}, 100, ERR_CYCLE_NO_Q},
      {"G82 no P", 82, {{WORD_Z, -2}, {WORD_R, 1}}, 100, ERR_CYCLE_NO_P},
      {"G82 P0", 82, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_P, 0}}, 100, 0},
      {"G88 no P", 88, {{WORD_Z, -2}, {WORD_R, 1}}, 100, ERR_CYCLE_NO_P},
      {"G89 no P", 89, {{WORD_Z, -2}, {WORD_R, 1}}, 100, ERR_CYCLE_NO_P},
      {"G89 P", 89, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_P, 0.5}}, 100, 0},
      {"G83 no Q", 83, {{WORD_Z, -2}, {WORD_R, 1}}, 100, ERR_CYCLE_NO_Q},
      {"G73 Q-1", 73, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_Q, -1}}, 100, ERR_CYCLE_NO_Q},
      {"G83 Q", 83, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_Q, 0.5}}, 100, 0},
      {"L0", 81, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_L, 0}}, 100, 0},
      {"L-1", 81, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_L, -1}}, 100, ERR_CYCLE_REPEAT},
      {"L2.5", 81, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_L, 2.5}}, 100, ERR_CYCLE_REPEAT},
      {"L1e10", 81, {{WORD_Z, -2}, {WORD_R, 1}, {WORD_L, 1e10}}, 100, ERR_CYCLE_REPEAT},
      {"F0", 81, {{WORD_Z, -2}, {WORD_R, 1}}, 0, ERR_FEED_NOT_POSITIVE},
      {"F-1", 81, {{WORD_Z, -2}, {WORD_R, 1}}, -1, ERR_FEED_NOT_POSITIVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gPrevModalG[1] = 1;  // a new series
    gModalG[1] = c.g;
    gModalWords[WORD_F] = c.feed;
    gFakeLocals.clear();
    ClearBlock();  // a refused block's words stay marked
    Words(c.words);
    EXPECT_EQ(PrepMacro(), c.result);
    EXPECT_EQ(gFakeLocals.count(MACRO_MOTION_BASE + c.g), c.result == 0 ? 1u : 0u) << "refused: nothing packed";
  }
}

TEST_F(MacroTest, ASeriesBeginsUnsetAfterAnyOtherMotionAndInEachRun) {
  gFakeIndexedPrograms = {9081};
  gMachinePos = {0, 0, 5, 0, 0};
  gModalWords[WORD_F] = 100;
  gModalG[1] = 81;
  Words({{WORD_Z, -2}, {WORD_R, 1}});
  ASSERT_EQ(PrepMacro(), 0);
  Words({{WORD_X, 3}});
  EXPECT_EQ(PrepMacro(), 0) << "the series keeps R and Z";
  gPrevModalG[1] = 0;  // a G0 (or G80's G1) between
  Words({{WORD_X, 3}});
  EXPECT_EQ(PrepMacro(), ERR_CYCLE_NO_R);
  gPrevModalG[1] = 81;
  Words({{WORD_Z, -2}, {WORD_R, 1}});
  ASSERT_EQ(PrepMacro(), 0);
  Interp_ResetCycleSeries(false);  // a fresh main run
  Words({{WORD_X, 3}});
  EXPECT_EQ(PrepMacro(), ERR_CYCLE_NO_R);
  // An auxiliary run (the pause program) keeps its own series; the main
  // run's outlives it.
  Words({{WORD_Z, -2}, {WORD_R, 1}});
  ASSERT_EQ(PrepMacro(), 0);
  gAuxRun = 1;
  Interp_ResetCycleSeries(true);
  Words({{WORD_X, 3}});
  EXPECT_EQ(PrepMacro(), ERR_CYCLE_NO_R);
  gAuxRun = 0;
  Words({{WORD_X, 3}});
  EXPECT_EQ(PrepMacro(), 0);
}

TEST_F(MacroTest, MachineMoveDistancesAndFeeds) {
  gFakeIndexedPrograms = {9053};
  gMachinePos = {100, 0, 0, 0, 0};
  P(63, 3000);
  gModalWords[WORD_F] = 250;
  // G53 alone moves as the G0 or G1 in force, which stays in force: left at
  // G53, the next block of words alone went to machine coordinates.
  struct Alone {
    int before;
    double feed, atFeed;
    int after;
  };
  for (const Alone& c : {Alone{0, 3000, 0, 0}, Alone{1, 250, 1, 1}}) {
    SCOPED_TRACE(c.before);
    gPrevModalG[1] = c.before;
    gModalG[1] = 53;
    Words({{WORD_X, 10}});
    ASSERT_EQ(PrepMacro(), 0);
    const std::vector<double> v = Locals(9053);
    EXPECT_EQ(v[0], -90);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[10], c.feed);
    EXPECT_EQ(v[11], 250);
    EXPECT_EQ(v[12], c.atFeed);
    EXPECT_EQ(gModalG[1], c.after);
  }

  // Under G91 its words could be distances or positions: refused.
  gPrevModalG[1] = 0;
  gModalG[1] = 53;
  gModalG[3] = 91;
  Words({{WORD_X, 10}});
  EXPECT_EQ(PrepMacro(), ERR_NOT_SUPPORTED);
  gModalG[3] = 90;

  // Under an arc or a cycle there is no G0 or G1 to leave in force.
  for (int before : {2, 81}) {
    SCOPED_TRACE(before);
    gPrevModalG[1] = before;
    gModalG[1] = 53;
    Words({{WORD_X, 10}});
    EXPECT_EQ(PrepMacro(), ERR_NOT_SUPPORTED);
    // With an F of its own it moves at that F and stays in force.
    gModalG[1] = 53;
    Words({{WORD_X, 10}, {WORD_F, 700}});
    ASSERT_EQ(PrepMacro(), 0);
    EXPECT_EQ(Locals(9053)[10], 700);
    EXPECT_EQ(gModalG[1], 53);
  }

  gPrevModalG[1] = 0;
  gModalG[1] = 53;
  Words({{WORD_X, 10}, {WORD_F, 800}});
  ASSERT_EQ(PrepMacro(), 0);
  std::vector<double> v = Locals(9053);
  EXPECT_EQ(v[10], 800);
  EXPECT_EQ(v[11], 250);
  EXPECT_EQ(gModalWords[WORD_F], 250) << "a G53 feed does not become the modal feed";
  EXPECT_EQ(v[12], 1) << "at that feed";
  EXPECT_EQ(gModalG[1], 0) << "the G0 in force stays";

  // G53 G0: at rapid whatever F says, and G0 after the block; G53 G1: at the
  // feed, which becomes the modal feed, and G1 after the block.
  for (int with : {0, 1}) {
    SCOPED_TRACE(with);
    gModalG[1] = 53;
    gBlockMachineMove = with;
    Words({{WORD_X, 10}, {WORD_F, 600}});
    ASSERT_EQ(PrepMacro(), 0);
    v = Locals(9053);
    EXPECT_EQ(v[10], with == 0 ? 3000 : 600);
    EXPECT_EQ(v[12], with);
    EXPECT_EQ(gModalG[1], with);
    EXPECT_EQ(gModalWords[WORD_F], 600);
  }
  gModalG[1] = 53;
  gBlockMachineMove = 1;
  gModalWords[WORD_F] = 0;
  Words({{WORD_X, 10}});
  EXPECT_EQ(PrepMacro(), ERR_FEED_NOT_POSITIVE);
  gBlockMachineMove = -1;
}

TEST_F(MacroTest, FourthAxisGoesToTheSlotOfItsLetter) {
  gAxisCount = 4;
  gAxisEnabled[3] = 1;
  gFakeIndexedPrograms = {9053, 9028};
  struct Case {
    double letter;
    std::array<double, 3> slots345;  // #3, #4, #5 of the G53 macro
  };
  for (const Case& c : {Case{5, {0, 0, 30}}, Case{3, {30, 0, 0}}, Case{943, {0, 0, 0}}, Case{kNaN, {0, 0, 0}},
                        Case{-1e30, {0, 0, 0}}}) {
    SCOPED_TRACE(c.letter);
    P(443, c.letter);
    gModalG[1] = 53;
    Words({{WORD_A, 30}});
    ASSERT_EQ(PrepMacro(), 0);
    const std::vector<double> v = Locals(9053);
    EXPECT_EQ(v[3], c.slots345[0]);
    EXPECT_EQ(v[4], c.slots345[1]);
    EXPECT_EQ(v[5], c.slots345[2]);
  }
  // Any other motion macro: the absolute targets, one local per axis.
  P(443, 3);
  gMachinePos = {1, 2, 3, 4, 0};
  gModalG[1] = 28;
  Words({{WORD_Z, 9}});
  ASSERT_EQ(PrepMacro(), 0);
  EXPECT_EQ(FakeCalls_LastArgs("GcProg_SetLocals"), (std::vector<double>{9028, 0, 13}));
  std::vector<double> v = Locals(9028);
  EXPECT_EQ((std::vector<double>(v.begin(), v.begin() + 5)), (std::vector<double>{1, 2, 9, 4, 0}));
  // G28 returns the axes it names (#10 to #12 for X, Y, Z), all without any.
  EXPECT_EQ((std::vector<double>(v.begin() + 10, v.begin() + 13)), (std::vector<double>{0, 0, 1}));
  gModalG[1] = 28;
  Words({{WORD_A, 9}});
  ASSERT_EQ(PrepMacro(), 0);
  v = Locals(9028);
  EXPECT_EQ((std::vector<double>(v.begin() + 10, v.begin() + 13)), (std::vector<double>{1, 1, 1}));
}

TEST_F(MacroTest, ToolChange) {
  gFakeIndexedPrograms = {20000};
  Words({{WORD_T, 5}});
  ASSERT_EQ(PrepMacro(), 0);
  EXPECT_EQ(Locals(20000)[1], 5);

  struct Skip {
    int mode, startLine, displayLine, lineCount, indexRun;
  };
  for (const Skip& s : {Skip{9, 0, 0, 0, 0}, Skip{8, 10, 7, 100, 0}, Skip{8, 10, 100, 7, 1}}) {
    gMachineMode = s.mode;
    gStartLine = s.startLine;
    gDisplayLine = s.displayLine;
    gLineCount = s.lineCount;
    gIndexRun = s.indexRun;
    Words({{WORD_T, 6}});
    EXPECT_EQ(PrepMacro(), -1);
    EXPECT_EQ(Locals(20000)[1], 5);
  }
  gMachineMode = 8;
  gStartLine = 10;
  gDisplayLine = 9;  // shown as line 10: the start line's own block runs
  gIndexRun = 0;
  Words({{WORD_T, 7}});
  ASSERT_EQ(PrepMacro(), 0);
  EXPECT_EQ(Locals(20000)[1], 7);
}

TEST_F(MacroTest, UnindexedMacroGetsNothingAndTheCallGoesOn) {
  gModalG[1] = 81;
  Words({{WORD_X, 1}, {WORD_Z, -1}, {WORD_R, 1}});
  EXPECT_EQ(PrepMacro(), 0);
  EXPECT_EQ(FakeCalls_Count("GcProg_SetLocals"), 1);
  EXPECT_TRUE(gFakeLocals.empty());
}

TEST_F(MacroTest, CircleMacrosNeedARadiusAndGetNoLocals) {
  gFakeIndexedPrograms = {9012};
  gModalG[1] = 12;
  Words({{WORD_I, 0}});
  EXPECT_EQ(PrepMacro(), -1);
  gModalG[1] = 13;
  EXPECT_EQ(PrepMacro(), -1) << "no I at all";
  gModalG[1] = 12;
  Words({{WORD_I, 5}});
  EXPECT_EQ(PrepMacro(), 0);
  gModalG[1] = 102;
  EXPECT_EQ(PrepMacro(), 0);
  EXPECT_EQ(FakeCalls_Count("GcProg_SetLocals"), 0);
}

TEST_F(MacroTest, ModalStepsRunFirstAndTheirErrorsEndTheBlock) {
  gFakeIndexedPrograms = {9081};
  gModalG[1] = 81;
  gModalG[8] = 43;
  gToolLengths[0] = 12;
  gBlockM[3] = 8;
  IoTriple(730, 2, 1, 1);
  Words({{WORD_H, 1}, {WORD_Z, -1}, {WORD_R, 1}});
  ASSERT_EQ(PrepMacro(), 0);
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_QueueOutputs", "Plan_QueueMarker", "GcProg_SetLocals"}));
  EXPECT_EQ(gToolLenOffset[2], 12);

  gModalG[3] = 92;
  gModalG[1] = 81;
  EXPECT_EQ(PrepMacro(), ERR_NOT_SUPPORTED);
  EXPECT_EQ(FakeCalls_Count("GcProg_SetLocals"), 1);
}

// ---- modal steps -------------------------------------------------------------------

// The spindle points along Z: G18 and G19 once put the length on Y or X.
TEST_F(PipelineTest, ToolLengthAlongZInEveryPlaneAndBySign) {
  gToolLengths[1] = 7;
  struct Case {
    int g8, plane;
    double h;
    Five offsets;
  };
  for (const Case& c : {Case{43, 17, 2, {0, 0, 7, 0, 0}}, Case{43, 18, 2, {0, 0, 7, 0, 0}},
                        Case{43, 19, 2, {0, 0, 7, 0, 0}}, Case{44, 17, 2, {0, 0, -7, 0, 0}},
                        Case{43, 17, 0, {0, 0, 0, 0, 0}}, Case{43, 17, kNaN, {0, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(std::to_string(c.g8) + " G" + std::to_string(c.plane) + " H" + std::to_string(c.h));
    gToolLenOffset.fill(0);
    gModalG[8] = c.g8;
    gModalG[2] = c.plane;
    Words({{WORD_H, c.h}});
    ASSERT_EQ(Interp_ToolLength(), 0);
    EXPECT_EQ(gToolLenOffset, c.offsets);
    ClearBlock();
  }
  // A length number past the table applied no length where one was meant.
  gModalG[8] = 43;
  gModalG[2] = 17;
  gToolLenOffset = {1, 2, 3, 4, 5};
  Words({{WORD_H, 17}});
  EXPECT_EQ(Interp_ToolLength(), ERR_NOT_SUPPORTED);
  EXPECT_EQ(gToolLenOffset, (Five{1, 2, 3, 4, 5}));
  ClearBlock();
  gModalG[8] = 49;
  ASSERT_EQ(Interp_ToolLength(), 0);
  EXPECT_EQ(gToolLenOffset, (Five{0, 0, 0, 4, 5})) << "only the axes of the machine";
  EXPECT_EQ(gHNumber, 0);
  gModalG[8] = 45;
  EXPECT_EQ(Interp_ToolLength(), ERR_NOT_SUPPORTED);
}

TEST_F(PipelineTest, ToolLengthFromTheModalHAndIntoTheMove) {
  gToolLengths[2] = 10;
  gModalWords[WORD_H] = 3;
  gModalG[8] = 43;
  Words({{WORD_Z, 0}});
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(gBlockState.hNumber, 3);
  ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
  EXPECT_EQ(gFakeSubmittedSegments[0].end[2], 10) << "Z0 lies one tool length up";
}

// The execution side (and the screen's G43 H field) sees a change of the
// tool length at its place in the stream: a new code, a new H under the same
// code (G43 H1, then G43 H2), or a new work set.
TEST_F(PipelineTest, MarkerOnlyWhenToolLengthOrWorkSetChanges) {
  struct Case {
    int g8, g12, h;
    int markers;
    int hNumber;  // the block state's H in force
  };
  for (const Case& c : {Case{43, 54, 1, 1, 1}, Case{43, 54, 1, 0, 1}, Case{43, 54, 2, 1, 2}, Case{43, 55, 2, 1, 2},
                        Case{49, 56, 2, 1, 0}, Case{49, 56, 2, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.g8) + " " + std::to_string(c.g12) + " H" + std::to_string(c.h));
    FakeCalls_Reset();
    gModalG[8] = c.g8;
    gModalG[12] = c.g12;
    Words({{WORD_H, static_cast<double>(c.h)}});
    ASSERT_EQ(RunBlock(), 0);
    EXPECT_EQ(FakeCalls_Count("Plan_QueueMarker"), c.markers);
    EXPECT_EQ(gBlockState.hNumber, c.hNumber);
  }
  gModalG[8] = 40;
  EXPECT_EQ(Interp_ToolLengthChange(), ERR_NOT_SUPPORTED);
}

TEST_F(PipelineTest, InchesScaleOnlyTheBlocksAxisAndCentreWords) {
  gModalG[6] = 20;
  Words({{WORD_X, 1}, {WORD_F, 100}});
  ASSERT_EQ(RunBlock(), 0);
  ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
  EXPECT_DOUBLE_EQ(gFakeSubmittedSegments[0].end[0], 25.4);
  EXPECT_EQ(gFakeSubmittedSegments[0].feed, 100);
  EXPECT_DOUBLE_EQ(gModalWords[WORD_X], 25.4);
  gModalG[6] = 22;
  EXPECT_EQ(RunBlock(), ERR_NOT_SUPPORTED);
}

// A rotary axis's words are degrees under G20 too (G20 A90 once turned the
// table 2286 degrees), in a move and in G92; a linear fourth axis's are inches.
TEST_F(PipelineTest, InchesLeaveARotaryAxisInDegrees) {
  gAxisCount = 4;
  const int32_t wasRotary = gPlanRotary[3];
  for (const int32_t rotary : {1, 0}) {
    SCOPED_TRACE(rotary);
    gPlanRotary[3] = rotary;
    const double unit = rotary == 1 ? 1.0 : 25.4;
    gFakeSubmittedSegments.clear();
    gMachinePos = {};
    gProgramPos = {};
    gModalG[6] = 20;
    Words({{WORD_X, 1}, {WORD_A, 90}});
    ASSERT_EQ(RunBlock(), 0);
    ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
    EXPECT_DOUBLE_EQ(gFakeSubmittedSegments[0].end[0], 25.4);
    EXPECT_DOUBLE_EQ(gFakeSubmittedSegments[0].end[3], 90 * unit);

    gMachinePos = {0, 0, 0, 100, 0};
    gPrevModalG[12] = 54;
    gModalG[12] = 92;
    Words({{WORD_A, 10}});
    ASSERT_EQ(RunBlock(), -1);
    EXPECT_DOUBLE_EQ(gWorkOffsets[0][3], 100 - 10 * unit - gToolOffset[3]);
    gModalG[12] = 54;
    gPrevModalG[12] = 54;
  }
  gPlanRotary[3] = wasRotary;
}

TEST_F(PipelineTest, CycleCancelFallsBackToFeedMotion) {
  gModalG[1] = 81;
  gModalG[0] = 80;
  Words({{WORD_X, 3}});
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(gModalG[1], 1);
  EXPECT_EQ(gFakeSubmittedSegments.size(), 1u);
  EXPECT_EQ(FakeCalls_Count("Plan_SyncWait"), 0);

  gModalG[1] = 0;  // G0 stays G0
  gModalG[0] = 80;
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(gModalG[1], 0);
}

TEST_F(PipelineTest, CycleCancelWhileTappingFreesTheSpindleAxis) {
  P(79, 1);
  gSpindleAxis = 3;
  gSpindleTapMode = 1;
  gModalG[1] = 84;
  gModalG[0] = 80;
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(gSpindleTapMode.load(), 0);
  EXPECT_EQ(Args("Card_SetAxisIndependent"), (std::vector<double>{3, 1}));
  EXPECT_EQ(FakeCalls_Names({"Plan_SyncWait", "Card_SetAxisIndependent", "Io_PulseReg58", "Plan_SubmitMoves"}),
            (Names{"Plan_SyncWait", "Card_SetAxisIndependent", "Io_PulseReg58", "Plan_SubmitMoves"}));

  gSpindleTapMode = 1;
  gModalG[0] = 80;
  FakeCalls_Script("Plan_SyncWait", {-1});
  EXPECT_EQ(RunBlock(), -1);
  EXPECT_EQ(gSpindleTapMode.load(), 1) << "a skipped wait changes nothing";
}

TEST_F(PipelineTest, UnsupportedModalValuesGive51) {
  for (int group : {3, 6, 8, 12}) {
    SCOPED_TRACE(group);
    const int32_t keep = gModalG[group];
    gModalG[group] = 92 + (group == 12 ? 1 : 0);
    EXPECT_EQ(RunBlock(), ERR_NOT_SUPPORTED);
    gModalG[group] = keep;
    gPrevModalG = gModalG;
  }
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 0);
}

// The shipped library's cycle file holds a program for every canned cycle
// and for nothing else: a cycle added to kCannedCycles without its program
// would stop every run at its first hole with alarm 2, and a program left
// behind by a cycle taken off the list would never run.
TEST(CannedCycleListTest, TheLibraryCycleFileHoldsEachCycleAndNoOther) {
  std::ifstream file(CNC_SOURCE_DIR "/data/nand/slib_cycles.nc");
  ASSERT_TRUE(file.good());
  std::set<int32_t> programs;
  for (std::string line; std::getline(file, line);) {
    if (line.size() > 1 && line[0] == 'O') programs.insert(std::stoi(line.substr(1)));
  }
  std::set<int32_t> cycles;
  for (const CannedCycle& c : kCannedCycles) cycles.insert(MACRO_MOTION_BASE + c.code);
  EXPECT_EQ(programs, cycles);
}

// Every code the modal table puts in a group is one that group's step takes:
// a code added to the table without the step acting on it is refused (51).
TEST_F(PipelineTest, EveryCodeOfTheModalTableIsTakenByItsStep) {
  const ModalG start = gModalG;
  int codes = 0;
  for (const ModalCodes& c : kGGroupCodes) {
    for (int32_t code = c.first; code <= c.last; ++code, ++codes) {
      SCOPED_TRACE(testing::Message() << "G" << code << " in group " << c.group);
      gModalG = start;
      gPrevModalG = start;
      gModalG[static_cast<size_t>(c.group)] = code;
      ClearBlock();
      if (c.group == G_GROUP_NONMODAL && code == 4) Words({{WORD_P, 1}});  // a dwell needs its time
      const bool macro = c.group == G_GROUP_MOTION && code > 3;  // run as program 9000 + G
      EXPECT_NE(macro ? PrepMacro() : RunBlock(), ERR_NOT_SUPPORTED);
    }
  }
  EXPECT_GT(codes, 100);
}

TEST_F(PipelineTest, FeedOfTheMove) {
  P(63, 5000);
  P(61, 40);
  gModalWords[WORD_F] = 300;
  struct Case {
    int g;
    double fixedOn;
    std::vector<std::pair<int, double>> words;
    double feed;
  };
  for (const Case& c : {Case{0, 0, {}, 5000}, Case{0, 0, {{WORD_F, 700}}, 700}, Case{1, 0, {}, 300},
                        Case{1, 0, {{WORD_F, 700}}, 700}, Case{1, 1, {{WORD_F, 700}}, 40},
                        Case{0, 1, {}, 5000}}) {
    gFakeSubmittedSegments.clear();
    P(60, c.fixedOn);
    gModalG[1] = c.g;
    for (auto [w, v] : c.words) Words({{w, v}});
    ASSERT_EQ(Interp_RunBlock(), 0);
    ClearBlock();
    ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
    EXPECT_EQ(gFakeSubmittedSegments[0].feed, c.feed) << c.g << " " << c.fixedOn;
    EXPECT_EQ(gFakeSubmittedSegments[0].motion, c.g);
  }
}

// A feed move at F0 or a negative F stops before it moves (at F0 the axes
// crawled at the planner's least speed and looked hung): G1, an arc, a rapid
// with an F of its own. A rapid without one moves at the machine's rapid
// feed, a block that only sets F moves nothing, and a fixed feed (parameter
// 60) stands in for the program's.
TEST_F(PipelineTest, AFeedMoveAtF0OrANegativeFStopsBeforeItMoves) {
  P(63, 5000);
  P(61, 40);
  struct Case {
    const char* what;
    int g;
    double modalF, fixedOn;
    std::vector<std::pair<int, double>> words;
    int32_t result;
  };
  const Case cases[] = {
      {"G1 X10 F0", 1, 300, 0, {{WORD_X, 10}, {WORD_F, 0}}, ERR_FEED_NOT_POSITIVE},
      {"G1 X10 F-5", 1, 300, 0, {{WORD_X, 10}, {WORD_F, -5}}, ERR_FEED_NOT_POSITIVE},
      {"G1 X10 after F0", 1, 0, 0, {{WORD_X, 10}}, ERR_FEED_NOT_POSITIVE},
      {"G2 X10 I5 F0", 2, 300, 0, {{WORD_X, 10}, {WORD_I, 5}, {WORD_F, 0}}, ERR_FEED_NOT_POSITIVE},
      {"G0 X10 F0", 0, 300, 0, {{WORD_X, 10}, {WORD_F, 0}}, ERR_FEED_NOT_POSITIVE},
      {"G0 X10 after F0", 0, 0, 0, {{WORD_X, 10}}, 0},
      {"G1 F0 alone", 1, 300, 0, {{WORD_F, 0}}, 0},
      {"G1 X10 after F0, fixed feed", 1, 0, 1, {{WORD_X, 10}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFakeSubmittedSegments.clear();
    gMachinePos[0] = 0;
    gProgramPos[0] = 0;
    gModalWords[WORD_F] = c.modalF;
    P(60, c.fixedOn);
    gModalG[1] = c.g;
    for (auto [w, v] : c.words) Words({{w, v}});
    const int32_t r = RunBlock();
    ClearBlock();
    EXPECT_EQ(r, c.result);
    if (c.result != 0) {
      EXPECT_TRUE(gFakeSubmittedSegments.empty()) << "a move was submitted";
      EXPECT_EQ(gMachinePos[0], 0);
    }
  }
  P(60, 0);
}

TEST_F(PipelineTest, ArcBlockAndItsCheck) {
  gModalG[1] = 2;
  Words({{WORD_X, 10}, {WORD_I, 5}});
  ASSERT_EQ(RunBlock(), 0);
  ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
  EXPECT_EQ(gFakeSubmittedSegments[0].kind, COMP_KIND_ARC);
  EXPECT_EQ(gMachinePos[0], 10);

  // An end point without centre or radius is no arc: the next block would
  // cut straight from here. A block without end words is no move.
  gModalG[1] = 2;
  Words({{WORD_X, 20}});
  EXPECT_EQ(RunBlock(), 53);
  EXPECT_EQ(gMachinePos[0], 10);
  ClearBlock();
  gModalG[1] = 2;
  Words({{WORD_F, 300}});
  EXPECT_EQ(RunBlock(), -1);
  EXPECT_EQ(gMachinePos[0], 10);
  // A centre word off the plane: the arc was written for another plane.
  ClearBlock();
  gModalG[1] = 2;
  Words({{WORD_X, 10}, {WORD_I, 5}, {WORD_K, 0}});
  EXPECT_EQ(RunBlock(), 53);
  EXPECT_EQ(gMachinePos[0], 10);
  // One turn at most: a helix of P2 turns went down in one turn.
  ClearBlock();
  gModalG[1] = 2;
  Words({{WORD_X, 10}, {WORD_I, 5}, {WORD_Z, -4}, {WORD_P, 2}});
  EXPECT_EQ(RunBlock(), 51);
  EXPECT_EQ(gMachinePos[2], 0);
  ClearBlock();
  gModalG[1] = 3;
  Words({{WORD_X, 20}, {WORD_I, 1}, {WORD_R, 4}});
  EXPECT_EQ(RunBlock(), 53);
  EXPECT_EQ(FakeCalls_Count("Plan_SubmitMoves"), 1);
}

// ---- order and early ends ------------------------------------------------------------

TEST_F(PipelineTest, StepsRunInOrder) {
  gToolLengths[0] = 2;
  gWorkOffsets[2] = {1, 1, 1, 0, 0};
  IoTriple(730, 2, 1, 1);
  P(92, 1);
  gBlockM[3] = 8;
  gModalG[8] = 43;
  gModalG[12] = 55;
  Words({{WORD_H, 1}, {WORD_X, 5}});
  ASSERT_EQ(RunBlock(), 0);
  EXPECT_EQ(FakeCalls_Names(), (Names{"Plan_QueueOutputs", "Plan_QueueDwell", "Plan_QueueMarker", "CutComp_Begin",
                                      "CutComp_Process", "Plan_SubmitMoves"}));
  // The compensation saw the state after the offset and position steps.
  ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
  const CompSegment& s = gFakeSubmittedSegments[0];
  EXPECT_EQ(s.state.workOffsetNow[0], 1);
  EXPECT_EQ(s.state.toolLenOffsetNow[2], 2);
  EXPECT_EQ(s.state.hNumber, 1);
  EXPECT_EQ(s.start, (Five{0, 0, 0, 0, 0}));
  EXPECT_EQ(s.end, (Five{6, 0, 0, 0, 0})) << "X5 in G55 with X offset 1";
  EXPECT_EQ(gMachinePos, (Five{6, 0, 0, 0, 0}));
  EXPECT_EQ(gCompRingCount, 0);
}

TEST_F(PipelineTest, ANonZeroStepEndsTheBlock) {
  struct Case {
    const char* name;
    const char* failing;  // call whose scripted result fails
    int result;
    const char* lastCall;  // the last call the block makes
  };
  for (const Case& c : {Case{"outputs", "Plan_QueueOutputs", 101, "Plan_QueueOutputs"},
                        Case{"dwell", "Plan_QueueDwell", 8, "Plan_QueueDwell"},
                        Case{"marker", "Plan_QueueMarker", -2, "Plan_QueueMarker"},
                        Case{"begin", "CutComp_Begin", 52, "CutComp_Begin"},
                        Case{"process", "CutComp_Process", 57, "CutComp_Process"},
                        Case{"submit", "Plan_SubmitMoves", 8, "Plan_SubmitMoves"}}) {
    SCOPED_TRACE(c.name);
    FakeCalls_Reset();
    gCompRingCount = 0;
    IoTriple(730, 2, 1, 1);
    P(92, 1);
    gBlockM[3] = 8;
    gModalG[8] = gPrevModalG[8] == 43 ? 49 : 43;  // a change every time: one marker
    Words({{WORD_X, 1}});
    FakeCalls_Script(c.failing, {c.result});
    ASSERT_EQ(RunBlock(), c.result);
    ASSERT_FALSE(gFakeCalls.empty());
    EXPECT_EQ(gFakeCalls.back().name, c.lastCall);
    EXPECT_EQ(gProgOutputMask.load() & 4u, 4u) << "queued outputs stay";
    // Reset as a new run would.
    gBlockM.fill(-1);
    ClearBlock();
    gPrevModalG = gModalG;
  }
}

TEST_F(PipelineTest, RingFullIsError55AndStopsBeforeTheMachinePosition) {
  // The move is built in the ring's next slot: a full ring keeps its five
  // held entries as they are, and the block's own error comes first.
  for (int n = 0; n < COMP_RING_SIZE; ++n) gCompRing[static_cast<size_t>(n)].seg.feed = 100 + n;
  gCompRingCount = COMP_RING_SIZE;
  Words({{WORD_X, 8}});
  EXPECT_EQ(RunBlock(), 55);
  EXPECT_EQ(gMachinePos[0], 0);
  EXPECT_EQ(FakeCalls_Count("CutComp_Begin"), 0);
  ClearBlock();
  gModalG[1] = 2;
  Words({{WORD_X, 20}});  // an arc end without centre or radius
  EXPECT_EQ(RunBlock(), 53);
  for (int n = 0; n < COMP_RING_SIZE; ++n) EXPECT_EQ(gCompRing[static_cast<size_t>(n)].seg.feed, 100 + n) << n;
  EXPECT_EQ(gCompRingCount, COMP_RING_SIZE);

  // A slot left by earlier moves holds nothing of them when the next one is
  // built there: a line has no centre, radius or element.
  ClearBlock();
  for (CompRingEntry& e : gCompRing) {
    e.seg.centre = {7, 7};
    e.radius = 7;
    e.geom = {7, 7, 7};
    e.state = COMP_ACTIVE;
    e.seg.end = {7, 7, 7, 7, 7};
  }
  gCompRingCount = 0;
  gModalG[1] = 1;
  Words({{WORD_X, 8}});
  ASSERT_EQ(RunBlock(), 0);
  ASSERT_EQ(gFakeSubmittedSegments.size(), 1u);
  const CompSegment& s = gFakeSubmittedSegments[0];
  EXPECT_EQ(s.centre, (std::array<double, 2>{0, 0}));
  EXPECT_EQ(s.end, (Five{8, 0, 0, 0, 0}));
  const CompRingEntry& built = gCompRing[static_cast<size_t>(CutComp_RingIndex(1))];
  EXPECT_EQ(built.radius, 0);
  EXPECT_EQ(built.geom, (std::array<double, 3>{0, 0, 0}));
}

}  // namespace

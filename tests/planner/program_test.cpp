// A program file run through the interpreter into the planner: the real run
// entry, parser, executor, block pipeline, motion preparation and cutter
// compensation hand their moves to the real move submission and line
// planner. A preview run draws every line, leaves the queue empty and writes
// the extent file; a real run leaves the expected node chain.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/seg_plan.h"
#include "planner/seg_queue.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/fake_simview.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"
#include "tests/support/screen_hooks.h"

namespace {

constexpr const char* kRunFile = "/mnt/nand1-1/part.nc";
constexpr const char* kPreviewText = " extents saved";

// N4 is a counter-clockwise quarter circle about (20, 10) from (20, 0) to
// (30, 10). Feed moves reach X 0..30, Y 0..30, Z -1 only.
constexpr const char* kProgram =
    "G90 G17 G0 Z5\n"
    "G1 Z-1 F500\n"
    "X20\n"
    "G3 X30 Y10 J10\n"
    "G1 Y30\n"
    "X0\n"
    "G0 Z5\n"
    "M30\n";

void SetParam(int n, double v) { gParamTable[static_cast<size_t>(n)].value = v; }

class ProgramRunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    VirtualClock_Reset();
    FakeCalls_Reset();
    FakeSimView_Reset();
    TestHooks_Run();   // the view's reset and a preview's nodes reach the recording view
    TestHooks_Plan();
    for (auto& r : gParamTable) r.value = 0.0;
    for (int p : {PARAM_LIMIT_Z_UP, PARAM_LIMIT_Z_DOWN, PARAM_LIMIT_X, PARAM_LIMIT_Y, PARAM_LIMIT_AXIS4,
                  PARAM_LIMIT_AXIS5}) {
      SetParam(p, 1e6);
    }
    SetParam(PARAM_CHORD_TOLERANCE, 0.01);
    gFakePlanPara = PlanPara{};
    gFakePlanPara.pulsesPerUnit = {1000, 1000, 800, 1000, 1000};
    gFakePlanPara.queueCapacity = SEGMENT_QUEUE_CAPACITY;
    gFakePlanPara.nodeAccel = 800;
    gFakePlanPara.minSpeed = PLAN_MIN_SPEED;
    gFakePlanPara.resumeMode = 1;
    gStopRequest = 0;
    Run_ClearRequest();
    gAuxRun = 0;
    gRunResume = 0;
    gPosFileWanted = 0;
    gStartLine = 0;
    gStreamGo = 0;
    Test_SetPauseRequest(PauseRequest::None);
    Test_SetRunState(RunState::Running);
    gMachineModeAfterRun = 0;
    gAxisCount = 3;
    for (auto& d : gLastAxisDir) d = 1;
    gLangTexts[125].text = const_cast<char*>(kPreviewText);
    GcProg_Clear();
    SegQueue_Clear();
  }
  void TearDown() override {
    GcLex_Close();
    GcProg_Clear();
    SegQueue_Clear();
    gLangTexts[125].text = nullptr;
    SandboxTest::TearDown();
  }

  void RunMain(int mode) {
    WriteFile(kRunFile, kProgram);
    gMachineMode = mode;
    std::memset(gProgramPath, 0, sizeof gProgramPath);
    std::strncpy(gProgramPath, kRunFile, sizeof gProgramPath - 1);
    Run_Request({});
    Interp_RunThreadPoll();
  }

  std::vector<double> PosFile() {
    std::vector<uint8_t> bytes = ReadBytes(GcProg_PosFilePath(kRunFile));
    std::vector<double> out;
    if (bytes.size() != POS_FILE_SIZE) return out;
    for (size_t i = 0; i < 7; ++i) {
      double v = 0;
      std::memcpy(&v, bytes.data() + 4 + 8 * i, 8);
      out.push_back(v);
    }
    return out;
  }
};

TEST_F(ProgramRunTest, PreviewDrawsEachLineAndWritesTheExtentFile) {
  RunMain(9);
  EXPECT_EQ(SegQueue_Count(), 0);
  std::set<int> lines;
  int chords = 0;
  for (const FakeDrawnNode& d : FakeSimView_Drawn()) {
    lines.insert(d.line);
    chords += d.line == 4 ? 1 : 0;
  }
  EXPECT_EQ(lines, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_GT(chords, 5);
  EXPECT_EQ(static_cast<int>(FakeSimView_Drawn().size()), 6 + chords);

  // Widths X 30, Y 30 (the arc's chords may dip half a pulse below Y 0),
  // then the zero offsets from the lowest corner (work zero 0: 0, 0, 0 - -1)
  // and the Z extent 0.
  const std::vector<double> v = PosFile();
  ASSERT_EQ(v.size(), 7u);
  EXPECT_NEAR(v[0], 30, 1e-9);
  EXPECT_NEAR(v[1], 30, 0.0006);
  EXPECT_NEAR(v[3], 0, 1e-9);
  EXPECT_NEAR(v[4], 0, 0.0006);
  EXPECT_DOUBLE_EQ(v[5], 1);
  EXPECT_DOUBLE_EQ(v[6], 0);
}

TEST_F(ProgramRunTest, RunLeavesTheNodeChain) {
  SetParam(PARAM_BACKLASH_ON + 0, 1);
  SetParam(PARAM_BACKLASH + 0, 0.02);
  SetParam(PARAM_BACKLASH_SPEED, 400);
  RunMain(8);
  struct Expect {
    uint8_t kindFlags;
    int32_t steps;
    int32_t backlash;
    int32_t line;
  } expected[] = {
      {0x21, 4000, 0, 1},   // rapid Z
      {0x23, 4800, 0, 2},   // feed Z
      {0x03, 20000, 0, 3},  // feed X
      {0x02, 14142, 0, 4},  // native arc, counter-clockwise, XY
      {0x13, 20000, 0, 5},  // feed Y
      {0x03, 20, 1, 6},     // X reverses after the arc ended moving +X
      {0x03, 30000, 0, 6},
      {0x21, 4800, 0, 7},
  };
  std::vector<SegmentNode*> v;
  for (SegmentNode* n = SegQueue_Head(); n; n = n->next.load()) v.push_back(n);
  ASSERT_EQ(v.size(), std::size(expected));
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i]->kindFlags, expected[i].kindFlags) << i;
    EXPECT_EQ(v[i]->steps, expected[i].steps) << i;
    EXPECT_EQ(v[i]->backlash, expected[i].backlash) << i;
    EXPECT_EQ(v[i]->block.line, expected[i].line) << i;
  }
  EXPECT_DOUBLE_EQ(v[5]->delta[0], -0.02);
  EXPECT_DOUBLE_EQ(v[3]->radius, 10);
  EXPECT_TRUE(FakeSimView_Drawn().empty());
}

}  // namespace

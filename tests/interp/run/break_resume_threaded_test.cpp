// A resume on the streaming thread against a parameter commit on the GUI
// thread: while no run is requested both reach the live offset tables (the
// resume reloads and reads them for the return move and restores the
// block's, the commit selects the tool's offsets), and only the tables' lock
// keeps the two apart.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/run/break_resume.h"
#include "interp/run/breakpoints.h"
#include "planner/seg_queue.h"
#include "platform/fmt.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/support/sandbox.h"

namespace {

class BreakResumeThreaded : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    for (auto& r : gParamTable) r.value = 0.0;
    gAxisCount = 3;
    for (auto& e : gAxisEnabled) e = 1;
    gFakePlanPara = PlanPara{};
    gFakePlanPara.pulsesPerUnit = {1000, 1000, 1000, 1000, 1000};
    Run_ClearRequest();
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/a.nc");
    FakeCalls_Reset();
    SegQueue_Clear();
  }
  void TearDown() override {
    Run_ClearRequest();
    SegQueue_Clear();
    SandboxTest::TearDown();
  }
};

// The operator commits parameters (tool 1 or 2 of the table, each with its
// own X offset) again and again while the machine resumes a paused run
// again and again; every resume moves back and restores its block, and the
// resumed run's first position reads the tables as the request left them
// (a selection either ends before the restore or waits for the run).
TEST_F(BreakResumeThreaded, ResumeWhileTheGuiSelectsToolOffsets) {
  Param_Set(PARAM_MACHINE_POS, 123.4567);
  Param_Set(PARAM_WORK_SETS + 5, 100);
  Param_Set(PARAM_TOOL_COUNT, 20);
  Param_Set(PARAM_TOOL_TABLE_X, 1.5);      // tool 1
  Param_Set(PARAM_TOOL_TABLE_X + 1, 2.5);  // tool 2
  BlockState s{};
  s.prevG.fill(-1);
  s.prevG[1] = 1;
  s.prevG[2] = 17;
  s.prevG[8] = 49;
  s.prevG[12] = 54;
  s.modalM = {-1, -1, 3, 8, -1};
  s.line = 12;
  s.offset = 345;
  s.machinePos = {110, 0, 0, 0, 0};
  s.compPoint = {110, 0};
  s.workOffset = {100, 0, 0, 0, 0};
  Break_Save(s, 1);

  std::atomic<bool> done{false};
  std::thread gui([&] {
    for (int i = 0; !done.load(); ++i) {
      Param_Set(PARAM_TOOL, i % 2 + 1);
      Offsets_SelectToolOffsets();
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int resumes = 0;
  while (std::chrono::steady_clock::now() < end || resumes < 20) {
    Run_ClearRequest();  // paused: the parse has ended
    ASSERT_EQ(Break_Resume(1), 0) << resumes;
    ASSERT_EQ(gRunRequest.load(), 1);
    Interp_ProgramPosition();  // the resumed run's first block
    EXPECT_DOUBLE_EQ(gProgramPos[0], 10) << "the program position of the saved block";
    ++resumes;
  }
  done = true;
  gui.join();
  const double x = gToolOffset[0];
  EXPECT_TRUE(x == 1.5 || x == 2.5) << x;
}

}  // namespace

// The work list's next program against the GUI: the control loop's end of a
// run writes the program path on its own thread while the main loop's pass
// shows it every few passes; the path's lock orders the two.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/control/control_loop.h"
#include "core/control/status_poll.h"
#include "core/periph/usb_disk.h"
#include "interp/run/run_thread.h"
#include "planner/seg_queue.h"
#include "platform/paths.h"
#include "tests/core/io_fixture.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/fake_work_list.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"
#include "tests/support/screen_hooks.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

class WorkListThreaded : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    Status_ResetPollState();
    FakeCalls_Reset();
    FakeWorkList_Reset();
    TestHooks_Control();
    gFakePlanPara.queueCapacity = SEGMENT_QUEUE_CAPACITY;
    SegQueue_Clear();
    gUsbCount = 1;
    gRunFilePath[0] = '\0';
    Run_SetProgramPath("/mnt/nand1-1/part.nc");
    SetParams({{61, 1500}, {85, 1000}, {226, 50}});
    // The list's programs are there: a next program that is not would
    // stop the list with the open alarm.
    root_ = Test_MakeTempDir();
    std::filesystem::create_directories(root_ + "/mnt/nand1-1");
    for (const char* name : {"first_program_of_the_list.nc", "second.nc"})
      std::ofstream(root_ + "/mnt/nand1-1/" + name) << "G0 X1\n";
    Path_SetRoot(root_);
  }
  void TearDown() override {
    Path_SetRoot("");
    Test_RemoveTree(root_);
    gWorkListRunning = 0;
    SegQueue_Clear();
    IoCardTest::TearDown();
  }
  std::string root_;
};

// Program ends one after another, each starting the list's next program,
// while the GUI thread reads the path; every path read is one the list gave
// (never a mix of two).
TEST_F(WorkListThreaded, NextProgramWhileTheGuiShowsThePath) {
  const std::string a = "/mnt/nand1-1/first_program_of_the_list.nc";
  const std::string b = "/mnt/nand1-1/second.nc";
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread gui([&] {
    while (!done.load()) {
      const std::string shown = Run_ProgramPath();
      if (shown != a && shown != b && shown != "/mnt/nand1-1/part.nc") ++torn;
    }
  });
  ControlLoopState st;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int runs = 0;
  while (std::chrono::steady_clock::now() < end || runs < 20) {
    SegQueue_Clear();
    SegmentNode* n = SegQueue_Append();
    n->kindFlags = SEG_KIND_LINE | SEG_KIND_FEED;
    n->feed = 100;
    n->block.line = 1;
    SegQueue_SetReady(n);
    SegQueue_MarkHead();
    gProgramRunning = 1;
    gExecNodeCount = 0;
    gMachineMode = MODE_RUN;
    Test_SetRunState(RunState::Running);
    Run_ClearRequest();
    gWorkListRunning = 1;
    FakeWorkList_Queue(runs % 2 == 0 ? a : b);
    SimCard_Update([](SimCardState& s) {
      Sim_ReadWord(s, -1, 0) = 1 | (1u << 9);
      Sim_SetRead32(s, -1, 16, 1);
    });
    Status_ControlTick(st);  // the run ends and the next one is requested
    ASSERT_EQ(gRunRequest.load(), 1) << runs;
    ++runs;
  }
  done = true;
  gui.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(Run_ProgramPath(), runs % 2 == 1 ? a : b);
}

}  // namespace

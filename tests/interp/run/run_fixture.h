// Test fixture for program runs: the real run entry, executor, jumps, parser,
// scanner and index over files in the sandbox, with a recording block
// pipeline and recording planner, motion and output neighbours. Runs are
// requested through the run-request words and taken by one poll of the
// program-run thread.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/control_loop.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "interp/exec/block_state.h"
#include "interp/exec/executor.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_block_pipeline.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"

#include "planner/seg_queue.h"

#include "interp/cutcomp/cutcomp.h"
#include "tests/support/screen_hooks.h"

inline constexpr const char* RUN_FILE = "/mnt/nand1-1/run.nc";
inline constexpr const char* PREVIEW_TEXT = " extents saved";

class RunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    VirtualClock_Reset();
    TestHooks_Run();  // the tool path view's reset reaches the recording view
    FakeCalls_Reset();
    gFakePipelineRows.clear();
    gFakePipelineHook = nullptr;
    gRaisedAlarms.clear();
    for (auto& r : gParamTable) r.value = 0.0;
    gFakePlanPara = PlanPara{};
    gFakePlanPara.resumeMode = 1;  // parameter 76: index pass before main runs
    gFakePlanPara.startProg = 0;   // parameter 77
    gStopRequest = 0;
    Run_ClearRequest();
    gAuxRun = 0;
    gRunResume = 0;
    gPosFileWanted = 0;
    gStartLine = 0;
    gStreamGo = 0;
    Test_SetPauseRequest(PauseRequest::None);
    Test_SetRunState(RunState::Running);
    gMachineMode = 8;
    gMachineModeAfterRun = 0;
    gBreakSlot = 0;
    gAxisCount = 3;
    gExecToolLenNumber = 0;
    gExecToolLenMode = 49;
    gCompRingCount = 0;
    gPosFileWord = 0;
    gLangTexts[125].text = const_cast<char*>(PREVIEW_TEXT);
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

  // A library file "/mnt/nand1-1/slib<name>" indexed with all written so far.
  void Library(std::string_view name, std::string_view text) {
    WriteFile("/mnt/nand1-1/slib" + std::string(name), text);
    GcProg_IndexLibraries();
  }

  static void SetPath(char (&dst)[PATH_TEXT_SIZE], const char* path) {
    std::memset(dst, 0, sizeof dst);
    std::strncpy(dst, path, sizeof dst - 1);
  }

  // One main run of the text as the run file, taken by one thread poll.
  void RunMain(std::string_view text) {
    WriteFile(RUN_FILE, text);
    RequestMain(RUN_FILE);
  }
  void RequestMain(const char* path) {
    SetPath(gProgramPath, path);
    gAuxRun = 0;
    Run_Request({});
    Interp_RunThreadPoll();
  }
  void RunAux(std::string_view text) {
    WriteFile(RUN_FILE, text);
    SetPath(gAuxProgramPath, RUN_FILE);
    gAuxRun = 1;
    Run_Request({});
    Interp_RunThreadPoll();
  }

  static PipelineRow Row(int line, int prog, std::string words, int kind = STMT_BLOCK) {
    return PipelineRow{kind, line, prog, std::move(words)};
  }

  static std::vector<int> AlarmCodes() {
    std::vector<int> codes;
    for (const RaisedAlarm& a : gRaisedAlarms) codes.push_back(a.code);
    return codes;
  }

  // Byte offset of the 1-based line in the text.
  static int OffsetOfLine(std::string_view text, int line) {
    size_t pos = 0;
    for (int l = 1; l < line; ++l) pos = text.find('\n', pos) + 1;
    return static_cast<int>(pos);
  }
};

// Run harness (see run_harness.h).
#include "tests/support/run_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/control/control_loop.h"
#include "core/control/jog.h"
#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "interp/parse/prog_index.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"
#include "platform/clock.h"
#include "platform/fmt.h"
#include "platform/paths.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_records.h"
#include "platform/sim_spindle.h"
#include "platform/threads.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_hooks.h"
#include "tools/nand_table.h"

#ifndef CNC_SOURCE_DIR
#error "the harness reads data/nand/params.txt of the source tree: define CNC_SOURCE_DIR"
#endif

namespace {

// Changes to the default parameter set: X, Y and Z at 800, 1000 and 400
// pulses per unit (the shipped set has them equal; distinct ones show a
// swapped axis), work set 1 at machine zero (work and card positions then
// agree), no switching delays (so the only dwell is the program's), no
// approach lift, room above Z 5.
constexpr std::pair<int, double> kOverrides[] = {{1, 800},  {2, 1000}, {3, 400}, {305, 0}, {306, 0}, {307, 0},
                                                 {81, 0},   {89, 0},   {92, 0},  {94, 0},  {90, 0},  {168, 50}};

std::string LoadParameterFiles() {
  std::ifstream in(std::string(CNC_SOURCE_DIR) + "/data/nand/params.txt");
  if (!in) return "data/nand/params.txt not readable";
  std::stringstream text;
  text << in.rdbuf();
  NandTable table;
  std::string error;
  if (!NandTable_Parse(text.str(), table, error)) return "params.txt: " + error;
  for (const auto& [n, v] : kOverrides) {
    table.values[static_cast<size_t>(n)] = v;
    table.listed[static_cast<size_t>(n)] = true;
  }
  if (!NandTable_WriteFiles(table, Path_Map("/mnt/nand1-1"))) return "parameter files not written";
  return "";
}

void ResetRunWords() {
  gStopRequest = 0;
  Run_ClearRequest();
  gAuxRun = 0;
  gRunAbort = 0;
  gStreamGo = 0;
  gProgramRunning = 0;
  gMachineMode = 0;
  gMachineModeAfterRun = 0;
  gRunResume = 0;
  gStartLine = 0;
  gPosFileUpdate = 0;
  gPosFileWanted = 0;
  gWorkListRunning = 0;
  gExecNodeCount = 0;
  gFeedOverride = gRapidOverride = gSpindleOverride = 100;
  gBreakSlot = 1;
  Test_SetRunState(RunState::Idle);
  Test_SetPauseRequest(PauseRequest::None);
  for (auto& e : gAxisEnabled) e = 1;
}

}  // namespace

void* RunHarness::ControlThread(void* self) {
  auto* h = static_cast<RunHarness*>(self);
  ControlLoopState st;
  while (!h->threads_.quitControl.load()) {
    Status_ControlTick(st);
    Clock_SleepMs(CONTROL_TICK_MS);
  }
  return nullptr;
}

void RunHarness::IndexLibrary(const std::string& extraPrograms) {
  std::ifstream in(std::string(CNC_SOURCE_DIR) + "/data/nand/slib0.nc");
  std::stringstream text;
  text << in.rdbuf();
  std::ofstream(Path_Map("/mnt/nand1-1/slib0.nc")) << text.str() << extraPrograms;
  GcProg_IndexLibraries();
}

std::string RunHarness::Start() {
  if (started_) return "started twice";
  if (std::string e = LoadParameterFiles(); !e.empty()) return e;
  std::ofstream(Path_Map(HARNESS_PAUSE_PROGRAM)) << "M9\n";

  HarnessClock_Reset();
  SimCardConfig cfg;
  cfg.boardModel = BoardVariantA;  // three axes
  HarnessClock_ConfigureCard(cfg);
  SimCard_Reset(cfg);
  if (SimRecords_Install() != 0 || SimIo_Install() != 0 || SimSpindle_Install() != 0) return "card models";
  gMotionFd = 0;
  if (Card_Open() != 0) return "card did not open";
  Card_ReadBoardInfo();

  ResetRunWords();
  Param_LoadSettingFile();
  if (Param_LoadCoordinateFile() < 0) return "coordinate file";
  SegQueue_Clear();
  Plan_ResetLookAhead();
  Status_ResetPollState();
  Card_ApplyParameters();
  Jog_CoupleAxes();
  Card_ApplyParameters();
  Status_Poll();
  TestHooks_ProgramRun();  // a program's boxes and the tool path view of a run and a preview

  // Normal priority: between runs the clock runs free and the control loop
  // polls without sleeping, which a real-time thread would do at the cost of
  // every other thread on a machine with few cores.
  Thread_SetRealtimeAllowed(false);
  HarnessClock_Begin(3);  // control loop, streaming, program run
  if (std::string e = threads_.Start(ControlThread, this, HarnessClock_End); !e.empty()) return e;
  started_ = true;
  return "";
}

void RunHarness::Stop() {
  if (!started_) return;
  started_ = false;
  threads_.Stop(HarnessClock_End, RunEnded);
}

void RunHarness::StartMainRun(const std::string& targetPath, ModeRequest mode, int modeAfterRun) {
  Jog_CoupleAxes();
  gMachineModeAfterRun = modeAfterRun;
  Run_Request({.path = targetPath.c_str(),
               .resetRunState = true,
               .resume = 0,
               .startLine = 0,
               .posFileUpdate = 1,
               .posFileWanted = 1,
               .mode = mode});
}

bool RunHarness::WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const int64_t end = Clock_MonoUs() + static_cast<int64_t>(limit.count()) * 1000;
  const auto realEnd = std::chrono::steady_clock::now() + std::max<std::chrono::milliseconds>(limit, HARNESS_REAL_LIMIT);
  while (!pred()) {
    if (Clock_MonoUs() > end || std::chrono::steady_clock::now() > realEnd) return false;
    Clock_SleepMs(1);
  }
  return true;
}

void RunHarness::Sleep(std::chrono::milliseconds time) { Clock_SleepMs(time.count()); }

bool RunHarness::RunEnded() {
  return gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gStreamGo.load() == 0 && Run_State() == -1.0;
}

std::array<int32_t, 3> RunHarness::CardPositions() {
  std::array<int32_t, 3> p{};
  SimCard_Update([&p](SimCardState& s) {
    for (int a = 0; a < 3; ++a) p[static_cast<size_t>(a)] = Sim_Position(s, a);
  });
  return p;
}

uint32_t RunHarness::CardBegunNodes() {
  uint32_t n = 0;
  SimCard_Update([&n](SimCardState& s) { n = (static_cast<uint32_t>(Sim_ReadWord(s, -1, 17)) << 16) | Sim_ReadWord(s, -1, 16); });
  return n;
}

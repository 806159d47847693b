// Virtual-time rig (see virtual_rig.h).
#include "tests/support/virtual_rig.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/control/control_loop.h"
#include "core/control/jog.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_file.h"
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
#include "tests/fakes/lockstep_clock.h"
#include "tests/support/run_words.h"
#include "tests/support/screen_hooks.h"
#include "tools/nand_table.h"

#ifndef CNC_SOURCE_DIR
#error "the rig installs data/nand of the source tree: define CNC_SOURCE_DIR"
#endif

namespace fs = std::filesystem;

namespace {

// Start adds the caller's extraParticipants to this count for LockstepClock_Begin, so two extra
// threads make 5. The test thread is left out because it polls in real time.
constexpr int kParticipants = 3;  // control loop, streaming, program run

// The run harness's changes to the default set: work set 1 at machine zero
// (work and card positions agree), no switching delays (the only dwells are
// the program's), no lift before a resume, room above Z 5.
constexpr std::pair<int, double> kOverrides[] = {{305, 0}, {306, 0}, {307, 0}, {81, 0}, {89, 0},
                                                 {92, 0},  {94, 0},  {90, 0},  {168, 50}};

// Copies the regular files directly inside data/nand, without subfolders. params.txt is left out
// because WriteParameterFiles turns it into the controller's parameter files. If the folder cannot
// be opened, the loop has no entries and ec still holds the error at the last return.
std::string InstallNandData() {
  const fs::path from = fs::path(CNC_SOURCE_DIR) / "data" / "nand";
  const fs::path to = Path_Map("/mnt/nand1-1");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    if (!entry.is_regular_file() || entry.path().filename() == "params.txt") continue;
    fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot install " + entry.path().filename().string();
  }
  return ec ? "data/nand not readable" : "";
}

std::string WriteParameterFiles(const RigOptions& options) {
  std::ifstream in(fs::path(CNC_SOURCE_DIR) / "data" / "nand" / "params.txt");
  if (!in) return "data/nand/params.txt not readable";
  std::stringstream text;
  text << in.rdbuf();
  NandTable table;
  std::string error;
  if (!NandTable_Parse(text.str(), table, error)) return "params.txt: " + error;
  auto put = [&table](int n, double v) {
    // Only numbers 0 to 999 go into the files. Start sets the caller's numbers from 1000 up with
    // Param_Set, once the files are loaded.
    if (n < 0 || n >= 1000) return;
    table.values[static_cast<size_t>(n)] = v;
    table.listed[static_cast<size_t>(n)] = true;
  };
  // The order decides who wins: the caller's values are put last, so {168, 20} in options.params
  // replaces the 50 set here.
  for (const auto& [n, v] : kOverrides) put(n, v);
  for (const auto& [n, v] : options.params) put(n, v);
  if (!NandTable_WriteFiles(table, Path_Map("/mnt/nand1-1"))) return "parameter files not written";
  return "";
}

// Words a previous rig in the same process may have left behind.
void ResetWords() {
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
  gProgOutputMask = 0;
  gProgOutputBits = 0;
  for (auto& v : gSystemVars) v = 0.0;
  // Set after the loop that zeroes the system variables: RunEnded takes only -1 as idle, so a
  // state of 0 would look like a run under way.
  Test_SetRunState(RunState::Idle);
  for (auto& e : gAxisEnabled) e = 1;
  gCommonVars.fill(0.0);
  gLastAlarm = -1;
  Alarm_SetPrefix("");
  GcProg_Clear();
}

}  // namespace

std::string VirtualRig::SourceDir() { return CNC_SOURCE_DIR; }

void* VirtualRig::ControlThread(void* self) {
  auto* rig = static_cast<VirtualRig*>(self);
  ControlLoopState st;
  while (!rig->threads_.quitControl.load()) {
    // Before the tick: the tick that sees the end record stops the card,
    // which clears its end bit.
    rig->SampleCard();
    // One tick of the real control loop; st lives as long as the thread, so it carries over from
    // tick to tick.
    Status_ControlTick(st);
    rig->SampleCard();
    if (rig->tickObserver_) rig->tickObserver_();
    // Counted last, after the observer, so a higher count tells RunSettled that the whole tick is
    // done.
    rig->ticks_.fetch_add(1);
    Clock_SleepMs(CONTROL_TICK_MS);
  }
  return nullptr;
}

void VirtualRig::SampleCard() {
  if (recording_.load()) {
    const AxisUnits at = MachinePosition();
    // The test thread clears and copies path_ under the same lock.
    std::lock_guard lock(pathMutex_);
    // Exact comparison of doubles works here: equal pulse counts divided by the same scale give
    // equal values. An axis at rest therefore adds no points.
    if (path_.empty() || path_.back() != at) path_.push_back(at);
  }
  const SimRecordsStats card = SimRecords_Stats();
  // 0 means "not taken yet", so each time is stored once per run, until BeginRun clears both. The
  // end is accepted only after a start has been seen. Both times are as coarse as the control tick
  // that samples them.
  if (cardStartUs_.load() == 0 && card.running && card.begunNodes > 0) cardStartUs_ = Clock_MonoUs();
  if (cardStartUs_.load() != 0 && cardEndUs_.load() == 0 && card.endReached) cardEndUs_ = Clock_MonoUs();
}

std::string VirtualRig::Start(const RigOptions& options) {
  if (started_) return "started twice";
  tickObserver_ = options.tickObserver;
  // The clock goes back to its start before the card boots, because the card runs in virtual time.
  LockstepClock_Reset();
  if (std::string e = InstallNandData(); !e.empty()) return e;
  if (std::string e = WriteParameterFiles(options); !e.empty()) return e;

  SimCardConfig cfg;
  cfg.boardModel = options.boardModel;
  cfg.time = SimTime::Virtual;
  SimCard_Reset(cfg);
  if (SimRecords_Install() != 0 || SimIo_Install() != 0 || SimSpindle_Install() != 0) return "card models";
  gMotionFd = 0;
  if (Card_Open() != 0) return "card did not open";
  Card_ReadBoardInfo();

  // Cleared before the load calls below, so that nothing they set is wiped again.
  ResetWords();
  Param_LoadSettingFile();
  if (Param_LoadCoordinateFile() < 0) return "coordinate file";
  // These are the numbers WriteParameterFiles skipped. They are set after both loads, so the loads
  // cannot overwrite them; lower numbers have already come in through the files.
  for (const auto& [n, v] : options.params) {
    if (n >= 1000) Param_Set(n, v);
  }
  Lang_LoadStartupFiles();
  GcProg_IndexLibraries();
  SegQueue_Clear();
  Plan_ResetLookAhead();
  Status_ResetPollState();
  Card_ApplyParameters();
  Jog_CoupleAxes();
  Card_ApplyParameters();
  Status_Poll();

  TestHooks_Control();  // the listing, the tool path view and the work list, as start-up wires them
  TestHooks_ProgramRun();  // a program's boxes and the tool path view of a run and a preview
  // The number of participants must be known before the first thread runs. A negative
  // extraParticipants counts as 0.
  LockstepClock_Begin(kParticipants + std::max(options.extraParticipants, 0));
  Thread_SetRealtimeAllowed(false);  // see RunHarness::Start
  if (std::string e = threads_.Start(ControlThread, this, LockstepClock_End); !e.empty()) return e;
  // Set only once the threads run, so after a failed Start both Stop and the destructor do
  // nothing.
  started_ = true;
  return "";
}

void VirtualRig::Stop() {
  if (!started_) return;
  // Makes a second call harmless, such as the destructor's after an explicit Stop, and lets Start
  // be called again.
  started_ = false;
  threads_.Stop(LockstepClock_End, RunEnded);
  // Segments left over from an interrupted run are dropped only after the threads have been
  // stopped.
  SegQueue_Clear();
}

bool VirtualRig::RunEnded() {
  // All five words must be at rest. -1 is the idle run state, and a stop request that is still
  // pending counts as a run not yet ended.
  return gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gStreamGo.load() == 0 && Run_State() == -1.0 &&
         gStopRequest.load() == 0;
}

bool VirtualRig::RunSettled() {
  if (!RunEnded()) return false;
  const int64_t seen = ticks_.load();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Two more counts are needed for one whole tick. If seen is 10 while tick 11 is under way,
  // reaching 11 only finishes that one; 12 is a tick that began after the first check. The 10 s of
  // real time keep a stalled control thread from blocking the test, and the words are then simply
  // checked once more.
  while (ticks_.load() < seen + 2 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return RunEnded();
}

RigRun VirtualRig::Run(const std::string& targetPath, ModeRequest mode, double limitVirtualS, double limitRealS) {
  BeginRun(targetPath, mode);
  return WaitRunEnd(limitVirtualS, limitRealS);
}

void VirtualRig::BeginRun(const std::string& targetPath, ModeRequest mode) {
  pending_ = RigRun{};
  // Taken before the request, so MessagesFrom(firstMessage) includes what the run reports from its
  // very start.
  pending_.firstMessage = gMsgCount.load();
  cardStartUs_ = 0;
  cardEndUs_ = 0;
  {
    std::lock_guard lock(pathMutex_);
    path_.clear();
    // 65536 points, about 655 s of motion at one point per 10 ms, which is more than the default
    // virtual limit of 600 s.
    path_.reserve(1 << 16);
    // The path begins where the card stands now, so the first move has its starting point even if
    // no tick samples it.
    path_.push_back(MachinePosition());
  }
  // Switched on only after path_ holds its first point, so the control thread cannot add a sample
  // ahead of it.
  recording_ = true;
  runStartUs_ = Clock_MonoUs();

  Jog_CoupleAxes();
  gMachineModeAfterRun = MODE_JOG;  // each run returns to continuous jog
  Run_Request({.path = targetPath.c_str(),
               .resetRunState = true,
               .resume = 0,
               .startLine = 0,
               .posFileUpdate = 1,
               .posFileWanted = 1,
               .mode = mode});
}

RigRun VirtualRig::WaitRunEnd(double limitVirtualS, double limitRealS) {
  RigRun out = pending_;
  const int64_t t0 = runStartUs_;
  // The test thread is no participant: it polls in real time and reads the
  // virtual time the threads have reached.
  const auto realEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitRealS);
  // The virtual limit counts from this call, but out.seconds counts from BeginRun. With a request
  // at 2 s and the wait begun at 5 s, a limit of 600 ends at 605 s, and seconds can reach 603.
  const int64_t virtualEnd = Clock_MonoUs() + static_cast<int64_t>(limitVirtualS * 1e6);
  while (!RunSettled()) {
    // The real limit catches a hang in which virtual time stands still; the virtual one catches a
    // run that goes on without ending.
    if (std::chrono::steady_clock::now() > realEnd || Clock_MonoUs() > virtualEnd) break;
    // A stop holds the card (its alarm word says "stopped") until the
    // operator's reset, the stop key's second press: once the run's threads
    // are idle the rig presses it, and the status poll's idle reset follows.
    if (gStopRequest.load() == 1 && gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gStreamGo.load() == 0)
      Card_SetControlBit2(0);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Checked afresh, so a run that ended just as a limit passed still counts as ended.
  out.ended = RunEnded();
  if (!out.ended) {
    std::printf("run not ended: request %d running %d streamGo %d state %g stop %d aux %d mode %d\n", gRunRequest.load(),
                gProgramRunning.load(), gStreamGo.load(), Run_State(), gStopRequest.load(), gAuxRun.load(),
                gMachineMode.load());
  }
  // Includes the ticks RunSettled waited for after the end, so it is a little longer than the run
  // itself; cardSeconds has no such extra.
  out.seconds = static_cast<double>(Clock_MonoUs() - t0) / 1e6;
  recording_ = false;
  {
    std::lock_guard lock(pathMutex_);
    out.path = path_;
    const AxisUnits end = MachinePosition();
    // Adds the resting position if the last sample missed it, so path is never empty and ends
    // where the card stands.
    if (out.path.empty() || out.path.back() != end) out.path.push_back(end);
  }
  // Without both times cardSeconds stays 0, as for a run that gave the card no records.
  if (cardStartUs_.load() != 0 && cardEndUs_.load() != 0) {
    out.cardSeconds = static_cast<double>(cardEndUs_.load() - cardStartUs_.load()) / 1e6;
  }
  return out;
}

std::vector<std::string> VirtualRig::MessagesFrom(int from) {
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  const int count = Msg_Snapshot(ring);
  std::vector<std::string> out;
  for (int i = std::max(from, count - MSG_RING_SIZE); i < count; ++i) {
    out.emplace_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text);
  }
  return out;
}

AxisUnits VirtualRig::MachinePosition() {
  std::array<int32_t, AXIS_MAX> pulses{};
  // All axes are read within one update call, so they belong to the same state of the card.
  SimCard_Update([&pulses](SimCardState& s) {
    for (int a = 0; a < AXIS_MAX; ++a) pulses[static_cast<size_t>(a)] = Sim_Position(s, a);
  });
  const PlanPara& pp = PlanPara_Current();
  AxisUnits out{};
  for (size_t a = 0; a < AXIS_MAX; ++a) {
    // An axis without a positive scale is reported in raw pulses instead of being divided by zero.
    // At 400 pulses per unit, 2000 pulses give 5.0.
    const double ppu = pp.pulsesPerUnit[a] > 0 ? pp.pulsesPerUnit[a] : 1.0;
    out[a] = pulses[a] / ppu;
  }
  return out;
}

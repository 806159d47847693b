// The program-run thread: it waits for a run request, prepares the machine
// for a main or an auxiliary run, runs the index pass when asked and then the
// execute pass over the file, in place. Also the program extent file
// (PosFile) that a preview leaves for the toolpath view.
#include "interp/run/run_thread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/control/io_outputs.h"
#include "core/control/positioning.h"
#include "core/machine/eeprom.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/motion/stream_thread.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/exec/block_state.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/run/run_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/threads.h"

int32_t gIndexRun = 0;
std::atomic<int32_t> gRunPendingStart{0};
std::atomic<int32_t> gRunStarted{0};
std::array<std::atomic<double>, AXIS_MAX> gProgExtentMax{};
std::array<std::atomic<double>, AXIS_MAX> gProgExtentMin{};
std::atomic<uint32_t> gPosFileWord{0};
std::atomic<int> gRunThreadQuit{0};

namespace {

std::atomic<void (*)()> sToolPathResetHook{nullptr};  // Interp_SetRunScreenHooks

constexpr int64_t POLL_US = 50000;

// Parameters.
constexpr int G54_X = PARAM_WORK_SETS + 5;  // work set 1 X, Y, Z

// PosFile field order after the carried word.
constexpr std::array<int, 7> POS_FILE_PARAMS = {PARAM_EXTENT_X, PARAM_EXTENT_Y, PARAM_ZERO_HEIGHT, PARAM_ZERO_X,
                                                PARAM_ZERO_Y,   PARAM_ZERO_Z,   PARAM_EXTENT_Z};
static_assert(sizeof(uint32_t) + POS_FILE_PARAMS.size() * sizeof(double) == POS_FILE_SIZE);

void ClearCompRing() {
  gCompRingStart = 0;
  gCompRingCount = 0;
  gCompOutCount = 0;
}

void EnableAllAxes() {
  const int n = std::min(gAxisCount.load(), AXIS_MAX);
  for (int a = 0; a < n; ++a) {
    gAxisEnabled[static_cast<size_t>(a)] = 1;
    SysVar_Set(SYSVAR_AXIS_ENABLE + a, 1.0);
  }
}

// Lift Z to parameter 69 above parameter 292 before a fresh run (parameter 90
// = 1): 69 = 50, 292 = 20 lifts 30; never downwards.
std::array<double, AXIS_MAX> ApproachDistances() {
  std::array<double, AXIS_MAX> d{};
  if (Param_Int(PARAM_SAFE_LIFT) == 1) d[2] = std::max(0.0, Param_Get(PARAM_SAFE_HEIGHT) - Param_Get(PARAM_CURRENT_POS + 2));
  return d;
}

void MainRun() {
  // Before anything of this run executes: no breakpoint of an earlier run
  // may stand for it.
  Eeprom_BeginRun();
  // A program stop's comment is answered by the run that goes on (a resume
  // is a main run too, by its breakpoint or from its line).
  MacroVar_EndStopComment();
  const PlanPara& pp = PlanPara_Current();
  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);

  gIndexRun = pp.resumeMode;
  if (gPosFileWanted.load() != 0) {
    GcProg_ReadPosFile(path);
    if (const auto reset = sToolPathResetHook.load(); reset != nullptr) reset();
  }
  if (gRunResume.load() == 0) {
    gProgOutputMask = 0;
    gBlockState.outputMask = 0;
    gSelectedProg = gCurrentProg = pp.startProg;
    EnableAllAxes();
    if (gMachineMode.load() != MODE_PREVIEW) {
      Jog_MoveResume(ApproachDistances());
      Io_ApplySpindleCoolantClamp(gBlockState, 1);
    }
  } else {
    gStartLine = 0;
  }
  ClearCompRing();
  if (gIndexRun != 0) {
    GcProg_IndexFile(path);
  } else {
    GcProg_FollowLibrary();  // the run file's index stays, the library follows its files
  }
  Stream_SetFirstBatchFlag(1);
  GcProg_RunFile(path);
}

void AuxRun() {
  const PlanPara& pp = PlanPara_Current();
  char path[PATH_TEXT_SIZE];
  std::memcpy(path, gAuxProgramPath, sizeof path);
  path[sizeof path - 1] = '\0';

  gIndexRun = 1;
  gSelectedProg = gCurrentProg = pp.startProg;
  EnableAllAxes();
  ClearCompRing();
  gStartLine = 0;
  GcProg_IndexFile(path);
  Stream_SetFirstBatchFlag(1);
  GcProg_RunFile(path);
}

// ---- PosFile ---------------------------------------------------------------------

struct Extents {
  std::array<double, 3> max{};
  std::array<double, 3> min{};
};

Extents ReadExtents() {
  Extents e;
  for (size_t a = 0; a < 3; ++a) {
    e.max[a] = gProgExtentMax[a].load();
    e.min[a] = gProgExtentMin[a].load();
  }
  return e;
}

// The seven values in file order: extents X, Y, the Z zero's height above the
// lowest point (or the Z extent when that is not above 0), the G54 zero minus
// the lowest point per axis, the Z extent.
std::array<double, 7> PosFileValues(const Extents& e) {
  const double zeroX = Param_Get(G54_X) + Param_Get(PARAM_TOOL_OFFSET);
  const double zeroY = Param_Get(G54_X + 1) + Param_Get(PARAM_TOOL_OFFSET + 1);
  const double zeroZ = Param_Get(G54_X + 2) + Param_Get(PARAM_TOOL_OFFSET + 2);
  const double extentZ = e.max[2] - e.min[2];
  double height = zeroZ - e.min[2];
  if (!(height > 0)) height = extentZ;
  return {e.max[0] - e.min[0], e.max[1] - e.min[1], height, zeroX - e.min[0], zeroY - e.min[1],
          zeroZ - e.min[2],    extentZ};
}

}  // namespace

void Interp_SetRunScreenHooks(const RunScreenHooks& hooks) { sToolPathResetHook = hooks.toolPathReset; }

// Program-run thread at a run's end; no heap beyond the line's text.
void GcProg_LogCompDropped() {
  const int32_t dropped = CutComp_DroppedCount();
  if (dropped <= 0) return;
  // No language text carries this line yet; it names the count plainly.
  const std::string line = "cutter compensation: " + std::to_string(dropped) + " held moves not run";
  Msg_Append(1, line.c_str());
}

std::string GcProg_PosFilePath(const char* programPath) {
  std::string_view path = programPath != nullptr ? programPath : "";
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return "/mnt/nand1-1/." + std::string(path) + ".pos";
}

int GcProg_WritePosFile(const char* programPath) {
  const Extents e = ReadExtents();
  for (size_t a = 0; a < 3; ++a) {
    if (e.max[a] < e.min[a]) return 0;  // nothing was fed: no extents to keep
  }
  const std::array<double, 7> values = PosFileValues(e);
  std::array<uint8_t, POS_FILE_SIZE> bytes{};
  const uint32_t word = gPosFileWord.load();
  std::memcpy(bytes.data(), &word, sizeof word);
  for (size_t i = 0; i < values.size(); ++i) {
    Param_Set(POS_FILE_PARAMS[i], values[i]);
    std::memcpy(bytes.data() + sizeof word + i * sizeof(double), &values[i], sizeof(double));
  }
  return File_WriteWhole(GcProg_PosFilePath(programPath), bytes.data(), bytes.size()) ? 1 : -1;
}

int GcProg_ReadPosFile(const char* programPath) {
  std::vector<uint8_t> bytes;
  if (!File_ReadAll(GcProg_PosFilePath(programPath), bytes, POS_FILE_SIZE) || bytes.size() < POS_FILE_SIZE) {
    gPosFileWord = 0;
    return 0;
  }
  uint32_t word = 0;
  std::memcpy(&word, bytes.data(), sizeof word);
  gPosFileWord = word;
  for (size_t i = 0; i < POS_FILE_PARAMS.size(); ++i) {
    double v = 0;
    std::memcpy(&v, bytes.data() + sizeof word + i * sizeof(double), sizeof v);
    Param_Set(POS_FILE_PARAMS[i], v);
  }
  return 1;
}

namespace {

std::mutex gPosRequestMutex;
char gPosRequestPath[PATH_TEXT_SIZE] = {};  // guarded by gPosRequestMutex
bool gPosRequested = false;                 // guarded by gPosRequestMutex

void WriteRequestedPosFile() {
  char path[PATH_TEXT_SIZE];
  {
    std::lock_guard lock(gPosRequestMutex);
    if (!gPosRequested) return;
    gPosRequested = false;
    std::memcpy(path, gPosRequestPath, sizeof path);
  }
  GcProg_WritePosFile(path);
}

}  // namespace

void GcProg_RequestPosFile(const char* programPath) {
  std::lock_guard lock(gPosRequestMutex);
  Fmt_CopyTo(gPosRequestPath, sizeof gPosRequestPath, programPath != nullptr ? programPath : "");
  gPosRequested = true;
}

// Program-run thread; blocks for the whole run.
int Interp_RunThreadPoll() {
  WriteRequestedPosFile();
  const bool stop = gStopRequest.load() == 1;
  if (gRunRequest.load(std::memory_order_acquire) != 0 && !stop) {
    if (gAuxRun.load() == 0) {
      MainRun();
    } else {
      AuxRun();
    }
    return 1;
  }
  if (stop) {
    Run_ClearRequest();
    gRunResume = 0;
    gAuxRun = 0;
  }
  return 0;
}

void* Interp_RunThread(void*) {
  while (gRunThreadQuit.load() == 0) {
    Interp_RunThreadPoll();
    Clock_SleepUs(POLL_US);
  }
  return nullptr;
}

int Interp_StartRunThread(bool detached, pthread_t* id) {
  return Thread_Start("Interp_RunThread", Interp_RunThread, nullptr, SCHED_RR, 60, detached, id);
}

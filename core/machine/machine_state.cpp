// Shared words (see machine_state.h) with their start values.
#include "core/machine/machine_state.h"

#include <cstring>
#include <mutex>

#include "platform/fmt.h"

std::array<std::atomic<double>, SYSVAR_LAST - SYSVAR_FIRST + 1> gSystemVars{};

double SysVar_Get(int n) {
  if (n < SYSVAR_FIRST || n > SYSVAR_LAST) return 0.0;
  return gSystemVars[static_cast<size_t>(n - SYSVAR_FIRST)].load(std::memory_order_acquire);
}

void SysVar_Set(int n, double v) {
  if (n < SYSVAR_FIRST || n > SYSVAR_LAST) return;
  gSystemVars[static_cast<size_t>(n - SYSVAR_FIRST)].store(v, std::memory_order_release);
}

std::atomic<int> gRunRequest{0};
std::atomic<int> gAuxRun{0};
std::atomic<int> gStopRequest{0};
std::atomic<int> gStreamGo{0};
std::atomic<int> gProgramRunning{0};
std::atomic<int> gMachineMode{0};
std::atomic<int> gMachineModeAfterRun{0};
std::atomic<int> gRunAbort{0};

namespace {
// Constant-initialised, so an observer registered while a test program
// loads finds the list ready.
std::array<std::atomic<ManualModeObserver>, MANUAL_MODE_OBSERVER_MAX> gManualModeObservers{};
}  // namespace

void MachineState_SetMode(int mode) { gMachineMode = mode; }

void MachineState_ReturnToModeAfterRun() { gMachineMode = gMachineModeAfterRun.load(); }

void MachineState_ChooseManualMode(int mode) {
  gMachineMode = mode;
  gMachineModeAfterRun = mode;
  for (const auto& slot : gManualModeObservers) {
    if (const ManualModeObserver observer = slot.load(std::memory_order_acquire); observer != nullptr) observer(mode);
  }
}

void MachineState_OnManualMode(ManualModeObserver observer) {
  if (observer == nullptr) return;
  for (auto& slot : gManualModeObservers) {
    ManualModeObserver expected = nullptr;
    if (slot.load() == observer) return;
    if (slot.compare_exchange_strong(expected, observer, std::memory_order_acq_rel)) return;
    if (expected == observer) return;
  }
}

char gProgramPath[PATH_TEXT_SIZE] = {};
char gAuxProgramPath[PATH_TEXT_SIZE] = {};

namespace {
std::mutex gProgramPathMutex;  // gProgramPath
}  // namespace

void Run_SetProgramPath(const char* path) {
  std::lock_guard lock(gProgramPathMutex);
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, path != nullptr ? path : "");
}

void Run_CopyProgramPath(char (&out)[PATH_TEXT_SIZE]) {
  std::lock_guard lock(gProgramPathMutex);
  std::memcpy(out, gProgramPath, sizeof out);
  out[PATH_TEXT_SIZE - 1] = '\0';
}

std::string Run_ProgramPath() {
  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);
  return path;
}

std::atomic<int32_t> gStartLine{0};
std::atomic<int> gRunResume{0};
std::atomic<int> gResumeRefused{0};
std::atomic<int> gPosFileWanted{0};
std::atomic<int> gPosFileUpdate{0};

void Run_Request(const RunRequest& r) {
  if (r.path != nullptr) {
    if (r.aux) {
      Fmt_CopyTo(gAuxProgramPath, sizeof gAuxProgramPath, r.path);
    } else {
      Run_SetProgramPath(r.path);
    }
  }
  if (r.resetRunState) Run_SetState(RunState::Running);
  if (r.clearPause) Run_SetPauseRequest(PauseRequest::None);
  if (r.resume) gRunResume = *r.resume;
  if (r.startLine) gStartLine = *r.startLine;
  if (r.posFileUpdate) gPosFileUpdate = *r.posFileUpdate;
  if (r.posFileWanted) gPosFileWanted = *r.posFileWanted;
  if (r.modeAfterRun) gMachineModeAfterRun = *r.modeAfterRun;
  if (r.mode) gMachineMode = *r.mode;
  if (r.aux) gAuxRun.store(1, std::memory_order_release);
  if (!r.aux) {
    MachineState_EndIdleNote();  // the cut-off run is taken up or left
    gResumeRefused = 0;
  }
  gRunRequest.store(1, std::memory_order_release);
}

namespace {
std::mutex gNoteMutex;
std::string gIdleNote;  // under gNoteMutex
// Lock-free for Run_Request, which the control loop calls too.
std::atomic<bool> gIdleNoteStands{false};
}  // namespace

void MachineState_SetIdleNote(const std::string& text) {
  std::lock_guard lock(gNoteMutex);
  gIdleNote = text;
  gIdleNoteStands.store(!text.empty(), std::memory_order_release);
}

void MachineState_EndIdleNote() { gIdleNoteStands.store(false, std::memory_order_release); }

std::string MachineState_IdleNote() {
  std::lock_guard lock(gNoteMutex);
  return gIdleNoteStands.load(std::memory_order_acquire) ? gIdleNote : std::string();
}

void Run_ClearRequest() { gRunRequest.store(0, std::memory_order_release); }

void Run_ResumeHeld() {
  gPosFileWanted = 0;
  Run_SetPauseRequest(PauseRequest::None);
  if (gMachineMode.load() != MODE_GUIDED_RUN) MachineState_SetMode(MODE_RUN);
}

std::atomic<int> gAxisCount{3};
std::array<std::atomic<int>, AXIS_MAX> gAxisEnabled{};
std::atomic<int> gSpindleAxis{0};
std::atomic<uint32_t> gCardStatus{0};
std::atomic<uint32_t> gInputWord{0};
std::atomic<uint32_t> gOutputWord{0};
std::array<std::atomic<int32_t>, AXIS_MAX> gAxisPosition{};
std::atomic<int> gControlTick{0};
std::array<std::atomic<int>, AXIS_MAX> gLastAxisDir{};
std::atomic<uint32_t> gCardTick{0};
std::atomic<int> gBreakSlot{1};
std::atomic<uint32_t> gProgOutputMask{0};
std::atomic<uint32_t> gProgOutputBits{0};
std::atomic<int> gFeedOverride{100};
std::atomic<int> gSpindleOverride{100};
std::atomic<int> gRapidOverride{100};
std::atomic<int> gPanelType{0};
std::atomic<int> gInputCount{20};
std::atomic<int> gOutputCount{21};
std::atomic<int> gAccessLevel{-1};

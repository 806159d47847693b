// Shared words (see machine_state.h) with their start values.
#include "core/machine/machine_state.h"

#include <cstring>
#include <mutex>

#include "platform/fmt.h"

std::array<std::atomic<double>, SYSVAR_LAST - SYSVAR_FIRST + 1> gSystemVars{};

// Sequentially consistent, as the other shared words: a tapping block's
// hold mark and the pause request are written and read in opposite orders
// by the run thread and the control loop (block_pipeline.h), which holds
// only when every access to both is in one total order.
double SysVar_Get(int n) {
  if (n < SYSVAR_FIRST || n > SYSVAR_LAST) return 0.0;
  return gSystemVars[static_cast<size_t>(n - SYSVAR_FIRST)].load();
}

void SysVar_Set(int n, double v) {
  if (n < SYSVAR_FIRST || n > SYSVAR_LAST) return;
  gSystemVars[static_cast<size_t>(n - SYSVAR_FIRST)].store(v);
}

std::atomic<int> gRunRequest{0};
std::atomic<int> gAuxRun{0};
std::atomic<int> gStopRequest{0};
std::atomic<int> gStreamGo{0};
std::atomic<int> gProgramRunning{0};
std::atomic<int> gMachineMode{0};
std::atomic<int> gMachineModeAfterRun{0};
std::atomic<int> gRunAbort{0};
std::atomic<int> gHoldAfterBlock{0};

namespace {
// Constant-initialised, so an observer registered while a test program
// loads finds the list ready.
std::array<std::atomic<ModeObserver>, MODE_OBSERVER_MAX> gModeObservers{};
std::mutex gModeMutex;  // gMachineMode and gMachineModeAfterRun, decided and written together

bool ProgramRunMode(int mode) { return mode == MODE_RUN || mode == MODE_PREVIEW; }

// Where the request leads from mode, with the manual mode afterRun: the
// one table of transitions (see MachineState_Request in the header).
struct Transition {
  bool taken = false;
  int mode = MODE_JOG;
  bool manualChosen = false;  // afterRun := mode as well
};
constexpr Transition Refused() { return {}; }
constexpr Transition To(int mode) { return {true, mode, false}; }
constexpr Transition Chosen(int mode) { return {true, mode, true}; }

Transition Next(int from, int afterRun, ModeRequest request) {
  switch (request) {
    case ModeRequest::JogModeKey:
      if (ProgramRunMode(from)) return Refused();
      if (from == MODE_JOG || from == MODE_STEP) return Chosen(from + 1);
      if (from == MODE_HANDWHEEL) return Chosen(MODE_JOG);
      return To(afterRun);
    case ModeRequest::HalfShiftKey:
      if (ProgramRunMode(from)) return Refused();
      return from == MODE_HALF_SHIFT ? To(afterRun) : To(MODE_HALF_SHIFT);
    case ModeRequest::HalfShiftDone: return from == MODE_HALF_SHIFT ? To(afterRun) : Refused();
    case ModeRequest::HandwheelSelected:
      return from == MODE_HANDWHEEL || ProgramRunMode(from) ? Refused() : Chosen(MODE_HANDWHEEL);
    case ModeRequest::HandwheelReleased: return from == MODE_HANDWHEEL ? Chosen(MODE_JOG) : Refused();
    case ModeRequest::WorkZeroSet: return ProgramRunMode(from) ? Refused() : To(afterRun);
    case ModeRequest::ProgramRun: return from == MODE_PREVIEW ? Refused() : To(MODE_RUN);
    case ModeRequest::PreviewRun: return from == MODE_RUN || from == MODE_AUX_RUN ? Refused() : To(MODE_PREVIEW);
    case ModeRequest::MacroRun: return from == MODE_PREVIEW ? Refused() : To(MODE_AUX_RUN);
    case ModeRequest::RunEnded: return To(afterRun);
    case ModeRequest::GuidedRunEnded: return afterRun == MODE_HANDWHEEL ? Chosen(MODE_JOG) : To(afterRun);
    case ModeRequest::IdleReset:
      return static_cast<unsigned>(from) >= static_cast<unsigned>(MODE_RUN) ? To(afterRun) : Refused();
  }
  return Refused();
}

void Announce(const ModeChange& change) {
  for (const auto& slot : gModeObservers) {
    if (const ModeObserver observer = slot.load(std::memory_order_acquire); observer != nullptr) observer(change);
  }
}
}  // namespace

ModeAnswer MachineState_Request(ModeRequest request) {
  ModeChange change;
  {
    // Decided and written under one lock, the mode and the manual mode
    // together: a request on another thread decides from both as they
    // stand after this one, never from a mode written and a manual mode not
    // yet. Observers hear the change after the lock.
    std::lock_guard lock(gModeMutex);
    const int from = gMachineMode.load();
    const Transition t = Next(from, gMachineModeAfterRun.load(), request);
    if (!t.taken) return {false, from};
    gMachineMode = t.mode;
    if (t.manualChosen) gMachineModeAfterRun = t.mode;
    change = {from, t.mode, t.manualChosen};
  }
  if (change.from != change.to || change.manualChosen) Announce(change);
  return {true, change.to};
}

void MachineState_OnModeChange(ModeObserver observer) {
  if (observer == nullptr) return;
  for (auto& slot : gModeObservers) {
    ModeObserver expected = nullptr;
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

std::atomic<uint32_t> gPositionUnknown{0};
std::atomic<uint32_t> gHomingPending{0};

namespace {
std::atomic<void (*)()> gPositionRefusalHook{nullptr};
}  // namespace

void Position_SetRefusalHook(void (*hook)()) { gPositionRefusalHook = hook; }

bool Position_MoveRefused(uint32_t axes) {
  if ((gPositionUnknown.load() & axes) == 0) return false;
  if (void (*const say)() = gPositionRefusalHook.load(); say != nullptr) say();
  return true;
}

std::string Position_UnknownNote(const char* text) {
  const uint32_t unknown = gPositionUnknown.load();
  if (unknown == 0) return {};
  std::string axes;
  for (int a = 0; a < AXIS_MAX; ++a)
    if ((unknown & (1u << a)) != 0) axes += std::string(axes.empty() ? "" : " ") + "XYZAB"[a];
  // The letters stand in for the text's first "%s" (no formatter: any
  // other directive a language file holds is shown as it stands).
  const bool given = text != nullptr && text[0] != '\0';
  std::string note = given ? text : "Position of %s not known: home the machine before a program moves it";
  if (const size_t at = note.find("%s"); at != std::string::npos) note.replace(at, 2, axes);
  return note;
}

void Position_Confirm(uint32_t axes) { gPositionUnknown.fetch_and(~axes); }

void Position_AuxRunEnded() {
  const uint32_t homed = gHomingPending.exchange(0);
  if (gStopRequest.load() != 1) Position_Confirm(homed);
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

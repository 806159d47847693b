// The run's owner (see run_owner.h).
#include "core/machine/run_owner.h"

#include <mutex>

#include "core/machine/eeprom.h"
#include "platform/fmt.h"

namespace {

// Decide and write under one lock: a hold key on the GUI thread and the
// run's end on the control loop never mix their writes. Held for the
// writes alone (the EEPROM's end clears two words); nothing else is taken
// inside it but the mode's lock.
std::mutex gRunMutex;

// The status poll's looks at a stop waiting for its run to end (control loop).
std::atomic<int> gStopWaits{0};

// The only writers of #1630 and #1620 in the controller.
void WriteState(RunState s) { SysVar_Set(SYSVAR_RUN_STATE, Run_Value(s)); }
void WritePause(PauseRequest p) { SysVar_Set(SYSVAR_PAUSE_REQUEST, Run_Value(p)); }

constexpr RunAction Refused() { return {}; }

struct Writes {
  std::optional<PauseRequest> pause{};
  std::optional<RunState> state{};
  bool endRecord = false;
  std::optional<ModeRequest> mode{};
};
constexpr RunAction Taken(Writes w) { return {true, w.pause, w.state, w.endRecord, w.mode}; }

// Over, whatever stood: no hold, idle, the mode the run returns to.
constexpr RunAction Over(bool endRecord, std::optional<ModeRequest> mode) {
  return Taken({.pause = PauseRequest::None, .state = RunState::Idle, .endRecord = endRecord, .mode = mode});
}

void Apply(const RunAction& a) {
  if (a.pause) WritePause(*a.pause);
  if (a.state) WriteState(*a.state);
  if (a.endRecord) Eeprom_EndRun();
  if (a.mode) MachineState_Request(*a.mode);
}

}  // namespace

RunColumn RunOwner_Column(double runState) {
  if (runState == Run_Value(RunState::Idle)) return RunColumn::Idle;
  if (runState == Run_Value(RunState::Running)) return RunColumn::Running;
  if (runState == Run_Value(RunState::Paused)) return RunColumn::Paused;
  return RunColumn::Other;
}

RunAction RunOwner_Decide(RunEvent event, RunColumn column, int mode) {
  const bool running = column == RunColumn::Running;
  switch (event) {
    case RunEvent::Start: return Taken({.pause = PauseRequest::None, .state = RunState::Running});
    case RunEvent::Select: return Taken({.pause = PauseRequest::None, .state = RunState::Idle});
    case RunEvent::HoldKey: return running && mode == MODE_RUN ? Taken({.pause = PauseRequest::Pause}) : Refused();
    case RunEvent::ProgramStop: return Taken({.pause = PauseRequest::AtBlockEnd});
    case RunEvent::HoldTaken: return running ? Taken({.state = RunState::Paused}) : Refused();
    case RunEvent::Resume: return Taken({.pause = PauseRequest::None, .mode = ModeRequest::ProgramRun});
    case RunEvent::PrepareResume:
      return Taken({.pause = PauseRequest::None, .state = RunState::Paused, .mode = ModeRequest::ProgramRun});
    case RunEvent::ResumeStarted: return column == RunColumn::Paused ? Taken({.state = RunState::Running}) : Refused();
    case RunEvent::ResumeRefused: return Over(true, ModeRequest::RunEnded);
    case RunEvent::ResumeUnplaced: return Over(false, ModeRequest::RunEnded);
    case RunEvent::End: return Over(true, ModeRequest::RunEnded);
    case RunEvent::GuidedEnd: return Over(true, ModeRequest::GuidedRunEnded);
    case RunEvent::Stop: return Over(true, std::nullopt);
    case RunEvent::IdleReset: return Taken({.state = RunState::Idle, .mode = ModeRequest::IdleReset});
    case RunEvent::CutOff: return Over(false, std::nullopt);
  }
  return Refused();
}

bool RunOwner_Event(RunEvent event) {
  std::lock_guard lock(gRunMutex);
  const RunAction a = RunOwner_Decide(event, RunOwner_Column(Run_State()), gMachineMode.load());
  if (a.taken) Apply(a);
  return a.taken;
}

// ---- starting and resuming a run ------------------------------------------------

bool Run_Request(const RunRequest& r) {
  // A preview moves nothing; a homing macro is how the position becomes
  // known again.
  const bool preview = r.mode && *r.mode == ModeRequest::PreviewRun;
  if (r.homing == 0 && !preview && Position_MoveRefused(~0u)) return false;
  // The mode first: a run its mode's owner refuses writes nothing.
  if (r.mode && !MachineState_Request(*r.mode).taken) return false;
  if (r.path != nullptr) {
    if (r.aux) {
      Fmt_CopyTo(gAuxProgramPath, sizeof gAuxProgramPath, r.path);
    } else {
      Run_SetProgramPath(r.path);
    }
  }
  if (r.resetRunState) RunOwner_Event(RunEvent::Start);
  if (r.resume) gRunResume = *r.resume;
  if (r.startLine) gStartLine = *r.startLine;
  if (r.posFileUpdate) gPosFileUpdate = *r.posFileUpdate;
  if (r.posFileWanted) gPosFileWanted = *r.posFileWanted;
  if (r.aux) gHomingPending.store(r.homing);
  if (r.aux) gAuxRun.store(1, std::memory_order_release);
  if (!r.aux) {
    MachineState_EndIdleNote();  // the cut-off run is taken up or left
    gResumeRefused = 0;
  }
  gRunRequest.store(1, std::memory_order_release);
  return true;
}

void Run_ResumeHeld() {
  gPosFileWanted = 0;
  RunOwner_Event(RunEvent::Resume);
}

// ---- the stop's release -------------------------------------------------------------

StopStep RunOwner_StopStep(bool (*cardStopStands)()) {
  // gStreamGo too: a move queued just before the stop that the streaming
  // thread has not begun yet would otherwise start after the reset.
  if (gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gStreamGo.load() == 0) {
    if (cardStopStands != nullptr && cardStopStands()) return StopStep::Stands;
    gStopWaits = 0;
    return StopStep::Release;
  }
  if (gStopWaits.load() > RUN_STOP_WAIT_CALLS) return StopStep::GiveUp;
  ++gStopWaits;
  return StopStep::Wait;
}

void RunOwner_ForgetStopWaits() { gStopWaits = 0; }

// Released one poll after it was raised, a limit's stop could pass between
// two looks of a move wait, and an operator's reset right after the release
// left the run state set with nothing to reset it.
bool RunOwner_StopAwaitsIdleReset() {
  if (gStopRequest.load() != 1) return false;
  return !Run_StateIs(RunState::Idle) || gRunRequest.load() != 0 || gProgramRunning.load() != 0 ||
         gStreamGo.load() != 0;
}

// Words every subsystem shares: run control, machine state and the system
// variables #1500..#2499. Threads share them without locks, so each is an
// atomic. Hand-over order: a requester writes its run words (paths, modes,
// flags) first and gRunRequest last with a release store; the program-run
// thread reads gRunRequest with an acquire load before it reads the rest.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/convert.h"

inline constexpr int AXIS_MAX = 5;          // X, Y, Z, A, B
inline constexpr int PATH_TEXT_SIZE = 80;   // program path buffers

// ---- system variables -------------------------------------------------------
inline constexpr int SYSVAR_FIRST = 1500;
inline constexpr int SYSVAR_LAST = 2499;
extern std::array<std::atomic<double>, SYSVAR_LAST - SYSVAR_FIRST + 1> gSystemVars;

// #n for n in 1500..2499; other numbers read 0.0 and ignore writes.
double SysVar_Get(int n);
void SysVar_Set(int n, double v);

inline constexpr int SYSVAR_MESSAGE = 1503;
inline constexpr int SYSVAR_PAUSE_REQUEST = 1620;  // gPauseRequest: a PauseRequest
inline constexpr int SYSVAR_AXIS_REFERENCED = 1515;  // + axis: not 0 once homing referenced it
inline constexpr int SYSVAR_RUN_STATE = 1630;      // gRunState: a RunState
inline constexpr int SYSVAR_AUX_INPUTS = 1711;     // #1711..#1718: auxiliary (external key) inputs 1..8
inline constexpr int SYSVAR_AXIS_ENABLE = 1800;    // #1800 + axis
inline constexpr int SYSVAR_RTCP_MODE = 1994;

// The run state (#1630) and the pause request (#1620) by name. The
// controller writes them through the run's owner alone
// (core/machine/run_owner.h: RunOwner_Event); the words stay doubles in the system variables, where a program reads them
// and may store a value of its own (#1620 = 2 in M0, or any number), so a
// reader compares the double exactly (Run_StateIs) or its integer part
// (Run_StateInt), each as it always has.
enum class RunState : int {
  Idle = -1,
  Running = 0,
  Paused = 1,
};
enum class PauseRequest : int {
  None = 0,
  Pause = 1,       // hold now (pause key, external input 8, a lost USB disk)
  AtBlockEnd = 2,  // hold once the running block's motion has ended (M0, M1, G4 with P below 0)
};
constexpr int Run_Value(RunState s) { return static_cast<int>(s); }
constexpr int Run_Value(PauseRequest p) { return static_cast<int>(p); }

inline double Run_State() { return SysVar_Get(SYSVAR_RUN_STATE); }
inline bool Run_StateIs(RunState s) { return Run_State() == Run_Value(s); }
// The integer part of #1630, nanValue for NaN.
inline int32_t Run_StateInt(int32_t nanValue = 0) { return Conv_TruncI32(Run_State(), nanValue); }
inline double Run_PauseRequest() { return SysVar_Get(SYSVAR_PAUSE_REQUEST); }
inline bool Run_PauseIs(PauseRequest p) { return Run_PauseRequest() == Run_Value(p); }
// The integer part of #1620 (0 for NaN).
inline int32_t Run_PauseInt() { return Conv_TruncI32(Run_PauseRequest()); }

// ---- run control ------------------------------------------------------------
extern std::atomic<int> gRunRequest;      // 1 = a run is requested (written last)
extern std::atomic<int> gAuxRun;          // 1 = the requested run is an auxiliary program
extern std::atomic<int> gStopRequest;     // class of the last alarm; 1 ends every wait; written by core/machine/alarm.cpp alone
extern std::atomic<int> gStreamGo;        // first node of a run queued
extern std::atomic<int> gProgramRunning;  // 1 while the streaming thread runs a program
extern std::atomic<int> gMachineMode;     // a MachineMode; written by its owner alone (below)
extern std::atomic<int> gMachineModeAfterRun;  // the manual mode a run returns to; the same
extern std::atomic<int> gRunAbort;
// 1 while the card works a run-file block that called a tapping cycle (G74,
// G84): the program-run thread sets it once the motion before the cycle is
// done and clears it once the block's motion is done, so the card never
// holds the block's moves beside motion of other blocks. A hold asked for
// meanwhile waits for the block's end (core/control, interp/exec/block_pipeline.h).
extern std::atomic<int> gHoldAfterBlock;

// The machine modes of gMachineMode and gMachineModeAfterRun. The operator
// chooses 0..2 outside runs; runs are 8 and above.
enum MachineMode : int {
  MODE_JOG = 0,        // continuous jog
  MODE_STEP = 1,       // step jog
  MODE_HANDWHEEL = 2,
  MODE_HALF_SHIFT = 7,  // a jog key halves the axis's work offset, then the manual mode returns
  MODE_RUN = 8,        // program run
  MODE_PREVIEW = 9,    // preview run: the program's extent file is written after it
  MODE_AUX_RUN = 11,   // auxiliary macro run
};

// ---- the machine mode's owner -------------------------------------------------
// Which mode follows which is decided here alone: keys, screens and the
// machine's threads ask with a ModeRequest, and the owner takes it (writes
// the words, then tells the observers) or refuses it (changes nothing). A
// refused request says nothing: a key that does not apply in the mode is
// refused silently, and the mode field goes on showing the mode that
// stands. gMachineMode and gMachineModeAfterRun are written by
// MachineState_Request alone (Run_Request asks it for a run's mode);
// tools/check_names.py finds any other write, and any call of a mode setter
// outside core/machine/machine_state.cpp. Readers load the words as they
// are.
//
// "The manual mode" is gMachineModeAfterRun: the mode the operator chose
// (jog, step, handwheel), which every run, move and one-shot mode returns to.
enum class ModeRequest : int {
  // The operator's requests (keys and screens).
  JogModeKey,         // continuous, step, handwheel, continuous again; any other mode: the manual mode
  HalfShiftKey,       // into the half-shift mode, or out of it to the manual mode
  HalfShiftDone,      // a jog key halved a work offset in the half-shift mode: the manual mode
  HandwheelSelected,  // the handwheel selector left its rest: handwheel chosen
  HandwheelReleased,  // the selector went back to its rest: out of handwheel to continuous
  WorkZeroSet,        // a work zero set from the screen: the manual mode
  // Runs (asked for through Run_Request with the run, or for a run that
  // stands already).
  ProgramRun,  // a main run starts, resumes or is prepared to resume: run mode
  PreviewRun,  // a preview run starts
  MacroRun,    // a macro file's auxiliary run starts from a key or a screen choice
  // The machine's events.
  RunEnded,        // a run, a preview, a manual move or a refused resume ended: the manual mode
  GuidedRunEnded,  // a run ended while handwheel-guided running is on: out of handwheel to continuous
  IdleReset,       // the idle reset after a stop: a run mode gives way to the manual mode
};

// The owner's answer: taken, with the mode that now stands (the mode that
// stood when refused).
struct ModeAnswer {
  bool taken = false;
  int mode = MODE_JOG;
};

// The rule: which mode the request leads to from the words as they stand.
//   JogModeKey        0 -> 1, 1 -> 2, 2 -> 0 (a manual choice: both words);
//                     8, 9 refused; any other mode -> the manual mode.
//   HalfShiftKey      7 -> the manual mode; 8, 9 refused; any other -> 7.
//   HalfShiftDone     7 -> the manual mode; any other refused.
//   HandwheelSelected 2, 8, 9 refused; any other -> 2 (a manual choice).
//   HandwheelReleased 2 -> 0 (a manual choice); any other refused.
//   WorkZeroSet       8, 9 refused; any other -> the manual mode.
//   ProgramRun        9 refused (a preview's moves would be made); any other -> 8.
//   PreviewRun        8, 11 refused (a running program's moves would be
//                     drawn, not made); any other -> 9.
//   MacroRun          9 refused; any other -> 11.
//   RunEnded          any -> the manual mode.
//   GuidedRunEnded    manual mode 2: -> 0 (a manual choice); else -> the manual mode.
//   IdleReset         8 and above (as unsigned) -> the manual mode; any other refused.
// The key that asks keeps its own guards besides (a busy machine, a stop).
// A taken request writes gMachineMode (and, for a manual choice, the manual
// mode) under the mode lock, which the decision is taken under too, then
// every observer hears the change once, on the asking thread. Any thread;
// takes the mode lock briefly; no allocation.
ModeAnswer MachineState_Request(ModeRequest request);

// A change the owner made: the mode before and after, and whether the
// operator's manual mode was chosen with it (both words written).
struct ModeChange {
  int from = MODE_JOG;
  int to = MODE_JOG;
  bool manualChosen = false;
};

// An observer of mode changes: called on the thread that asked (the GUI,
// the control loop, the run or streaming thread), so it must not block or
// touch a window itself.
using ModeObserver = void (*)(const ModeChange& change);
inline constexpr int MODE_OBSERVER_MAX = 4;
// Adds an observer (once: a second registration of the same one is
// ignored, as is one past MODE_OBSERVER_MAX). Start-up, before the machine
// threads start; tests in their set-up.
void MachineState_OnModeChange(ModeObserver observer);

// Program paths, target paths, terminated. gAuxProgramPath: written by the
// requester before gRunRequest (release), read by the run thread after it
// (acquire). gProgramPath crosses threads both ways (the GUI selects
// programs and reads it every pass, the control loop sets the work list's
// next program, a resume sets the path it found, the run, streaming and
// control threads read it), so it is written and read only under its lock:
// through Run_Request and the three calls below. Test set-ups with no other
// thread running may write it directly.
extern char gProgramPath[PATH_TEXT_SIZE];
extern char gAuxProgramPath[PATH_TEXT_SIZE];

// gProgramPath := path, cut to PATH_TEXT_SIZE - 1 characters. Any thread;
// takes the path lock briefly; no allocation.
void Run_SetProgramPath(const char* path);
// A terminated copy of gProgramPath. Any thread; takes the path lock
// briefly; no allocation.
void Run_CopyProgramPath(char (&out)[PATH_TEXT_SIZE]);
// The same as a string (allocates: not for the real-time threads).
std::string Run_ProgramPath();

// ---- run-request words (written by Run_Request before gRunRequest) ----------
// Run-from-line: blocks and segments before this line are skipped.
extern std::atomic<int32_t> gStartLine;
// 1: continue from the breakpoint state Break_Resume restored (the parse
// starts at gNextBlockOffset). Cleared at the end of every run.
extern std::atomic<int> gRunResume;
// 1: read the program's extent file (PosFile) before a main run. Never
// cleared by the run thread.
extern std::atomic<int> gPosFileWanted;
// 1: the control loop writes the extent file at the end of a main run.
extern std::atomic<int> gPosFileUpdate;

// A resume refused for want of a breakpoint (the streaming thread sets it):
// the cycle start that follows, the press meant to go on with that resume,
// starts nothing either, and says so; a main run requested or a program
// selected clears it. Any thread.
extern std::atomic<int> gResumeRefused;

// ---- starting a run -----------------------------------------------------------
// What a run start writes besides the request. An empty field leaves its
// word as it is: a resume, for one, keeps the mode and the start line of the
// run it continues. The caller couples the axes (Jog_CoupleAxes) before.
struct RunRequest {
  bool aux = false;                   // an auxiliary program: gAuxProgramPath, then gAuxRun := 1
  const char* path = nullptr;         // the program's target path; nullptr keeps the current one
  bool resetRunState = false;         // the run's owner starts the run: no hold, running (RunEvent::Start)
  std::optional<int> resume{};          // gRunResume
  std::optional<int32_t> startLine{};   // gStartLine
  std::optional<int> posFileUpdate{};   // gPosFileUpdate
  std::optional<int> posFileWanted{};   // gPosFileWanted
  std::optional<ModeRequest> mode{};    // the run's mode, asked of the mode's owner
  uint32_t homing = 0;                  // a homing macro: the axes (bit a) its normal end references
};

// The one way to start a run: while the position is not known
// (gPositionUnknown), only a homing macro (r.homing) or a preview starts,
// anything else is refused with its reason (the position hook) before it
// writes a word (false). Asks the mode's owner for r.mode first; a
// refused mode starts nothing and writes no word (false). Else writes the
// words of r in the order of the fields above, then gRunRequest := 1 with a
// release store, so the run thread that sees the request (acquire) sees
// every word (true). Any thread; takes the mode and run locks briefly.
bool Run_Request(const RunRequest& r);

// A held run goes on, as cycle start makes it (the operator's answer to a
// hold or an M0/M1): RunEvent::Resume, the pause request withdrawn and the
// machine in run mode again; the streaming thread then resumes the run from
// its breakpoint. The extent file is not read again. GUI thread or the
// batch runner's; takes the run lock briefly. Run_Request and this live
// with the run's owner (core/machine/run_owner.cpp).
void Run_ResumeHeld();

// A note for the message line while it shows nothing else (no run, no stop,
// no operator message): the run a crash or a power failure cut off, which
// start-up names with the line a resume takes it up at. It stands until the
// next main run starts (Run_Request). Any thread; copies under a lock;
// allocates the copy.
void MachineState_SetIdleNote(const std::string& text);
std::string MachineState_IdleNote();
// The note ends (Run_Request of a main run). Any thread; lock-free.
void MachineState_EndIdleNote();

// ---- a position nobody can vouch for -----------------------------------------------
// Axes (bit a) whose position the start-up took from elsewhere than the
// card's own counters (damaged kept counters, a count far off the travel):
// the number the screens show is not where the machine stands, so no
// program, resume, MDI line or move to a position runs until the axis is
// homed or its position set. Jogs and the handwheel stay: they are the
// operator's own moves, relative to wherever the machine is, and the way to
// clear a tool before homing. Written at start-up; any thread reads it.
extern std::atomic<uint32_t> gPositionUnknown;
// The message line's note while an axis is not known: the language text
// (its first "%s" the axis letters, a built-in text when the text is
// empty), ""
// while every axis is known. Any thread; allocates the text.
std::string Position_UnknownNote(const char* text);
// Axes of the homing macro under way, referenced at its normal end.
extern std::atomic<uint32_t> gHomingPending;
// What says a refusal for the position (a ring line); start-up sets it,
// null says nothing. Any thread.
void Position_SetRefusalHook(void (*hook)());
// True, after the hook said why, when any of the axes is not known: the
// move must not start. Any thread; lock-free.
bool Position_MoveRefused(uint32_t axes);
// The operator set these axes' positions (a machine position written or a
// preset on the screen): they are known from now on. Any thread.
void Position_Confirm(uint32_t axes);
// An auxiliary run ended: a homing macro that ran to its end without a stop
// references its axes; a stop or an alarm leaves them as they were. Control
// loop and run thread.
void Position_AuxRunEnded();

// Ends a run request: gRunRequest := 0 (release). Called where runs end (the
// run thread, the execute pass, a run from a line refused for its tool) and
// by test set-ups.
void Run_ClearRequest();

// ---- machine state ----------------------------------------------------------
extern std::atomic<int> gAxisCount;                      // 3..5, from the board variant
extern std::array<std::atomic<int>, AXIS_MAX> gAxisEnabled;  // 1 = takes part in program motion
extern std::atomic<int> gSpindleAxis;                    // trunc(parameter 80)
extern std::atomic<uint32_t> gCardStatus;                // card register 0 as last polled
extern std::atomic<uint32_t> gInputWord;
extern std::atomic<uint32_t> gOutputWord;
extern std::array<std::atomic<int32_t>, AXIS_MAX> gAxisPosition;  // pulses
extern std::atomic<int> gControlTick;                    // set to 1 by every control tick
extern std::array<std::atomic<int>, AXIS_MAX> gLastAxisDir;  // 1 positive, 0 negative
extern std::atomic<uint32_t> gCardTick;                  // 100 us ticks
extern std::atomic<int> gBreakSlot;                      // slot the next pause writes
extern std::atomic<uint32_t> gProgOutputMask;            // outputs programs commanded
extern std::atomic<uint32_t> gProgOutputBits;
extern std::atomic<int> gFeedOverride;                   // percent
extern std::atomic<int> gSpindleOverride;
extern std::atomic<int> gRapidOverride;
extern std::atomic<int> gPanelType;                      // card register 245
extern std::atomic<int> gInputCount;                     // 20, or 24 on panel type 3
extern std::atomic<int> gOutputCount;                    // 21
extern std::atomic<int> gAccessLevel;                    // -1 none, else 0..2

inline constexpr uint32_t CARD_STATUS_INTERPOLATING = 1u;  // bit 0 of card register 0

// Ready for a macro run request (probing, homing, macro buttons): no program
// runs (#1630 as an integer is not 0; NaN is not ready) and the
// interpolator is idle. Any thread; lock-free.
inline bool Machine_IsReady() {
  const double s = Run_State();
  return (s <= Run_Value(RunState::Idle) || s >= Run_Value(RunState::Paused)) &&
         (gCardStatus.load() & CARD_STATUS_INTERPOLATING) == 0;
}

// A run the stop and hold keys act on from every screen and box: a program,
// preview, guided or macro run asked for or under way (a run mode stands
// until the idle reset), or a held run (run state paused until it resumes
// or the stop's reset). Any thread; lock-free.
inline bool Machine_RunActive() {
  const int32_t state = Run_StateInt(Run_Value(RunState::Idle));
  return gMachineMode.load() >= MODE_RUN || gRunRequest.load() != 0 || gProgramRunning.load() != 0 ||
         gAuxRun.load() != 0 || state == Run_Value(RunState::Running) || state == Run_Value(RunState::Paused);
}

// Axis index check used by every axis operation.
inline bool Axis_Valid(int a) { return a >= 0 && a < gAxisCount.load(std::memory_order_relaxed) && a < AXIS_MAX; }

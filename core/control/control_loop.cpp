// The control loop (see control_loop.h).
#include "core/control/control_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/jog_follow.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/machine_status.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/machine/run_owner.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/listing.h"
#include "interp/run/breakpoints.h"
#include "interp/run/run_file.h"
#include "interp/run/run_thread.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"

std::atomic<double> gMeasuredFeed{0.0};
SegmentNode gExecSnapshot;
std::mutex gSnapshotMutex;
uint32_t gExecSnapshotRun = 0;
std::atomic<int> gExecNodeCount{0};
std::atomic<int> gFeedShown{0};
std::atomic<int> gExecToolLenNumber{0};
std::atomic<int> gExecToolLenMode{49};
std::atomic<int> gWorkListRunning{0};
std::atomic<int> gHoldsTaken{0};

namespace {

// The operator interface's hooks (Control_SetScreenHooks).
std::atomic<void (*)()> gListingChangedHook{nullptr};
std::atomic<void (*)(const SegmentNode*)> gDrawSegmentHook{nullptr};
std::atomic<int (*)(char (&)[WORKLIST_PATH_BUFFER_SIZE])> gNextWorkListHook{nullptr};

void Notify(const std::atomic<void (*)()>& hook) {
  if (void (*const call)() = hook.load(); call != nullptr) call();
}

}  // namespace

void Control_SetScreenHooks(const ControlScreenHooks& hooks) {
  gListingChangedHook = hooks.listingChanged;
  gDrawSegmentHook = hooks.drawSegment;
  gNextWorkListHook = hooks.nextWorkListProgram;
}

namespace {

constexpr uint32_t STATUS_RUNNING = 1u << 0;
constexpr uint32_t STATUS_END = 1u << 9;
constexpr int GUIDED_MOVING_TICKS = 5;
constexpr double GUIDED_START_FRACTION = 0.02;
constexpr double GUIDED_CLOSE = 0.1;  // steps finer than this go straight to the target
constexpr std::array<double, 3> HANDWHEEL_FACTORS{0.25, 2.5, 25.0};  // 1 : 10 : 100

size_t Ix(int a) { return static_cast<size_t>(a); }

bool AuxRun() { return gAuxRun.load() != 0; }

// The part of gProgramPath after its last "/".
std::string ProgramFileName() {
  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool PauseProgramReadable() { return File_CanRead(PAUSE_PROGRAM_PATH); }

void LogNameAndText(const std::string& name, int text) {
  const std::string line = name + " " + Lang_Text(text);
  Msg_Append(1, line.c_str());
}

void CloseListing(ControlLoopState& st) {
  if (st.listing) std::fclose(st.listing);
  st.listing = nullptr;
  st.listingTried = false;
}

// Forgets the followed run (a new run starts from an empty follow state).
void ForgetRun(ControlLoopState& st) {
  CloseListing(st);
  st.lastNode = nullptr;
  st.followedCount = 0;
  st.nodeFollowed = false;
}

void EveryEnabledAxisIndependent() {
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (gAxisEnabled[Ix(a)].load() == 0) continue;
    Card_SetAxisIndependent(a, 1);
    Card_WriteAxisSpeeds(a);
  }
}

// ---- handwheel -------------------------------------------------------------------

void HandwheelJog(ControlLoopState& st) {
  if (st.prevMode != MODE_HANDWHEEL) gHandwheelReset = 1;
  const int count = gHandwheelPulses.load();
  st.wheelCount = st.wheelPrev = st.wheelStart = count;
  gHandwheelFeedCount = 0;
  int step = 0, axis = -1;
  Status_HandwheelSelection(gHandwheelSelect.load(), gAxisCount.load(), step, axis);
  if (step != st.prevStep || axis != st.prevAxis || gHandwheelReset.load() != 0) {
    st.prevStep = step;
    st.prevAxis = axis;
    gHandwheelStep = step;
    gHandwheelAxis = axis;
    gHandwheelReset = 1;
    if (axis >= 0) {
      st.handwheelScale = PlanPara_Current().pulsesPerUnit[Ix(axis)] * Param_Get(PARAM_HANDWHEEL_RATIO) *
                          HANDWHEEL_FACTORS[Ix(step)];
    }
  }
  Jog_HandwheelFollow(axis, st.handwheelScale);
}

void SetGuidedPeriods(uint32_t period) {
  Card_SetFeedPeriod(period);
  Card_SetAllFeedPeriods(period);
  gHandwheelFeedPeriod = period;
}

// The wheel drives the feed of a running program.
void HandwheelGuidedFeed(ControlLoopState& st) {
  st.wheelCount = gHandwheelPulses.load();
  if (gHandwheelFeedOn.load() == 0) {
    if (gHandwheelFeedCount.load() < GUIDED_MOVING_TICKS) {
      if (st.wheelCount == st.wheelPrev) {
        gHandwheelFeedCount = 0;
        st.wheelStart = st.wheelCount;
      } else {
        ++gHandwheelFeedCount;
      }
    } else {
      const int d = st.wheelCount - st.wheelStart;
      if (d < 0) {
        gHandwheelFeedOn = 1;
      } else if (d == 0) {
        gHandwheelFeedCount = 0;
        st.wheelStart = st.wheelCount;
      }
      st.feedFraction = GUIDED_START_FRACTION;
    }
  } else {
    const int d = std::abs(st.wheelCount - st.wheelPrev);
    const double target = Status_GuidedFeedTarget(d);
    double& f = st.feedFraction;
    if (d == 0) {
      f -= Param_Get(PARAM_GUIDED_FALL);
      if (!(f >= GUIDED_FEED_MIN)) {
        f = GUIDED_FEED_MIN;
        SetGuidedPeriods(CARD_HOLD_PERIOD);
        gHandwheelFeedOn = 0;
        gHandwheelFeedCount = 0;
      } else {
        SetGuidedPeriods(Card_PeriodOfPercent(f * 100.0));
      }
    } else {
      if (target > f) {
        f = f + GUIDED_CLOSE < target ? f + Param_Get(PARAM_GUIDED_STEP) : target;
      } else {
        f = f - GUIDED_CLOSE > target ? f - Param_Get(PARAM_GUIDED_STEP) : target;
      }
      SetGuidedPeriods(Card_PeriodOfPercent(f * 100.0));
    }
  }
  st.wheelPrev = st.wheelCount;
}

// ---- following execution ------------------------------------------------------------

void ShowExecuting(ControlLoopState& st, const SegmentNode* node) {
  const BlockState& b = node->block;
  if (!AuxRun()) {
    if (!st.listingTried) {
      st.listingTried = true;
      char path[PATH_TEXT_SIZE];
      GcProg_CopyRunFilePath(path);
      if (path[0] != '\0') st.listing = File_OpenRegularStream(path);
    }
    if (st.listing) {
      GcProg_BuildListing(st.listing, b.offset, b.line);
      Notify(gListingChangedHook);
    }
  }
  gFeedShown = node->feed != 0 ? Conv_TruncI32(node->feed) : Param_Int(PARAM_FIXED_FEED);
  gExecToolLenMode = b.modalG[G_GROUP_TOOL_LENGTH];
  gExecToolLenNumber = b.hNumber;
  const int set = b.modalG[G_GROUP_WORK_SET];
  // G92 -> 0, G54..G59 -> 1..6; any other code leaves the set as it is.
  if (set == 92) {
    Param_Set(PARAM_WORK_SET, 0);
  } else if (set >= 54 && set <= 59) {
    Param_Set(PARAM_WORK_SET, set - 53);
  }
}

void Snapshot(const SegmentNode* node) {
  std::lock_guard lock(gSnapshotMutex);
  gExecSnapshot = *node;
  gExecSnapshotRun = gEepromRunId.load();
  // The neighbours are freed later; the copy must not point at them.
  gExecSnapshot.next = nullptr;
  gExecSnapshot.prev = nullptr;
}

void FollowExecution(ControlLoopState& st) {
  // The streaming thread zeroes the count when a run starts: a count below the
  // one last followed is a new run whose nodes the old pointer knows nothing of.
  if (gExecNodeCount.load() < st.followedCount) ForgetRun(st);
  const SegmentNode* followed = nullptr;
  while (static_cast<uint32_t>(gExecNodeCount.load()) < gCardExecCount.load() &&
         (gCardStatus.load() & STATUS_RUNNING) != 0) {
    SegmentNode* node = SegQueue_Mark();
    // The mark stays on the tail once it has been followed; it moves on only
    // when a later node has been queued meanwhile.
    if (node != nullptr && node == st.lastNode) {
      node = SegQueue_MarkNext();
      if (node == st.lastNode) node = nullptr;
    }
    if (node == nullptr || !SegQueue_IsReady(node)) break;
    if (Param_Int(PARAM_DRAW_EXECUTED) == 1 && !AuxRun()) {
      if (const auto draw = gDrawSegmentHook.load(); draw != nullptr) draw(node);
    }
    if ((node->outputFlags & SEG_OUTPUTS) && (static_cast<uint32_t>(node->outMask) & IO_SPINDLE_VALUE_BIT)) {
      const double speed = node->spindleSpeed;
      gSpindleSpeed = speed;
      Io_WriteOutputs(IO_SPINDLE_VALUE_BIT, 0, speed);
      gSpindleSpeedShown = Conv_TruncI32(speed);
    }
    SegQueue_MarkNext();
    if (gCardExecCount.load() - 1 == static_cast<uint32_t>(gExecNodeCount.load())) ShowExecuting(st, node);
    SegQueue_Remove(node->prev.load());  // the last executed node stays queued
    ++gExecNodeCount;
    st.lastNode = node;
    st.followedCount = gExecNodeCount.load();
    st.nodeFollowed = true;
    followed = node;
  }
  // The node is not touched again after this tick, so its copy is what later
  // ticks would copy.
  if (followed != nullptr && !AuxRun()) Snapshot(followed);
}

// ---- pause and end of run -------------------------------------------------------------

// The mode a run returns to when it ends (a main run, an auxiliary run, a
// hold without its pause program).
void ReturnToModeAfterRun() {
  // Out of handwheel mode when guided running is on: the owner decides, the
  // screens hear the choice.
  MachineState_Request(Jog_HandwheelRunActive() != 0 ? ModeRequest::GuidedRunEnded : ModeRequest::RunEnded);
}

void TakeHold(ControlLoopState& st) {
  Card_SetReg58(1);
  EveryEnabledAxisIndependent();
  st.pauseDecel = -1;
  gProgramRunning = 0;
  Card_ClearControl();
  Card_SetReg58(0);
  Card_SetFeedPeriod(Card_PeriodOfPercent(gFeedOverride.load()));
  if (st.nodeFollowed) {
    BlockState block;
    {
      std::lock_guard lock(gSnapshotMutex);
      for (int a = 0; a < AXIS_MAX; ++a) gLastAxisDir[Ix(a)] = gExecSnapshot.axisSense[Ix(a)];
      block = gExecSnapshot.block;
    }
    Break_Save(block, gBreakSlot.load());
    LogNameAndText(ProgramFileName(), TEXT_PAUSED);
  }
  RunLog_Timer(0);  // the cut time stands while the run is held, as behind a message box
  gRunAbort = 0;
  Jog_CoupleAxes();
  // Without its pause program the run holds where it stands (paused, its
  // breakpoint saved, the machine in the mode the pause program's end would
  // leave, so cycle start resumes it) and the message names the file: a run
  // of a missing file would end in an alarm that loses the run.
  if (!PauseProgramReadable()) {
    const int row = Alarm_FindRow(ERR_OPEN_PROGRAM);
    const std::string line = std::string(PAUSE_PROGRAM_PATH) + ": " + (row >= 0 ? Lang_Text(row) : "");
    Msg_Append(1, line.c_str());
    ReturnToModeAfterRun();
    ++gHoldsTaken;
    return;
  }
  Run_Request({.aux = true, .path = PAUSE_PROGRAM_PATH});
  ++gHoldsTaken;
}

void Pause(ControlLoopState& st) {
  if (Run_PauseInt() <= Run_Value(PauseRequest::None) || AuxRun()) return;
  if (Run_StateIs(RunState::Running)) {
    // A tap in its hole: the hold waits for the tapping block's end, where
    // the run thread makes it a hold at the next block (block_pipeline.h). The
    // request is read before the mark, the run thread writes them the
    // other way round, all sequentially consistent.
    if (Run_PauseIs(PauseRequest::Pause) && gHoldAfterBlock.load() != 0) return;
    st.pauseDecel = Jog_HandwheelRunActive() != 0 ? 0 : gFeedOverride.load() * 10;
    Card_SetReg54();
    RunOwner_Event(RunEvent::HoldTaken);
    gRunAbort = 1;  // no further records of this run
  }
  if (st.pauseDecel < 0) return;
  const int32_t step = Param_Int(PARAM_PAUSE_STEP);
  st.pauseDecel = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(st.pauseDecel) - step, 0, INT32_MAX));
  if (st.pauseDecel >= 1) {
    Card_SetFeedPeriod(Card_PeriodOfPercent(st.pauseDecel / 10.0));
    return;
  }
  Card_SetFeedPeriod(CARD_HOLD_PERIOD);
  if (gRunRequest.load() != 0) {
    st.pauseDecel = 0;  // the parse still runs: hold again next tick
    return;
  }
  TakeHold(st);
}

// A program stop (M0, M1, G4 with P below 0) the control loop is taking on
// the main run. Its parse ends quietly behind the request and flushes the
// run's end record: on a loaded host the card can execute that record
// before this loop first sees the request, and ending the run then would
// drop the hold, so the program's blocks after the stop never ran and the
// run read as ended.
bool ProgramStopUnderWay(const ControlLoopState& st) {
  return !AuxRun() && Run_PauseIs(PauseRequest::AtBlockEnd) && st.pauseDecel >= 0;
}

void StartNextWorkListProgram() {
  char next[WORKLIST_PATH_BUFFER_SIZE] = {};
  const auto nextProgram = gNextWorkListHook.load();
  if (nextProgram == nullptr || nextProgram(next) != 1) return;
  if (std::strlen(next) >= PATH_TEXT_SIZE) {  // never run a cut name: it may be another file
    std::printf("work list: program path too long: %.60s...\n", next);
    return;
  }
  Run_SetProgramPath(next);
  const std::string name = ProgramFileName();
  if (GcProg_PathStorage() == 1 && gUsbCount.load() < 1) {
    LogNameAndText(name, TEXT_NO_USB_DISK);
    return;
  }
  // What the run thread could not open (nothing there, no read permission,
  // a link, FIFO or device, which the opener names) stops the list here with
  // the run thread's own alarm, and never logs "started". The open does not
  // block (O_NONBLOCK).
  if (!File_CanRead(next)) {
    Alarm_Raise(ERR_OPEN_PROGRAM, -1, -1, nullptr);
    return;
  }
  Jog_CoupleAxes();
  // Each program of the list is timed on its own, as a cycle start times
  // it: the machine is idle here for no pass of the main loop, whose idle
  // step would restart the timer, so the end line of each would carry the
  // time of every program before it.
  RunLog_Timer(2);
  // gProgramPath is already the next program; the mode to return to stays.
  if (!Run_Request({.resetRunState = true,
                    .resume = 0,
                    .startLine = 0,
                    .posFileUpdate = 1,
                    .posFileWanted = 1,
                    .mode = ModeRequest::ProgramRun}))
    return;
  LogNameAndText(name, TEXT_RUN_STARTED);
}

void EndOfRun(ControlLoopState& st) {
  Card_ClearControl();
  EveryEnabledAxisIndependent();
  if (!AuxRun()) {
    // The extent file is of a program run's end, as the mode says before
    // the run's owner returns it to the manual mode.
    if (gMachineMode.load() == MODE_RUN && gPosFileUpdate.load() != 0) {
      char path[PATH_TEXT_SIZE];
      Run_CopyProgramPath(path);
      GcProg_RequestPosFile(path);
    }
    // A finished run leaves nothing to resume; out of handwheel mode when
    // guided running is on.
    RunOwner_Event(Jog_HandwheelRunActive() != 0 ? RunEvent::GuidedEnd : RunEvent::End);
    gAuxRun = 0;
  } else {
    Position_AuxRunEnded();  // a homing macro's end references its axes
    gAuxRun = 0;
    ReturnToModeAfterRun();
  }
  if (gWorkListRunning.load() == 1 && Run_StateIs(RunState::Idle)) StartNextWorkListProgram();
  st.pauseDecel = -1;
  gProgramRunning = 0;
}

}  // namespace

ControlLoopState::~ControlLoopState() {
  if (listing) std::fclose(listing);
  if (consumerId >= 0) SegQueue_UnregisterConsumer(consumerId);
}

double Status_GuidedFeedTarget(int d) {
  if (d <= 2) return GUIDED_FEED_MIN;
  if (d >= 13) return 1.0;
  return (d - 3) * 0.994 / 9.0 + GUIDED_FEED_MIN;
}

// Control-loop thread; see control_loop.h.
void Status_ControlTick(ControlLoopState& st) {
  if (st.consumerId < 0) st.consumerId = SegQueue_RegisterConsumer();
  Status_Poll();
  gControlTick = 1;
  gControlTick.notify_all();  // Jog_WaitControlTick
  if (gStopRequest.load() == 1) {
    st.pauseDecel = -1;
    gHomingPending = 0;  // a homing macro cut off by a stop referenced nothing
  }

  if ((gCardStatus.load() & STATUS_RUNNING) != 0 && Jog_HandwheelRunActive() != 0) {
    HandwheelGuidedFeed(st);
  } else if (gMachineMode.load() == MODE_HANDWHEEL) {
    HandwheelJog(st);
  }
  st.prevMode = gMachineMode.load();

  if (gProgramRunning.load() == 0) {
    ForgetRun(st);
    gFeedShown = Param_Int(PARAM_FIXED_FEED);
    gSpindleSpeedShown = Param_Int(PARAM_SPINDLE_FIXED_SPEED);
  } else {
    FollowExecution(st);
    Pause(st);
    if ((gCardStatus.load() & STATUS_END) != 0 && gProgramRunning.load() != 0 && !ProgramStopUnderWay(st)) EndOfRun(st);
  }
  if (st.consumerId >= 0) SegQueue_Quiescent(st.consumerId);
}

void* Status_ControlLoop(void*) {
  ControlLoopState st;
  for (;;) {
    Status_ControlTick(st);
    MachineState_StatusPass(Clock_MonoUs());  // the status outputs, once start-up has started them
    Clock_SleepMs(CONTROL_TICK_MS);
  }
  return nullptr;
}

void* Status_IdleLoop(void*) {
  for (;;) Clock_SleepMs(CONTROL_TICK_MS);
  return nullptr;
}

// The status outputs' steps (see machine_status.h).
#include "core/machine/machine_status.h"

#include <algorithm>
#include <limits>

#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/machine/alarm.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/exec/macro_vars.h"

namespace {

// The steps' own words: the pass's thread alone reads and writes them.
struct StatusRecord {
  uint32_t start = 0;    // the start these counters count from (gStatusStarts)
  int64_t startUs = -1;  // when step 0 was due
  int64_t steps = 0;     // steps run since the start
  int blink = 0;         // steps while a stop or warning is pending; 0 again every idle step
  int alarmSeen = 0;     // gLastAlarm at the last warning step
  bool alarmLit = true;  // the blink's half at the last step that looked at it
};
StatusRecord gStatus;

// Written by the starter (the time, then the count with a release store),
// read by the pass; the count tells the pass of a new start at any time.
std::atomic<int64_t> gStatusStartUs{-1};
std::atomic<uint32_t> gStatusStarts{0};
std::atomic<StatusShown> gStatusShown{StatusShown{}};

void Publish(int stop, int alarm, bool lit) {
  constexpr int lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
  gStatusShown.store(StatusShown{alarm, static_cast<int16_t>(std::clamp(stop, lo, hi)), lit},
                     std::memory_order_release);
}

// No stop pending: the drive switch off at every step; the outputs of the
// run state every idle step only.
void IdleOrRunStep(StatusRecord& s) {
  Io_SetDriverSwitch(0);
  if (s.steps % STATUS_IDLE_STEPS != 0) return;
  Status_SetBit(STATUS_FLAG_ALARM, 0);
  Io_SetFuncOutput(TRIPLE_ALARM, 0);
  Io_SetFuncOutput(TRIPLE_READY, 1);
  s.blink = 0;
  s.alarmSeen = 0;
  s.alarmLit = true;
  switch (MachineState_RunShown()) {
    case RunShown::Idle:
      MacroVar_SetMsgText("");  // the operator message ends with the run
      [[fallthrough]];
    case RunShown::Held:  // a held run has not ended: its message stays
      Status_SetBit(STATUS_FLAG_BUSY, 0);
      Io_SetFuncOutput(TRIPLE_IDLE, 1);
      Io_SetFuncOutput(TRIPLE_BUSY, 0);
      break;
    case RunShown::Busy:
      Status_SetBit(STATUS_FLAG_BUSY, 1);
      Io_SetFuncOutput(TRIPLE_IDLE, 0);
      Io_SetFuncOutput(TRIPLE_BUSY, 1);
      break;
  }
  const int rs = Run_StateInt();
  Status_SetBit(STATUS_FLAG_PAUSED, rs >= Run_Value(RunState::Paused) ? 1 : 0);
  Status_SetBit(STATUS_FLAG_RUNNING, rs == Run_Value(RunState::Running) ? 1 : 0);
}

// A warning (class above 1) whose code stays clears itself after its time;
// the limit warnings stand until the operator's reset. A new code counts
// afresh.
void WarningStep(StatusRecord& s, int alarm) {
  if (alarm != s.alarmSeen) {
    s.alarmSeen = alarm;
    s.blink = 0;
  } else if (alarm != ALARM_SOFT_LIMIT && alarm != ALARM_HARD_LIMIT && s.blink >= STATUS_WARNING_STEPS) {
    Alarm_Cleared(alarm);  // unless another alarm came meanwhile
    s.blink = 0;
  }
  Io_SetDriverSwitch(0);
}

// A stop (class 1) or warning pending: every step. The alarm output, its
// flag and (with a stop) the drive switch blink; a stop by the stop key
// (101) lights nothing. The card, drive and first input alarms drop ready.
// A stop ends the operator message, so none outlives it on the message line.
void AlarmStep(StatusRecord& s, int stop, int alarm) {
  if (stop == 1) {
    MacroVar_SetMsgText("");  // a stop ends the run: its box's or hold's message goes with it
    Status_SetBit(STATUS_FLAG_PAUSED, 0);
    Status_SetBit(STATUS_FLAG_BUSY, 0);
    Io_SetFuncOutput(TRIPLE_BUSY, 0);
    Io_SetFuncOutput(TRIPLE_IDLE, 0);
  } else {
    WarningStep(s, alarm);
  }
  s.alarmLit = (s.blink / STATUS_BLINK_HALF_STEPS) % 2 == 0;
  if (s.alarmLit) {
    if (alarm != ALARM_STOPPED) {
      if (stop == 1) Io_SetDriverSwitch(1);
      Status_SetBit(STATUS_FLAG_ALARM, 1);
      Io_SetFuncOutput(TRIPLE_ALARM, 1);
      const bool dropsReady =
          alarm == ALARM_CARD || alarm == ALARM_CARD_FAULT || alarm == ALARM_DRIVE || alarm == ALARM_INPUT_FIRST;
      Io_SetFuncOutput(TRIPLE_READY, dropsReady ? 0 : 1);
    }
  } else {
    if (stop == 1) Io_SetDriverSwitch(0);
    Status_SetBit(STATUS_FLAG_ALARM, 0);
    Io_SetFuncOutput(TRIPLE_ALARM, 0);
  }
  ++s.blink;
}

void Step(StatusRecord& s) {
  const int stop = gStopRequest.load();
  const int alarm = gLastAlarm.load();
  if (stop < 1)
    IdleOrRunStep(s);
  else
    AlarmStep(s, stop, alarm);
  Publish(stop, alarm, s.alarmLit);
}

}  // namespace

RunShown MachineState_RunShown() {
  const int running = Run_Value(RunState::Running);
  const int rs = Run_StateInt();
  const int mode = gMachineMode.load();
  if (Machine_IsBusy() != 0) return RunShown::Busy;
  if (mode != MODE_PREVIEW && rs == Run_Value(RunState::Paused)) return RunShown::Held;
  if (mode == MODE_PREVIEW || rs != running) return RunShown::Idle;
  return RunShown::Busy;
}

void MachineState_StartStatus(int64_t nowUs) {
  gStatusStartUs.store(std::max<int64_t>(nowUs, 0), std::memory_order_relaxed);
  gStatusStarts.fetch_add(1, std::memory_order_release);
}

void MachineState_StopStatus() {
  gStatusStartUs.store(-1, std::memory_order_release);
  gStatusShown.store(StatusShown{}, std::memory_order_release);
}

void MachineState_StatusPass(int64_t nowUs) {
  const uint32_t starts = gStatusStarts.load(std::memory_order_acquire);
  const int64_t startUs = gStatusStartUs.load(std::memory_order_relaxed);
  if (startUs < 0) return;
  if (starts != gStatus.start) {  // a new start: every counter from 0
    gStatus = StatusRecord{};
    gStatus.start = starts;
    gStatus.startUs = startUs;
  }
  while (gStatus.startUs + gStatus.steps * STATUS_STEP_US <= nowUs) {
    Step(gStatus);
    ++gStatus.steps;
  }
}

StatusShown MachineState_StatusShown() { return gStatusShown.load(std::memory_order_acquire); }

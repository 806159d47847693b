// The status outputs' steps at explicit times: the idle, busy and guided-run
// outputs every fifth step, a stop's blink of the alarm output, its flag and
// the drive switch, a warning that clears itself after its time (a limit
// warning never), the snapshot the main loop draws from, and the periods
// held in real time when the caller comes late. Outputs, flags, the drive
// switch, the busy test, the message text and the alarm words are fakes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/control/jog.h"
#include "core/machine/alarm.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/machine_status.h"
#include "core/machine/param_numbers.h"
#include "interp/exec/macro_vars.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_jog.h"
#include "tests/support/run_words.h"

namespace {

constexpr int64_t kStartUs = 5'000'000;

class MachineStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gStopRequest = 0;
    gLastAlarm = -1;
    gMachineMode = MODE_JOG;
    Test_SetRunState(RunState::Idle);
    gFakeMachineBusy = 0;
    gHandwheelFeedOn = 0;
    MacroVar_SetMsgText("");
    Alarm_SetPrefix("");
    MachineState_StartStatus(kStartUs);
    FakeCalls_Reset();
  }
  void TearDown() override { MachineState_StopStatus(); }

  // Step k alone (the caller comes at its time).
  static void StepAt(int64_t k) { MachineState_StatusPass(kStartUs + k * STATUS_STEP_US); }

  // What one step did: the function outputs and flags it set (last state of
  // each), the drive switch calls, in order.
  struct Did {
    std::map<int, int> outputs;
    std::map<int, int> flags;
    std::vector<int> driveSwitch;
  };
  static Did Step(int64_t k) {
    FakeCalls_Reset();
    StepAt(k);
    Did d;
    for (const FakeCall& c : gFakeCalls) {
      const int a = static_cast<int>(c.args.empty() ? 0 : c.args[0]);
      const int b = static_cast<int>(c.args.size() > 1 ? c.args[1] : 0);
      if (c.name == "Io_SetFuncOutput") d.outputs[a] = b;
      if (c.name == "Status_SetBit") d.flags[a] = b;
      if (c.name == "Io_SetDriverSwitch") d.driveSwitch.push_back(a);
    }
    return d;
  }
  static std::string Msg() {
    char text[OPERATOR_MSG_SIZE];
    MacroVar_CopyMsgText(text);
    return text;
  }
};

TEST_F(MachineStatusTest, IdleBusyAndGuidedRunOutputsEveryFifthStep) {
  struct Case {
    const char* what;
    int mode;
    RunState state;
    int busy;
    RunShown shown;
    int paused, running;
  };
  const Case cases[] = {
      {"idle", MODE_JOG, RunState::Idle, 0, RunShown::Idle, 0, 0},
      {"paused, standing", MODE_JOG, RunState::Paused, 0, RunShown::Held, 1, 0},
      {"a run", MODE_RUN, RunState::Running, 1, RunShown::Busy, 0, 1},
      {"a preview, card busy", MODE_PREVIEW, RunState::Idle, 1, RunShown::Busy, 0, 0},
      {"a preview, standing", MODE_PREVIEW, RunState::Running, 0, RunShown::Idle, 0, 1},
      {"a move by hand", MODE_JOG, RunState::Idle, 1, RunShown::Busy, 0, 0},
  };
  int64_t k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gMachineMode = c.mode;
    Test_SetRunState(c.state);
    gFakeMachineBusy = c.busy;
    MacroVar_SetMsgText("Put in tool 2");
    EXPECT_EQ(MachineState_RunShown(), c.shown);
    const Did d = Step(k++);
    const int busy = c.shown == RunShown::Idle || c.shown == RunShown::Held ? 0 : 1;
    EXPECT_EQ(d.outputs, (std::map<int, int>{{TRIPLE_ALARM, 0}, {TRIPLE_READY, 1}, {TRIPLE_BUSY, busy},
                                             {TRIPLE_IDLE, 1 - busy}}));
    EXPECT_EQ(d.flags, (std::map<int, int>{{STATUS_FLAG_ALARM, 0}, {STATUS_FLAG_BUSY, busy},
                                           {STATUS_FLAG_PAUSED, c.paused}, {STATUS_FLAG_RUNNING, c.running}}));
    EXPECT_EQ(d.driveSwitch, std::vector<int>{0});
    // The operator message ends with the run; a held run has not ended.
    EXPECT_EQ(Msg(), c.shown == RunShown::Idle ? "" : "Put in tool 2");
    // Between the fifth steps only the drive switch is held off.
    for (int i = 1; i < STATUS_IDLE_STEPS; ++i) {
      const Did between = Step(k++);
      EXPECT_TRUE(between.outputs.empty() && between.flags.empty());
      EXPECT_EQ(between.driveSwitch, std::vector<int>{0});
    }
    const StatusShown shown = MachineState_StatusShown();
    EXPECT_EQ(shown.stop, 0);
    EXPECT_TRUE(shown.alarmLit);
  }
}

// A stop: busy and idle off at every step; the alarm output, its flag and the
// drive switch 200 ms on, 200 ms off, in phase with the snapshot; ready
// drops for the card, drive and first input alarms only; the stop key's own
// stop (101) lights nothing.
TEST_F(MachineStatusTest, AStopBlinksTheAlarmOutputItsFlagAndTheDriveSwitch) {
  struct Case {
    int alarm;
    int ready;  // while lit; -1 not set
    bool lights;
  };
  const Case cases[] = {{ERR_DIV_ZERO, 1, true}, {ALARM_CARD, 0, true},     {ALARM_DRIVE, 0, true},
                        {ALARM_INPUT_FIRST, 0, true},  {ALARM_INPUT_FIRST + 1, 1, true}, {ALARM_STOPPED, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alarm);
    MachineState_StartStatus(kStartUs);
    gStopRequest = 1;
    gLastAlarm = c.alarm;
    MacroVar_SetMsgText("[5001]:Put in tool T1, then press Enter");
    for (int64_t k = 0; k < 4 * STATUS_BLINK_HALF_STEPS; ++k) {
      SCOPED_TRACE(k);
      const Did d = Step(k);
      const bool lit = (k / STATUS_BLINK_HALF_STEPS) % 2 == 0;
      EXPECT_EQ(MachineState_StatusShown().alarmLit, lit);
      EXPECT_EQ(MachineState_StatusShown().stop, 1);
      EXPECT_EQ(MachineState_StatusShown().alarm, c.alarm);
      EXPECT_EQ(d.outputs.at(TRIPLE_BUSY), 0);
      EXPECT_EQ(d.outputs.at(TRIPLE_IDLE), 0);
      EXPECT_EQ(d.flags.at(STATUS_FLAG_BUSY), 0);
      EXPECT_EQ(d.flags.at(STATUS_FLAG_PAUSED), 0);
      if (lit && c.lights) {
        EXPECT_EQ(d.outputs.at(TRIPLE_ALARM), 1);
        EXPECT_EQ(d.flags.at(STATUS_FLAG_ALARM), 1);
        EXPECT_EQ(d.outputs.at(TRIPLE_READY), c.ready);
        EXPECT_EQ(d.driveSwitch, std::vector<int>{1});
      } else if (lit) {
        EXPECT_EQ(d.outputs.count(TRIPLE_ALARM), 0u);
        EXPECT_TRUE(d.driveSwitch.empty());
      } else {
        EXPECT_EQ(d.outputs.at(TRIPLE_ALARM), 0);
        EXPECT_EQ(d.flags.at(STATUS_FLAG_ALARM), 0);
        EXPECT_EQ(d.driveSwitch, std::vector<int>{0});
      }
    }
    EXPECT_EQ(gStopRequest.load(), 1) << "a stop waits for the reset";
    EXPECT_EQ(Msg(), "") << "the run's box text outlived the stop";
  }
}

// A warning (class 2) blinks without the drive switch and clears itself on
// its 61st step, 2.4 s after it came; that step still shows it lit. A new
// code counts afresh; the limit warnings stand.
TEST_F(MachineStatusTest, AWarningClearsItselfAfterItsTimeButALimitWarningStands) {
  gStopRequest = 2;
  gLastAlarm = ERR_DIV_ZERO;
  Alarm_SetPrefix(" X+:");
  MacroVar_SetMsgText("[3000]:CHECK HOLES");
  for (int64_t k = 0; k < STATUS_WARNING_STEPS; ++k) {
    const Did d = Step(k);
    EXPECT_EQ(d.outputs.at(TRIPLE_ALARM), (k / STATUS_BLINK_HALF_STEPS) % 2 == 0 ? 1 : 0) << k;
    EXPECT_EQ(d.driveSwitch, std::vector<int>{0}) << k;
    EXPECT_EQ(d.outputs.count(TRIPLE_BUSY), 0u);
  }
  EXPECT_EQ(gStopRequest.load(), 2);
  EXPECT_EQ(Msg(), "[3000]:CHECK HOLES") << "a warning does not end the run";
  StepAt(STATUS_WARNING_STEPS);
  EXPECT_EQ(gStopRequest.load(), 0);
  EXPECT_EQ(gLastAlarm.load(), -1);
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  Alarm_CopyTexts(text, prefix);
  EXPECT_STREQ(prefix, "");
  const StatusShown clearing = MachineState_StatusShown();
  EXPECT_EQ(clearing.stop, 2);
  EXPECT_EQ(clearing.alarm, ERR_DIV_ZERO);
  EXPECT_TRUE(clearing.alarmLit);
  StepAt(STATUS_WARNING_STEPS + 1);
  EXPECT_EQ(MachineState_StatusShown().stop, 0);

  // Another code half-way restarts the count.
  MachineState_StartStatus(kStartUs);
  gStopRequest = 2;
  gLastAlarm = ERR_DIV_ZERO;
  int64_t k = 0;
  for (; k < 30; ++k) StepAt(k);
  gLastAlarm = ERR_LOOP_NUMBER;
  for (const int64_t end = k + STATUS_WARNING_STEPS; k < end; ++k) StepAt(k);
  EXPECT_EQ(gStopRequest.load(), 2);
  StepAt(k);
  EXPECT_EQ(gStopRequest.load(), 0);

  for (int code : {ALARM_SOFT_LIMIT, ALARM_HARD_LIMIT}) {
    MachineState_StartStatus(kStartUs);
    gStopRequest = 2;
    gLastAlarm = code;
    MachineState_StatusPass(kStartUs + 200 * STATUS_STEP_US);
    EXPECT_EQ(gStopRequest.load(), 2) << code;
    EXPECT_EQ(gLastAlarm.load(), code);
  }
}

// The steps count time, not calls: a caller that comes late runs the steps
// due meanwhile, so a warning clears 2.4 s after its start however few
// calls there were, and never sooner; nothing runs before the start.
TEST_F(MachineStatusTest, StepsKeepTheirTimesWhenTheCallerComesLate) {
  gStopRequest = 2;
  gLastAlarm = ERR_DIV_ZERO;
  MachineState_StatusPass(kStartUs + STATUS_WARNING_STEPS * STATUS_STEP_US - 1);
  EXPECT_EQ(gStopRequest.load(), 2);
  int alarmWrites = 0;
  for (const FakeCall& c : gFakeCalls) alarmWrites += c.name == "Io_SetFuncOutput" && c.args[0] == TRIPLE_ALARM ? 1 : 0;
  EXPECT_EQ(alarmWrites, STATUS_WARNING_STEPS) << "one per step due";
  MachineState_StatusPass(kStartUs + STATUS_WARNING_STEPS * STATUS_STEP_US);
  EXPECT_EQ(gStopRequest.load(), 0);
  // The same time again runs nothing.
  FakeCalls_Reset();
  MachineState_StatusPass(kStartUs + STATUS_WARNING_STEPS * STATUS_STEP_US);
  EXPECT_TRUE(gFakeCalls.empty());

  MachineState_StopStatus();
  gStopRequest = 1;
  gLastAlarm = ALARM_CARD;
  MachineState_StatusPass(kStartUs + 1'000 * STATUS_STEP_US);
  EXPECT_TRUE(gFakeCalls.empty());
  EXPECT_EQ(MachineState_StatusShown().stop, 0);
  MachineState_StartStatus(kStartUs + 1'000 * STATUS_STEP_US);
  MachineState_StatusPass(kStartUs + 1'000 * STATUS_STEP_US - 1);
  EXPECT_TRUE(gFakeCalls.empty()) << "before its start";
  MachineState_StatusPass(kStartUs + 1'000 * STATUS_STEP_US);
  EXPECT_EQ(MachineState_StatusShown().stop, 1);
}

}  // namespace

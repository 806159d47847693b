// The machine state's owner: which calls write which mode word, that the
// observers hear each manual-mode choice once and nothing else, and the
// run state and pause request by name against the system variables
// programs see.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/machine/machine_state.h"

namespace {

std::vector<int> gHeardA;
std::vector<int> gHeardB;
void HearA(int mode) { gHeardA.push_back(mode); }
void HearB(int mode) { gHeardB.push_back(mode); }

class MachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The observer list lives for the program, as it does in the controller:
    // each registration here after the first is a repeat.
    MachineState_OnManualMode(HearA);
    MachineState_OnManualMode(HearB);
    gHeardA.clear();
    gHeardB.clear();
    gMachineMode = MODE_JOG;
    gMachineModeAfterRun = MODE_JOG;
    Run_ClearRequest();
  }
};

TEST_F(MachineStateTest, ManualModeChoiceSetsBothWordsAndEveryObserverHearsItOnce) {
  MachineState_OnManualMode(HearA);  // a second registration adds no second call
  MachineState_OnManualMode(nullptr);
  MachineState_ChooseManualMode(MODE_STEP);
  EXPECT_EQ(gMachineMode.load(), MODE_STEP);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_STEP);
  MachineState_ChooseManualMode(MODE_HANDWHEEL);
  EXPECT_EQ(gHeardA, (std::vector<int>{MODE_STEP, MODE_HANDWHEEL}));
  EXPECT_EQ(gHeardB, gHeardA);
}

TEST_F(MachineStateTest, RunModesAndTheirEndsWriteTheModeAloneAndAreNotAnnounced) {
  gMachineModeAfterRun = MODE_HANDWHEEL;
  MachineState_SetMode(MODE_AUX_RUN);
  EXPECT_EQ(gMachineMode.load(), MODE_AUX_RUN);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_HANDWHEEL);
  MachineState_ReturnToModeAfterRun();
  EXPECT_EQ(gMachineMode.load(), MODE_HANDWHEEL);
  MachineState_SetMode(MODE_HALF_SHIFT);
  MachineState_ReturnToModeAfterRun();
  EXPECT_EQ(gMachineMode.load(), MODE_HANDWHEEL);
  EXPECT_TRUE(gHeardA.empty());
}

TEST_F(MachineStateTest, RunRequestSetsTheModesItIsGivenAndKeepsTheOthers) {
  Run_Request({.modeAfterRun = MODE_STEP, .mode = MODE_RUN});
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_STEP);
  EXPECT_EQ(gRunRequest.load(), 1);
  Run_Request({});  // a resume keeps the mode of the run it continues
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_STEP);
  EXPECT_TRUE(gHeardA.empty());
  SysVar_Set(SYSVAR_RUN_STATE, -1.0);
  SysVar_Set(SYSVAR_PAUSE_REQUEST, 1.0);
  Run_Request({.resetRunState = true, .clearPause = true});
  EXPECT_EQ(SysVar_Get(SYSVAR_RUN_STATE), 0.0);
  EXPECT_EQ(SysVar_Get(SYSVAR_PAUSE_REQUEST), 0.0);
}

// The names are the values programs see: the controller's writes read the
// same from the system-variable table, and a program's own value (any
// double) is compared exactly or by its integer part, as before.
TEST_F(MachineStateTest, RunStateAndPauseRequestReadAsTheSystemVariablesProgramsSee) {
  const struct {
    RunState state;
    double value;
  } kStates[] = {{RunState::Idle, -1.0}, {RunState::Running, 0.0}, {RunState::Paused, 1.0}};
  for (const auto& c : kStates) {
    Run_SetState(c.state);
    EXPECT_EQ(SysVar_Get(SYSVAR_RUN_STATE), c.value);
    EXPECT_TRUE(Run_StateIs(c.state));
  }
  const struct {
    PauseRequest pause;
    double value;
  } kPauses[] = {{PauseRequest::None, 0.0}, {PauseRequest::Pause, 1.0}, {PauseRequest::AtBlockEnd, 2.0}};
  for (const auto& c : kPauses) {
    Run_SetPauseRequest(c.pause);
    EXPECT_EQ(SysVar_Get(SYSVAR_PAUSE_REQUEST), c.value);
    EXPECT_TRUE(Run_PauseIs(c.pause));
  }
  SysVar_Set(SYSVAR_RUN_STATE, 1.5);  // a program's own value
  EXPECT_FALSE(Run_StateIs(RunState::Paused));
  EXPECT_EQ(Run_StateInt(), Run_Value(RunState::Paused));
  SysVar_Set(SYSVAR_RUN_STATE, -0.5);
  EXPECT_EQ(Run_StateInt(), Run_Value(RunState::Running));
  EXPECT_FALSE(Machine_IsReady()) << "a value whose integer part is 0 is a running program";
  SysVar_Set(SYSVAR_RUN_STATE, std::nan(""));
  EXPECT_EQ(Run_StateInt(-1), -1);
  SysVar_Set(SYSVAR_PAUSE_REQUEST, 2.7);
  EXPECT_FALSE(Run_PauseIs(PauseRequest::AtBlockEnd));
  EXPECT_EQ(Run_PauseInt(), Run_Value(PauseRequest::AtBlockEnd));
}

}  // namespace

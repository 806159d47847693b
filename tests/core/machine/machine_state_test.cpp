// The machine mode's owner: which calls write which word, and that the
// observers hear each manual-mode choice once, and nothing else.
#include <gtest/gtest.h>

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
}

}  // namespace

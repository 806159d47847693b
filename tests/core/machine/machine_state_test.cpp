// The machine state's owner: the table of mode transitions (every request
// from every mode), the mode and its manual choice decided together, its
// observers, and the run state and pause request by name against the system variables
// programs see.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "tests/support/run_words.h"

namespace {

std::vector<ModeChange> gHeardA;
std::vector<ModeChange> gHeardB;
void HearA(const ModeChange& c) { gHeardA.push_back(c); }
void HearB(const ModeChange& c) { gHeardB.push_back(c); }

class MachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The observer list lives for the program, as it does in the controller:
    // each registration here after the first is a repeat.
    MachineState_OnModeChange(HearA);
    MachineState_OnModeChange(HearB);
    gHeardA.clear();
    gHeardB.clear();
    gMachineMode = MODE_JOG;
    gMachineModeAfterRun = MODE_JOG;
    Run_ClearRequest();
  }
};

constexpr int kRefused = -1;

// Every request from every mode the machine has, the manual mode being step
// jog (1) unless the row names another: the mode that follows, or refused
// (nothing written), and whether the manual mode was chosen with it.
TEST_F(MachineStateTest, EveryRequestFromEveryModeFollowsTheTable) {
  constexpr int J = MODE_JOG, S = MODE_STEP, H = MODE_HANDWHEEL, HS = MODE_HALF_SHIFT, R = MODE_RUN,
                P = MODE_PREVIEW, A = MODE_AUX_RUN, X = kRefused;
  constexpr int kFrom[] = {J, S, H, HS, R, P, A};
  struct Row {
    ModeRequest request;
    const char* name;
    int afterRun;
    int to[7];  // by kFrom
    bool chosen;  // a taken request from a manual mode chooses the manual mode too
  };
  const Row rows[] = {
      {ModeRequest::JogModeKey, "jog mode key", S, {S, H, J, S, X, X, S}, true},
      {ModeRequest::HalfShiftKey, "half shift key", S, {HS, HS, HS, S, X, X, HS}, false},
      {ModeRequest::HalfShiftDone, "half shift done", H, {X, X, X, H, X, X, X}, false},
      {ModeRequest::HandwheelSelected, "handwheel selected", S, {H, H, X, H, X, X, H}, true},
      {ModeRequest::HandwheelReleased, "handwheel released", H, {X, X, J, X, X, X, X}, true},
      {ModeRequest::WorkZeroSet, "work zero set", H, {H, H, H, H, X, X, H}, false},
      {ModeRequest::ProgramRun, "program run", S, {R, R, R, R, R, X, R}, false},
      {ModeRequest::PreviewRun, "preview run", S, {P, P, P, P, X, P, X}, false},
      {ModeRequest::MacroRun, "macro run", S, {A, A, A, A, A, X, A}, false},
      {ModeRequest::RunEnded, "run ended", H, {H, H, H, H, H, H, H}, false},
      {ModeRequest::GuidedRunEnded, "guided run ended, handwheel chosen", H, {J, J, J, J, J, J, J}, true},
      {ModeRequest::GuidedRunEnded, "guided run ended, step chosen", S, {S, S, S, S, S, S, S}, false},
      {ModeRequest::IdleReset, "idle reset", S, {X, X, X, X, S, S, S}, false},
  };
  for (const Row& row : rows) {
    for (size_t i = 0; i < std::size(kFrom); ++i) {
      SCOPED_TRACE(std::string(row.name) + " from " + std::to_string(kFrom[i]));
      gMachineMode = kFrom[i];
      gMachineModeAfterRun = row.afterRun;
      gHeardA.clear();
      const ModeAnswer answer = MachineState_Request(row.request);
      const bool taken = row.to[i] != kRefused;
      EXPECT_EQ(answer.taken, taken);
      EXPECT_EQ(answer.mode, taken ? row.to[i] : kFrom[i]);
      EXPECT_EQ(gMachineMode.load(), answer.mode);
      // The manual mode: the jog mode key chooses it from a manual mode
      // alone, and leaves any other mode for the one chosen before.
      const bool chosen = taken && row.chosen && (row.request != ModeRequest::JogModeKey || kFrom[i] <= H);
      EXPECT_EQ(gMachineModeAfterRun.load(), chosen ? row.to[i] : row.afterRun);
      // The observers hear a change once, and nothing when none was made.
      const bool changed = taken && (row.to[i] != kFrom[i] || chosen);
      ASSERT_EQ(gHeardA.size(), changed ? 1u : 0u);
      if (changed) {
        EXPECT_EQ(gHeardA[0].from, kFrom[i]);
        EXPECT_EQ(gHeardA[0].to, row.to[i]);
        EXPECT_EQ(gHeardA[0].manualChosen, chosen);
      }
    }
  }
}

TEST_F(MachineStateTest, EveryObserverHearsEachChangeOnce) {
  MachineState_OnModeChange(HearA);  // a second registration adds no second call
  MachineState_OnModeChange(nullptr);
  MachineState_Request(ModeRequest::JogModeKey);
  MachineState_Request(ModeRequest::HalfShiftKey);
  MachineState_Request(ModeRequest::HalfShiftDone);
  ASSERT_EQ(gHeardA.size(), 3u);
  EXPECT_EQ(gHeardA[1].to, MODE_HALF_SHIFT);
  EXPECT_FALSE(gHeardA[1].manualChosen);
  EXPECT_EQ(gHeardA[2].to, MODE_STEP);
  ASSERT_EQ(gHeardB.size(), gHeardA.size());
  for (size_t i = 0; i < gHeardA.size(); ++i) EXPECT_EQ(gHeardB[i].to, gHeardA[i].to);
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
    Test_SetRunState(c.state);
    EXPECT_EQ(SysVar_Get(SYSVAR_RUN_STATE), c.value);
    EXPECT_TRUE(Run_StateIs(c.state));
  }
  const struct {
    PauseRequest pause;
    double value;
  } kPauses[] = {{PauseRequest::None, 0.0}, {PauseRequest::Pause, 1.0}, {PauseRequest::AtBlockEnd, 2.0}};
  for (const auto& c : kPauses) {
    Test_SetPauseRequest(c.pause);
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

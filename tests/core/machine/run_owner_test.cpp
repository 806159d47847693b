// The run's owner: every run event from every run state and machine mode
// against its table, the order of its writes, the runs it starts, and the
// rule that releases a stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "core/machine/run_owner.h"
#include "tests/support/run_words.h"

namespace {

// What the words were when the mode's owner announced a change: the mode is
// the owner's last write.
struct Heard {
  double state, pause;
  uint32_t runId;
};
std::vector<Heard> gHeard;
void Hear(const ModeChange&) { gHeard.push_back({Run_State(), Run_PauseRequest(), gEepromRunId.load()}); }

class RunOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineState_OnModeChange(Hear);
    gHeard.clear();
    gMachineMode = MODE_JOG;
    gMachineModeAfterRun = MODE_JOG;
    Run_ClearRequest();
    gAuxRun = 0;
    gProgramRunning = 0;
    gStreamGo = 0;
    gStopRequest = 0;
    gPositionUnknown = 0;
    RunOwner_ForgetStopWaits();
  }
};

constexpr double kProgramsOwn = 7.0;  // a value a program stored: a word the event leaves shows it
constexpr uint32_t kRunId = 9;        // the EEPROM's record of a run under way

// Every event from every run state in every mode, the manual mode being
// step jog: taken or refused (nothing written), and the words after it.
TEST_F(RunOwnerTest, EveryEventFromEveryStateAndModeFollowsTheTable) {
  constexpr double I = -1, R = 0, P = 1, O = 5, K = kProgramsOwn;  // K: left as it stood
  constexpr double kStates[] = {I, R, P, O};
  constexpr int kModes[] = {MODE_JOG, MODE_STEP, MODE_HANDWHEEL, MODE_HALF_SHIFT, MODE_RUN, MODE_PREVIEW, MODE_AUX_RUN};
  enum class Mode { Kept, ProgramRun, Ended, IdleReset };
  struct Row {
    RunEvent event;
    const char* name;
    bool taken[4];  // by kStates (in run mode; HoldKey needs it)
    double pause;
    double state;   // K: the state as it stood
    bool endRecord;
    Mode mode;
  };
  const Row rows[] = {
      {RunEvent::Start, "start", {1, 1, 1, 1}, 0, R, false, Mode::Kept},
      {RunEvent::Select, "select", {1, 1, 1, 1}, 0, I, false, Mode::Kept},
      {RunEvent::HoldKey, "hold key", {0, 1, 0, 0}, 1, K, false, Mode::Kept},
      {RunEvent::ProgramStop, "program stop", {1, 1, 1, 1}, 2, K, false, Mode::Kept},
      {RunEvent::HoldTaken, "hold taken", {0, 1, 0, 0}, K, P, false, Mode::Kept},
      {RunEvent::Resume, "resume", {1, 1, 1, 1}, 0, K, false, Mode::ProgramRun},
      {RunEvent::PrepareResume, "prepare resume", {1, 1, 1, 1}, 0, P, false, Mode::ProgramRun},
      {RunEvent::ResumeStarted, "resume started", {0, 0, 1, 0}, K, R, false, Mode::Kept},
      {RunEvent::ResumeRefused, "resume refused", {1, 1, 1, 1}, 0, I, true, Mode::Ended},
      {RunEvent::ResumeUnplaced, "resume unplaced", {1, 1, 1, 1}, 0, I, false, Mode::Ended},
      {RunEvent::End, "end", {1, 1, 1, 1}, 0, I, true, Mode::Ended},
      {RunEvent::GuidedEnd, "guided end", {1, 1, 1, 1}, 0, I, true, Mode::Ended},
      {RunEvent::Stop, "stop", {1, 1, 1, 1}, 0, I, true, Mode::Kept},
      {RunEvent::IdleReset, "idle reset", {1, 1, 1, 1}, K, I, false, Mode::IdleReset},
      {RunEvent::CutOff, "cut off", {1, 1, 1, 1}, 0, I, false, Mode::Kept},
  };
  ASSERT_EQ(std::size(rows), static_cast<size_t>(RUN_EVENT_COUNT));
  for (const Row& row : rows) {
    for (size_t s = 0; s < std::size(kStates); ++s) {
      for (const int mode : kModes) {
        SCOPED_TRACE(std::string(row.name) + " from state " + std::to_string(kStates[s]) + " in mode " +
                     std::to_string(mode));
        SysVar_Set(SYSVAR_RUN_STATE, kStates[s]);
        SysVar_Set(SYSVAR_PAUSE_REQUEST, kProgramsOwn);
        gEepromRunId = kRunId;
        gMachineMode = mode;
        gMachineModeAfterRun = MODE_STEP;
        gHeard.clear();
        const bool taken = row.taken[s] && (row.event != RunEvent::HoldKey || mode == MODE_RUN);
        EXPECT_EQ(RunOwner_Event(row.event), taken);
        EXPECT_EQ(RunOwner_Decide(row.event, RunOwner_Column(kStates[s]), mode).taken, taken);
        EXPECT_EQ(Run_PauseRequest(), taken && row.pause != K ? row.pause : kProgramsOwn);
        EXPECT_EQ(Run_State(), taken && row.state != K ? row.state : kStates[s]);
        EXPECT_EQ(gEepromRunId.load(), taken && row.endRecord ? 0u : kRunId);
        int to = mode;
        if (taken && row.mode == Mode::ProgramRun && mode != MODE_PREVIEW) to = MODE_RUN;
        if (taken && row.mode == Mode::Ended) to = MODE_STEP;
        if (taken && row.mode == Mode::IdleReset && mode >= MODE_RUN) to = MODE_STEP;
        EXPECT_EQ(gMachineMode.load(), to);
        // The mode is written last: whoever hears it sees the run's words
        // and the EEPROM's end already.
        if (to != mode) {
          ASSERT_EQ(gHeard.size(), 1u);
          EXPECT_EQ(gHeard[0].state, Run_State());
          EXPECT_EQ(gHeard[0].pause, Run_PauseRequest());
          EXPECT_EQ(gHeard[0].runId, gEepromRunId.load());
        }
      }
    }
  }
}

// A program may leave any number in #1630 (NaN too): the table reads it as
// none of the three states, so no hold or resume is taken from it.
TEST_F(RunOwnerTest, AProgramsOwnRunStateIsNoneOfTheThree) {
  EXPECT_EQ(RunOwner_Column(std::nan("")), RunColumn::Other);
  EXPECT_EQ(RunOwner_Column(0.5), RunColumn::Other);
  EXPECT_EQ(RunOwner_Column(-1.0), RunColumn::Idle);
  EXPECT_EQ(RunOwner_Column(-0.0), RunColumn::Running);
}

// A guided run's end leaves the handwheel for continuous jog, as the mode's
// owner decides; the run's words end as any run's.
TEST_F(RunOwnerTest, AGuidedRunsEndLeavesTheHandwheel) {
  gMachineMode = MODE_RUN;
  gMachineModeAfterRun = MODE_HANDWHEEL;
  Test_SetRunState(RunState::Running);
  EXPECT_TRUE(RunOwner_Event(RunEvent::GuidedEnd));
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_JOG);
  EXPECT_TRUE(Run_StateIs(RunState::Idle));
}

// The status poll's stop: released once the run is over and the card's stop
// does not stand; while the run goes on, it waits, and gives up on the 22nd
// look.
bool gCardStop = false;
TEST_F(RunOwnerTest, AStopIsReleasedOnceTheRunIsOverElseGivesUpOnThe22ndLook) {
  gStopRequest = 1;
  gCardStop = false;
  const auto card = [] { return gCardStop; };
  EXPECT_EQ(RunOwner_StopStep(card), StopStep::Release);
  gCardStop = true;
  EXPECT_EQ(RunOwner_StopStep(card), StopStep::Stands) << "the card's stop stands until the operator's reset";
  const struct {
    const char* name;
    void (*goOn)();
    void (*end)();
  } goingOn[] = {
      {"a run request", [] { Run_Request({}); }, Run_ClearRequest},
      {"a program running", [] { gProgramRunning = 1; }, [] { gProgramRunning = 0; }},
      {"a move queued", [] { gStreamGo = 1; }, [] { gStreamGo = 0; }},
  };
  for (const auto& g : goingOn) {
    SCOPED_TRACE(g.name);
    RunOwner_ForgetStopWaits();
    g.goOn();
    for (int look = 1; look <= 21; ++look) ASSERT_EQ(RunOwner_StopStep(card), StopStep::Wait) << look;
    EXPECT_EQ(RunOwner_StopStep(card), StopStep::GiveUp);
    g.end();
  }
  gCardStop = false;
  EXPECT_EQ(RunOwner_StopStep(card), StopStep::Release);
  gStopRequest = 0;
}

// A run's mode is asked for with the run: a refused one writes no word and
// makes no request, so the run thread never sees a run in a mode the owner
// did not take.
TEST_F(RunOwnerTest, RunRequestAsksForItsModeAndARefusalStartsNothing) {
  gMachineModeAfterRun = MODE_STEP;
  EXPECT_TRUE(Run_Request({.startLine = 3, .mode = ModeRequest::ProgramRun}));
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_STEP);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_TRUE(Run_Request({}));  // a resume keeps the mode of the run it continues
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);

  Run_ClearRequest();
  gAuxRun = 0;
  gAuxProgramPath[0] = '\0';
  gMachineMode = MODE_PREVIEW;
  gStartLine = 0;
  EXPECT_FALSE(Run_Request({.aux = true, .path = "/mnt/nand1-1/M3.nc", .startLine = 5, .mode = ModeRequest::MacroRun}));
  EXPECT_EQ(gMachineMode.load(), MODE_PREVIEW);
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_STREQ(gAuxProgramPath, "");
  EXPECT_EQ(gStartLine.load(), 0);

  SysVar_Set(SYSVAR_RUN_STATE, -1.0);
  SysVar_Set(SYSVAR_PAUSE_REQUEST, 1.0);
  gMachineMode = MODE_JOG;
  EXPECT_TRUE(Run_Request({.resetRunState = true}));
  EXPECT_EQ(SysVar_Get(SYSVAR_RUN_STATE), 0.0);
  EXPECT_EQ(SysVar_Get(SYSVAR_PAUSE_REQUEST), 0.0) << "a run starts with no hold left over";
  EXPECT_EQ(gMachineMode.load(), MODE_JOG) << "a run without a mode request keeps the mode";
}

// While start-up could not vouch for the position, only a homing macro or
// a preview starts: every other run is refused with its reason before it
// writes a word or changes the mode. A homing macro's normal end makes its
// axes known; one cut off by a stop leaves them unknown. The operator's
// own preset confirms an axis too.
int gPositionRefusals = 0;
TEST_F(RunOwnerTest, UnknownPositionRefusesEveryRunButHomingAndPreview) {
  Position_SetRefusalHook([] { ++gPositionRefusals; });
  gPositionUnknown = 0b111;
  const struct {
    const char* name;
    RunRequest request;
    bool starts;
  } cases[] = {
      {"cycle start", {.resetRunState = true, .startLine = 0, .mode = ModeRequest::ProgramRun}, false},
      {"run from a line", {.resetRunState = true, .startLine = 7, .mode = ModeRequest::ProgramRun}, false},
      {"resume", {.resume = 1}, false},
      {"MDI line", {.aux = true, .path = "/mnt/nand1-1/mdi.nc"}, false},
      {"macro key", {.aux = true, .path = "/mnt/nand1-1/key-1.nc", .mode = ModeRequest::MacroRun}, false},
      {"preview", {.resetRunState = true, .mode = ModeRequest::PreviewRun}, true},
      {"homing X", {.aux = true, .path = "/mnt/nand1-1/fndX.nc", .homing = 0b001}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run_ClearRequest();
    gAuxRun = 0;
    gMachineMode = MODE_JOG;
    gPositionRefusals = 0;
    EXPECT_EQ(Run_Request(c.request), c.starts);
    EXPECT_EQ(gRunRequest.load(), c.starts ? 1 : 0);
    EXPECT_EQ(gPositionRefusals, c.starts ? 0 : 1) << "a refusal says why, once";
    if (!c.starts) {
      EXPECT_EQ(gMachineMode.load(), MODE_JOG);
    }
  }
  // The homing of X ends: X is known, Y and Z are not.
  gStopRequest = 0;
  Position_AuxRunEnded();
  EXPECT_EQ(gPositionUnknown.load(), 0b110u);
  EXPECT_FALSE(Position_MoveRefused(0b001));
  EXPECT_TRUE(Position_MoveRefused(0b010));
  EXPECT_EQ(Position_UnknownNote(""), "Position of Y Z not known: home the machine before a program moves it");
  EXPECT_EQ(Position_UnknownNote("%s?"), "Y Z?");
  // A homing of all axes cut off by a stop references nothing.
  ASSERT_TRUE(Run_Request({.aux = true, .path = "/mnt/nand1-1/fndzero.nc", .homing = ~0u}));
  gStopRequest = 1;
  Position_AuxRunEnded();
  EXPECT_EQ(gPositionUnknown.load(), 0b110u);
  gStopRequest = 0;
  // Another auxiliary run ending references nothing either.
  Position_AuxRunEnded();
  EXPECT_EQ(gPositionUnknown.load(), 0b110u);
  Position_Confirm(0b110);
  EXPECT_EQ(gPositionUnknown.load(), 0u);
  EXPECT_EQ(Position_UnknownNote(""), "");
  EXPECT_TRUE(Run_Request({.resetRunState = true, .mode = ModeRequest::ProgramRun}));
  Position_SetRefusalHook(nullptr);
  Run_ClearRequest();
  gAuxRun = 0;
}

}  // namespace

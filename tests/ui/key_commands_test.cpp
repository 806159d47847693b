// The key handler against recording fakes: each key, pop-up and screen gives
// the ordered calls and run words it must, and nothing else. Calls are
// logged as "Name(args)" with a snapshot of the run words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/motion/axis_regs.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "screens/management/file_ops.h"
#include "screens/production/mdi_slots.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_axis_regs.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_kit_keys.h"
#include "tests/fakes/fake_motion_device.h"
#include "tests/fakes/fake_param_push.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/fakes/fake_station_program.h"
#include "tests/fakes/fake_stream_thread.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/fakes/fake_work_list.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_commands.h"
#include "ui/key_maps.h"
#include "ui/machine_keys.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

namespace {

using Log = std::vector<std::string>;

// "T<n>" for every language text the handler shows.
std::string gTexts[LANG_TEXT_COUNT];

// Builds the text the expectations compare with: a call's text argument in quotes first, then its
// numbers through %g. Jog_Move with 0, 0, 1 becomes Jog_Move(0,0,1), a macro path becomes
// RunLog_RunMacro("..."), and a call with neither gives Name(). %g keeps six significant digits,
// so a larger whole number would come out rounded or with an exponent.
std::string Format(const FakeCall& c) {
  std::string s = c.name + "(";
  if (!c.text.empty() || c.args.empty()) {
    if (!c.text.empty()) s += "\"" + c.text + "\"";
  }
  for (size_t i = 0; i < c.args.size(); ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", c.args[i]);
    // A comma goes before a number unless it is the first thing inside the brackets, which means
    // index 0 with no text before it.
    s += (i || !c.text.empty() ? "," : "") + std::string(b);
  }
  return s + ")";
}

// Fixture that sets the shared globals and fakes to a known idle machine, sends keys straight to
// the handler and reads back what the fakes logged. The two using lines are public because case
// lambdas call them through a KeyCmdTest&, and C++ does not let a derived test class reach
// protected members through a reference to its base.
class KeyCmdTest : public SandboxTest {
 public:
  using SandboxTest::Host;
  using SandboxTest::WriteFile;

 protected:
  // The words the handler reads and writes are globals that outlive a test, so each one a test
  // depends on is put back here. A new global that the handler reads belongs in this list, or the
  // result of one test will depend on which test ran before it.
  void SetUp() override {
    SandboxTest::SetUp();
    // The language table gets a bare pointer into gTexts, so those strings must live as long as
    // the table is read. Assigning a string may move its buffer, which is why the pointer is
    // stored again right after each assignment.
    for (int n : {40, 41, 109, 112, 665}) {
      gTexts[n] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = gTexts[n].data();
    }
    // The outputs are switched off before the log is cleared, because Io_SetOutput is itself a
    // logged call and would otherwise stand at the head of the first expectation.
    for (int n = 1; n <= 21; ++n) Io_SetOutput(n, 0);
    FakeCalls_Reset();
    // Run at each logged call, this stores the run words as they stood at that moment. The log
    // alone gives the order of calls; the snapshot also shows which words had already been written
    // when a call was made. The bit2 figure is the number of stop bit writes so far, not the bit's
    // value.
    gFakeCallSnapshot = [] {
      char b[400];
      std::snprintf(b, sizeof b, "mode=%d aux=%d req=%d state=%g bit2=%zu path=%s auxpath=%s", gMachineMode.load(),
                    gAuxRun.load(), gRunRequest.load(), Run_State(), gFakeControlBit2.size(), gProgramPath,
                    gAuxProgramPath);
      return std::string(b);
    };
    for (auto& p : gParamTable) p.value = 0.0;
    Popup_ResetState();
    gScreenIndex = SCREEN_MAIN;
    gKeyShift = 0;
    gEditorSidePanel = 0;
    gFakeMachineBusy = 0;
    gFakeHandwheelRunActive = 0;
    gFakeProgramActive = 0;
    gMachineMode = MODE_JOG;
    gMachineModeAfterRun = MODE_JOG;
    // Idle reads back as -1 from Run_State, and a start turns it into 0. The refusal tests rely on
    // this to see that nothing was begun.
    Test_SetRunState(RunState::Idle);
    Test_SetPauseRequest(PauseRequest::None);
    Run_ClearRequest();
    gAuxRun = 0;
    gStopRequest = 0;
    gRunResume = 1;
    gStartLine = 7;
    gPosFileWanted = 0;
    gPosFileUpdate = 0;
    gCardStatus = 0;
    gUsbCount = 0;
    gAxisCount = 3;
    for (auto& e : gAxisEnabled) e = 1;
    // 9 is a marker that no rotary flag takes, so a test can tell an entry that was rewritten with
    // 0 or 1 from one that was left alone.
    for (auto& r : gPlanRotary) r = 9;
    for (int a = 0; a < AXIS_MAX; ++a) SysVar_Set(SYSVAR_AXIS_REFERENCED + a, 0.0);
    gBreakSlot = 0;
    // Index 4 lies beyond the three axes set above, so no jog key here meets the spindle axis
    // unless a test moves it.
    gSpindleAxis = 4;
    gOutputCount = 21;
    gFeedOverride = 100;
    gSpindleOverride = 100;
    gSpindleStateText = SPINDLE_TEXT_M5;
    gJogSpeedSelect = 0;
    gWorkListRunning = 0;
    gProgramFeedPeriod = CARD_FULL_PERIOD;
    gAxisFeedPeriod = CARD_FULL_PERIOD;
    gFakeSoftkeyMenu = 0;
    gFakeSoftkeySelected = -1;
    gFakeMainPageKind = 0;
    gFakeControlBit2.clear();
    gFakeDriverSwitch.clear();
    gFakeMessageBoxes.clear();
    gFakeApplyParamsCalls = 0;
    gFakeJogOverrideTextCalls = 0;
    MachineState_OnModeChange(Screen_ModeChanged);  // as start-up registers it
    FakeKitKeys_Reset();
    FakeWorkList_Reset();
    // The second argument is the composer's result: 1 refuses and 0 succeeds. The default is a
    // refusal, so a test that wants a composed program has to ask for it.
    FakeStation_Set("", 1);
    MainScr_ClearQuickSlots();
    std::filesystem::create_directories(Host("/mnt/nand1-1"));
    WriteFile("/local/a.nc", "G0 X1\n");
    Select("/local/a.nc");
    // Taken last, so that lines logged while the fixture was being built do not count as messages
    // of the test.
    msgCountAtStart_ = gMsgCount.load();
  }
  void TearDown() override {
    gFakeCallSnapshot = nullptr;
    SandboxTest::TearDown();
  }
  // A fresh fixture inside one test (a new case of a table).
  void Again() {
    // Leaves the fixture set up, as gtest still calls TearDown once at the end. Whatever a case
    // arranges must come after this call, files included. It restores only what SetUp sets:
    // gFakeMessageBoxesOpen, gRaisedAlarms and the file refusal hook are not among them, and the
    // tests using those look after them.
    TearDown();
    SetUp();
  }

  static void Select(const char* path) { Fmt_CopyTo(gProgramPath, sizeof gProgramPath, path); }
  // Calls the handler directly, without the kit queue. State 1 is a press, 2 a repeat while the
  // key is held and 0 the release.
  static void Key(int code, int state) { KeyCmd_Dispatch(code, state); }
  static Log Calls() {
    Log out;
    for (const auto& c : gFakeCalls) out.push_back(Format(c));
    return out;
  }
  // For tests that go through several steps: each step is compared with its own calls only.
  // Fixture words such as the mode or the axis count keep what the step before left in them.
  static Log CallsAndClear() {
    Log out = Calls();
    FakeCalls_Reset();
    return out;
  }
  // Gives the snapshot of the first call with this name. The marker for a missing call matches no
  // expected snapshot, so the comparison fails with a readable text.
  static std::string SnapshotOf(const std::string& name) {
    for (const auto& c : gFakeCalls)
      if (c.name == name) return c.snapshot;
    return "(not called)";
  }
  // Lines the ring got during the test.
  Log NewMessages() const {
    std::array<MsgEntry, MSG_RING_SIZE> ring;
    const int count = Msg_Snapshot(ring);
    Log out;
    for (int i = msgCountAtStart_; i < count; ++i) out.emplace_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text);
    return out;
  }
  static void SetParam(int n, double v) { gParamTable[static_cast<size_t>(n)].value = v; }

  int msgCountAtStart_ = 0;
};

// ---- navigation ---------------------------------------------------------------------

struct NavCase {
  int popup;
  // -1 stands for no screen at all. The rows that use it show that a key does not fall through to
  // some default screen.
  int screen;
  int code;
  int state;
  int busy;
  // The complete log in order, not a subset: an extra call fails the row just as a missing one
  // does, and {} means that the key must do nothing.
  Log want;
};

// The rows share one fixture. Only the log, pop-up, screen and busy flag are set again for each
// row, so a row must not depend on any other word that an earlier key may have changed. A case
// that needs a different mode, parameter or program belongs in a test of its own.
TEST_F(KeyCmdTest, NavigationTable) {
  const int kNone = POPUP_NONE;
  const std::vector<NavCase> cases = {
      // arrows: press and repeat act, release does nothing
      {POPUP_CHOICE, SCREEN_MAIN, GUI_KEY_DOWN, 1, 0, {"Editor_ShowLineCol()", "Popup_SetChoiceState(4)"}},
      {POPUP_CHOICE, SCREEN_MAIN, GUI_KEY_DOWN, 2, 0, {"Editor_ShowLineCol()", "Popup_SetChoiceState(4)"}},
      {POPUP_CHOICE, SCREEN_MAIN, GUI_KEY_DOWN, 0, 0, {}},
      {POPUP_NUMBER, SCREEN_MAIN, GUI_KEY_LEFT, 1, 0, {"Editor_ShowLineCol()"}},
      {POPUP_EDITOR, SCREEN_MAIN, GUI_KEY_UP, 2, 0, {"Editor_ShowLineCol()"}},
      {POPUP_TEXT, SCREEN_MAIN, GUI_KEY_RIGHT, 1, 0, {"Editor_ShowLineCol()"}},
      {kNone, -1, GUI_KEY_UP, 1, 0, {"Editor_ShowLineCol()"}},
      {kNone, SCREEN_MAIN, GUI_KEY_LEFT, 1, 0, {"Editor_ShowLineCol()", "MainScr_SetSubState(1)"}},
      {kNone, SCREEN_FILES, GUI_KEY_UP, 1, 0, {"Editor_ShowLineCol()", "FileMgr_SetSubState(3)"}},
      {kNone, SCREEN_PARAMS, GUI_KEY_RIGHT, 2, 0, {"Editor_ShowLineCol()", "ParamScr_SetSubState(2)"}},
      {kNone, SCREEN_PORTS, GUI_KEY_DOWN, 1, 0, {"Editor_ShowLineCol()", "PortScr_SetSubState(4)"}},
      {kNone, SCREEN_TRAIL, GUI_KEY_RIGHT, 1, 0, {"Editor_ShowLineCol()", "TrailScr_SetSubState(2)"}},
      {kNone, SCREEN_MESSAGES, GUI_KEY_UP, 1, 0, {"Editor_ShowLineCol()", "MsgScr_SetSubState(3)"}},
      {kNone, SCREEN_SYSTEM, GUI_KEY_LEFT, 1, 0, {"Editor_ShowLineCol()", "SysScr_SetSubState(1)"}},
      // Enter and Escape: pop-ups first, press only
      {POPUP_NUMBER, SCREEN_FILES, GUI_KEY_ESCAPE, 1, 0, {"Popup_SetNumberState(8)"}},
      {POPUP_NUMBER, SCREEN_FILES, GUI_KEY_ENTER, 1, 0, {"Popup_SetNumberState(7)"}},
      {POPUP_CHOICE, SCREEN_MAIN, GUI_KEY_ESCAPE, 1, 0, {"Popup_SetChoiceState(8)"}},
      {POPUP_CHOICE, SCREEN_MAIN, GUI_KEY_ENTER, 1, 0, {"Popup_SetChoiceState(7)"}},
      {POPUP_EDITOR, SCREEN_FILES, GUI_KEY_ESCAPE, 1, 0, {"Popup_SetEditorState(8)"}},
      {POPUP_EDITOR, SCREEN_FILES, GUI_KEY_ENTER, 1, 0, {}},
      {POPUP_TEXT, SCREEN_MAIN, GUI_KEY_ESCAPE, 1, 0, {"Popup_SetTextState(8)"}},
      {POPUP_TEXT, SCREEN_MAIN, GUI_KEY_ENTER, 1, 0, {"Popup_SetTextState(7)"}},
      {POPUP_TEXT, SCREEN_MAIN, GUI_KEY_ENTER, 0, 0, {}},
      {kNone, SCREEN_MAIN, GUI_KEY_ESCAPE, 1, 0, {"MainScr_SetSubState(9)"}},
      {kNone, SCREEN_MAIN, GUI_KEY_ENTER, 1, 0, {"MainScr_SetSubState(1)"}},
      {kNone, SCREEN_MAIN, GUI_KEY_ENTER, 2, 0, {}},
      {kNone, SCREEN_FILES, GUI_KEY_ESCAPE, 1, 0, {"App_ShowScreen(0)"}},
      {kNone, SCREEN_FILES, GUI_KEY_ENTER, 1, 0, {"FileMgr_SetSubState(5)"}},
      {kNone, SCREEN_PARAMS, GUI_KEY_ESCAPE, 1, 0, {"App_ShowScreen(0)"}},  // no commit
      {kNone, SCREEN_PARAMS, GUI_KEY_ENTER, 1, 0, {"ParamScr_SetSubState(6)"}},
      {kNone, SCREEN_PORTS, GUI_KEY_ENTER, 1, 0, {"PortScr_SetSubState(6)"}},
      {kNone, SCREEN_TRAIL, GUI_KEY_ENTER, 1, 0, {}},
      {kNone, SCREEN_MESSAGES, GUI_KEY_ENTER, 1, 0, {}},
      {kNone, SCREEN_MESSAGES, GUI_KEY_ESCAPE, 1, 0, {"App_ShowScreen(0)"}},
      {kNone, SCREEN_SYSTEM, GUI_KEY_ENTER, 1, 0, {"SysScr_SetSubState(6)"}},
      {kNone, SCREEN_SYSTEM, GUI_KEY_ESCAPE, 1, 0, {"App_ShowScreen(0)"}},
      {kNone, -1, GUI_KEY_ESCAPE, 1, 0, {}},
      // Insert refreshes the editor's mode text only
      {POPUP_EDITOR, SCREEN_MAIN, GUI_KEY_INSERT, 0, 0, {"Editor_ShowInsertMode()"}},
      {POPUP_TEXT, SCREEN_MAIN, GUI_KEY_INSERT, 1, 0, {}},
      // next screen
      {kNone, SCREEN_FILES, KEY_NEXT_SCREEN, 1, 0, {"ParamScr_SetSubState(5)"}},
      {kNone, SCREEN_PORTS, KEY_NEXT_SCREEN, 1, 0, {"App_ShowScreen(0)"}},
      {kNone, SCREEN_TRAIL, KEY_NEXT_SCREEN, 1, 0, {"App_ShowScreen(0)"}},
      {kNone, SCREEN_MESSAGES, KEY_NEXT_SCREEN, 1, 0, {"App_ShowScreen(0)"}},
      {kNone, SCREEN_SYSTEM, KEY_NEXT_SCREEN, 1, 0, {}},
      {kNone, SCREEN_MAIN, KEY_NEXT_SCREEN, 0, 0, {}},
      // screen keys act on every state
      {kNone, SCREEN_PARAMS, KEY_SCREEN_MAIN, 0, 0, {"App_ShowScreen(0)", "MainScr_AxisRows()", "Softkey_SetMenu(1,-1)"}},
      {kNone, SCREEN_MAIN, KEY_SCREEN_PARAMS, 1, 1, {"Softkey_ChooseScreen(2)"}},
      {kNone, SCREEN_MAIN, KEY_SCREEN_PORTS, 1, 0, {"Softkey_ChooseScreen(3)"}},
      {kNone, SCREEN_MAIN, KEY_SCREEN_MESSAGES, 2, 0, {"Softkey_ChooseScreen(4)"}},
      {kNone, SCREEN_MAIN, KEY_SCREEN_SYSTEM, 1, 0, {"Softkey_ChooseScreen(5)"}},
      // storage keys
      {kNone, SCREEN_MAIN, KEY_FILES_USB, 1, 0, {"Softkey_ChooseScreen(1)", "FileMgr_SetSubState(10)"}},
      {kNone, SCREEN_FILES, KEY_FILES_USB, 1, 0, {"FileMgr_SetSubState(10)"}},
      {kNone, SCREEN_FILES, KEY_FILES_LOCAL, 1, 0, {"FileMgr_SetSubState(9)"}},
      {kNone, SCREEN_FILES, KEY_FILES_SHARE, 1, 0, {"FileMgr_SetSubState(11)"}},
      {kNone, SCREEN_MAIN, KEY_FILES_LOCAL, 1, 0, {}},
      {kNone, SCREEN_FILES, KEY_FILES_USB, 0, 0, {}},
      // menu and page keys
      {kNone, SCREEN_MAIN, KEY_PROBE_MENU, 1, 1, {}},
      {kNone, SCREEN_MAIN, KEY_PROBE_MENU, 1, 0, {"Softkey_SetMenu(11,-1)", "MainScr_SetSubState(11)"}},
      {kNone, SCREEN_FILES, KEY_PROBE_MENU, 1, 0, {}},
      {kNone, SCREEN_MAIN, KEY_GOZERO_MENU, 1, 0, {"Softkey_SetMenu(12,-1)"}},
      {kNone, SCREEN_MAIN, KEY_HOMING_MENU, 1, 0, {"Softkey_SetMenu(13,-1)"}},
      {kNone, SCREEN_MAIN, KEY_SETZERO_MENU, 1, 0, {"Softkey_SetMenu(14,-1)"}},
      {kNone, SCREEN_MAIN, KEY_STARTLINE_MENU, 2, 0, {}},
      {kNone, SCREEN_MAIN, KEY_STARTLINE_MENU, 1, 0, {"Softkey_SetMenu(15,-1)"}},
      {kNone, SCREEN_MAIN, KEY_WCS_PAGE, 1, 0, {"MainScr_SetSubState(10)", "Softkey_SetMenu(17,-1)"}},
      {kNone, SCREEN_FILES, KEY_MDI_PAGE, 1, 0,
       {"App_ShowScreen(0)", "MainScr_SetSubState(13)", "Softkey_SetMenu(20,-1)"}},
      {kNone, SCREEN_FILES, KEY_MDI_PAGE, 1, 1, {}},
      {kNone, SCREEN_SYSTEM, KEY_MAIN_ACTIVATE, 1, 1, {"MainScr_SetSubState(1)"}},
      {kNone, SCREEN_PARAMS, KEY_IO_PAGE, 1, 1, {"App_ShowScreen(0)", "Softkey_SetMenu(16,0)", "MainScr_SetSubState(17)"}},
      {kNone, SCREEN_PARAMS, KEY_STATION_PAGE, 0, 1,
       {"App_ShowScreen(0)", "MainScr_SetPageKind(1)", "Softkey_SetMenu(16,2)", "MainScr_SetSubState(17)"}},
      {kNone, SCREEN_MAIN, KEY_TEACH_PAGE, 0, 0, {"App_ShowScreen(0)", "Softkey_SetMenu(24,-1)", "MainScr_SetSubState(21)"}},
      {kNone, SCREEN_MAIN, KEY_OPTIONS, 1, 0, {"MainScr_OpenChoice(5)", "Softkey_SetMenu(1,4)"}},
      {kNone, SCREEN_FILES, KEY_OPTIONS, 1, 0, {"Softkey_SetMenu(2,4)", "FileMgr_SetSubState(8)"}},
      {kNone, SCREEN_PARAMS, KEY_OPTIONS, 1, 0, {}},
      // softkeys on press, screenshot
      {kNone, SCREEN_MAIN, Key_Soft(3), 1, 0, {"Softkey_Dispatch(2,1)"}},
      {kNone, SCREEN_MAIN, Key_Soft(6), 0, 0, {}},
      {kNone, SCREEN_MAIN, KEY_SOFT_PAGE, 1, 0, {"Softkey_TogglePage(1)"}},
      {kNone, SCREEN_MAIN, KEY_SCREENSHOT, 1, 0, {"Bmp_SaveScreenshot(0,0,1024,600)"}},
      {kNone, SCREEN_MAIN, KEY_SCREENSHOT, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("popup " + std::to_string(c.popup) + " screen " + std::to_string(c.screen) + " code " +
                 std::to_string(c.code) + " state " + std::to_string(c.state));
    FakeCalls_Reset();
    Popup_StageKind(c.popup);
    gScreenIndex = c.screen;
    gFakeMachineBusy = c.busy;
    Key(c.code, c.state);
    EXPECT_EQ(Calls(), c.want);
    // Counted apart from the log, so it is checked for each row as well. It matters most for
    // Escape on the parameter screen, which must leave without applying the edited values.
    EXPECT_EQ(gFakeApplyParamsCalls.load(), 0);
  }
}

// Twelve codes, each with and without the editor open and in three states, make 72 dispatches. The
// log is not cleared between them, so one stray call also fails the combinations that follow it.
TEST_F(KeyCmdTest, WidgetCodesAndUnknownCodesDoNothing) {
  for (int code : {GUI_KEY_BACKSPACE, GUI_KEY_PGUP, GUI_KEY_PGDOWN, GUI_KEY_HOME, GUI_KEY_END, GUI_KEY_DELETE, 0x17B,
                   0x14A, 0x600 + 8, int{'a'}, 0, -1}) {
    for (int popup : {POPUP_NONE, POPUP_EDITOR}) {
      for (int state : {0, 1, 2}) {
        Popup_StageKind(popup);
        Key(code, state);
        EXPECT_EQ(Calls(), Log{}) << code;
      }
    }
  }
  EXPECT_EQ(gRunRequest.load(), 0);
}

// Two ways out of the parameter screen. Escape goes to the main screen and must not run
// ParamScr_Leave; the next-screen key moves on to Messages and must run it first. Together with
// the navigation table this gives the round trip: main, files, parameters, messages, then main
// again.
TEST_F(KeyCmdTest, NextScreenFromParametersCommitsAndEscapeDoesNot) {
  gScreenIndex = SCREEN_PARAMS;
  Key(GUI_KEY_ESCAPE, 1);
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 0);
  EXPECT_EQ(FakeCalls_Count("ParamScr_Leave"), 0);
  FakeCalls_Reset();
  // Set again so that the second half starts on the parameter screen whatever Escape did to the
  // index.
  gScreenIndex = SCREEN_PARAMS;
  Key(KEY_NEXT_SCREEN, 1);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MESSAGES);
  // The parameter screen commits and pushes on its way out; menu 0 with
  // Messages lit, as that softkey shows it: the entry's switch to a screen
  // gScreenIndex already names keeps the menu shown.
  EXPECT_EQ(Calls(), (Log{"ParamScr_Leave()", "MsgScr_SetSubState(5)", "Softkey_SetMenu(0,4)"}));

  FakeCalls_Reset();
  gScreenIndex = SCREEN_MAIN;
  Key(KEY_NEXT_SCREEN, 1);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_FILES);
  EXPECT_EQ(Calls(), (Log{"FileMgr_SetSubState(6)"}));
}

// A full keystroke chooses the screen twice, once going down and once coming up. The handler does
// not filter the state for this key, so choosing a screen has to bear being repeated.
TEST_F(KeyCmdTest, ScreenFilesKeyActsOnPressAndRelease) {
  Key(KEY_SCREEN_FILES, 1);
  Key(KEY_SCREEN_FILES, 0);
  EXPECT_EQ(Calls(), (Log{"Softkey_ChooseScreen(1)", "Softkey_ChooseScreen(1)"}));
}

TEST_F(KeyCmdTest, ShiftTogglesBetweenZeroAndOneAndTheLampFollowsEveryState) {
  // Traced: the first press takes 2 to 0, because any non-zero value counts as on, and the second
  // takes 0 to 1. The release and the repeat leave the 1 alone but still write the lamp, and with
  // the editor open they refresh its shift display too.
  gKeyShift = 2;  // a keypad layout
  Key(GUI_KEY_SHIFT, 1);
  EXPECT_EQ(gKeyShift.load(), 0);
  EXPECT_EQ(CallsAndClear(), (Log{"Status_SetBit(90,0)"}));
  Key(GUI_KEY_SHIFT, 1);
  EXPECT_EQ(gKeyShift.load(), 1);
  Popup_StageKind(POPUP_EDITOR);
  Key(GUI_KEY_SHIFT, 0);
  Key(GUI_KEY_SHIFT, 2);
  EXPECT_EQ(gKeyShift.load(), 1);
  EXPECT_EQ(Calls(), (Log{"Status_SetBit(90,1)", "Status_SetBit(90,1)", "Editor_ShowShift(1)", "Status_SetBit(90,1)",
                          "Editor_ShowShift(1)"}));
}

// ---- cycle start -----------------------------------------------------------------------

TEST_F(KeyCmdTest, CycleStartFromIdleWritesTheRunWordsWithTheRequestLast) {
  // Handwheel mode rather than the fixture's jog mode, so that the snapshot can show the old mode
  // still in place while the axes are being coupled.
  gMachineMode = MODE_HANDWHEEL;
  Key(KEY_CYCLE_START, 1);
  EXPECT_EQ(Calls(), (Log{"Card_WrapRotaryAxes()", "Jog_CoupleAxes()", "RunLog_Timer(1)"}));
  // Coupling comes before any run word is written: the mode is still 2, no request is set and the
  // state is still idle. Another thread that acts on the request must not find it while the axes
  // are uncoupled or the words only half written.
  EXPECT_EQ(SnapshotOf("Jog_CoupleAxes"), "mode=2 aux=0 req=0 state=-1 bit2=0 path=/local/a.nc auxpath=");
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(Run_State(), 0.0);
  EXPECT_EQ(gRunResume.load(), 0);
  EXPECT_EQ(gStartLine.load(), 0);
  EXPECT_EQ(gPosFileWanted.load(), 1);
  EXPECT_EQ(gPosFileUpdate.load(), 1);
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_STREQ(gProgramPath, "/local/a.nc");
  // The message names the program without its folder, followed by language text 112.
  EXPECT_EQ(NewMessages(), (Log{"a.nc T112"}));
  EXPECT_EQ(gWorkListRunning.load(), 0);

  // a release and a repeat do nothing
  Again();
  Key(KEY_CYCLE_START, 0);
  Key(KEY_CYCLE_START, 2);
  EXPECT_EQ(Calls(), Log{});
  // External key 7 is a second start key and has to lead to the same request and mode.
  Key(Key_Ext(7), 1);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);
}

// Each case supplies one reason not to start and then checks that request, state, mode and message
// ring are untouched. The logs also show the order of the checks: a stop request is tested before
// the rotary axes are wrapped, the other reasons after it, which is why those rows still contain
// Card_WrapRotaryAxes.
TEST_F(KeyCmdTest, CycleStartRefusals) {
  struct Case {
    const char* what;
    std::function<void(KeyCmdTest&)> arrange;
    Log want;
  };
  const std::vector<Case> cases = {
      {"stop request", [](KeyCmdTest&) { gStopRequest = 1; }, {}},
      {"not referenced",
       [](KeyCmdTest&) {
         SetParam(PARAM_HOMING_BEFORE_START, 1);
         // Three parameters per axis, of which the one at offset 1 is the homing mark. For axis 1
         // that is 3 * 1 + 1 = 4 places after PARAM_AXIS_INPUT4.
         SetParam(PARAM_AXIS_INPUT4 + 3 * 1 + 1, 1);
       },
       {"Card_WrapRotaryAxes()", "Popup_MessageBox(868)"}},
      {"file manager without editor", [](KeyCmdTest&) { gScreenIndex = SCREEN_FILES; },
       {"Card_WrapRotaryAxes()", "FileMgr_SetSubState(7)"}},
      {"other screen", [](KeyCmdTest&) { gScreenIndex = SCREEN_PARAMS; }, {"Card_WrapRotaryAxes()"}},
      {"auxiliary run", [](KeyCmdTest&) { gAuxRun = 1; }, {"Card_WrapRotaryAxes()"}},
      {"USB program, no disk", [](KeyCmdTest& t) {
         // The file does exist in the sandbox, so it is the USB count of 0 that refuses the start
         // and not a missing program.
         t.WriteFile("/udisk-sda1/u.nc", "G0\n");
         Select("/udisk-sda1/u.nc");
       },
       {"Card_WrapRotaryAxes()"}},
      {"path ending in a slash", [](KeyCmdTest&) { Select("/local/"); }, {"Card_WrapRotaryAxes()"}},
      {"missing program", [](KeyCmdTest&) { Select("/local/none.nc"); }, {"Card_WrapRotaryAxes()"}},
      {"station composer refuses",
       [](KeyCmdTest&) {
         // Menu 16, softkey 2 and page kind 1 together mean that the station page is showing. The
         // composer names a path but reports a refusal, so that path must not be run.
         gFakeSoftkeyMenu = 16;
         gFakeSoftkeySelected = 2;
         gFakeMainPageKind = 1;
         FakeStation_Set("/local/cam1.nc", 1);
       },
       {"Card_WrapRotaryAxes()", "Station_Compose()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before arrange, since it resets the very words that arrange changes.
    Again();
    c.arrange(*this);
    gWorkListRunning = 1;
    Key(KEY_CYCLE_START, 1);
    EXPECT_EQ(Calls(), c.want);
    EXPECT_EQ(gRunRequest.load(), 0);
    EXPECT_EQ(Run_State(), -1.0);
    EXPECT_EQ(gMachineMode.load(), MODE_JOG);
    EXPECT_EQ(NewMessages(), Log{});
  }
}

// A program that is a link (the current program a disk's link to any file
// of the machine), or a listed program swapped for a FIFO, is not started:
// the opener's refusal names it (start-up's hook), the box says so, and no
// "started" line is logged.
TEST_F(KeyCmdTest, CycleStartRefusesALinkedOrSwappedProgram) {
  // The link's target is an ordinary readable program, so the link itself is the only reason left
  // to refuse it.
  WriteFile("/mnt/nand1-1/victim.nc", "G0\n");
  std::filesystem::create_symlink(Host("/mnt/nand1-1/victim.nc"), Host("/local/l.nc"));
  // A plain blocking open of a FIFO without a writer waits for one to appear. A handler that
  // opened this path like a normal file would hang the key, so the test also shows that the kind
  // of file is settled without such a wait.
  ASSERT_EQ(::mkfifo(Host("/local/f.nc").c_str(), 0600), 0);
  File_SetRefusalHook(FileOps_NameRefused);
  for (const std::string name : {"l.nc", "f.nc"}) {
    SCOPED_TRACE(name);
    FakeCalls_Reset();
    // The loop does not call Again, so the log and the message start mark are renewed by hand for
    // each program.
    msgCountAtStart_ = gMsgCount.load();
    Select(("/local/" + name).c_str());
    Key(KEY_CYCLE_START, 1);
    EXPECT_EQ(Calls(), (Log{"Card_WrapRotaryAxes()", "FileOps_NameRefused(\"/local/" + name + "\")",
                            "Popup_MessageBox(665)"}));
    EXPECT_EQ(gRunRequest.load(), 0);
    EXPECT_EQ(gMachineMode.load(), MODE_JOG);
    EXPECT_EQ(NewMessages(), Log{});
  }
  // The hook is process-wide and the fixture does not reset it; left in place, it would log extra
  // calls in later tests.
  File_SetRefusalHook(nullptr);
}

// A program the controller may not read is the run thread's open alarm,
// raised at the key: no run is requested and no "started" line comes first.
// The test takes an unprivileged user for the key, as root reads any file.
TEST_F(KeyCmdTest, CycleStartOfAnUnreadableProgramIsTheOpenAlarmAndNeverStarted) {
  // The alarm list is not part of SetUp, so alarms raised by earlier tests have to be dropped
  // before the count below means anything.
  gRaisedAlarms.clear();
  WriteFile("/local/locked.nc", "G0 X1\n");
  ASSERT_EQ(::chmod(Host("/local/locked.nc").c_str(), 0), 0);
  Select("/local/locked.nc");
  FakeCalls_Reset();
  msgCountAtStart_ = gMsgCount.load();
  const bool root = ::geteuid() == 0;
  if (root) {
    // Only the effective user changes. The real user stays root, which is what allows the switch
    // back after the key. It has to be undone before the checks, or the sandbox clean-up would run
    // without the rights to remove its files.
    ASSERT_EQ(::seteuid(65534), 0);
  }
  Key(KEY_CYCLE_START, 1);
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  // Jog_CoupleAxes is absent, so the failed open is noticed before the start begins to touch axes
  // or run words.
  EXPECT_EQ(Calls(), Log{"Card_WrapRotaryAxes()"});
  ASSERT_EQ(gRaisedAlarms.size(), 1u);
  EXPECT_EQ(gRaisedAlarms[0].code, ERR_OPEN_PROGRAM);
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  EXPECT_EQ(NewMessages(), Log{});
}

TEST_F(KeyCmdTest, CycleStartNeedsOnlyMarkedEnabledAxesReferenced) {
  // Three marked axes, each passing or skipped for its own reason: axis 1 has been referenced,
  // axis 2 is disabled, and axis 3 does not exist with an axis count of 3. Axis 0 is unreferenced
  // too but carries no mark. Treating any of the last three as required would bring up box 868 and
  // leave the request at 0.
  SetParam(PARAM_HOMING_BEFORE_START, 1);
  SetParam(PARAM_AXIS_INPUT4 + 3 * 1 + 1, 1);
  SysVar_Set(SYSVAR_AXIS_REFERENCED + 1, 1.0);  // referenced
  SetParam(PARAM_AXIS_INPUT4 + 3 * 2 + 1, 1);
  gAxisEnabled[2] = 0;                          // not taking part
  SetParam(PARAM_AXIS_INPUT4 + 3 * 3 + 1, 1);   // beyond the axis count
  Key(KEY_CYCLE_START, 1);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{});
  EXPECT_EQ(gRunRequest.load(), 1);
}

TEST_F(KeyCmdTest, CycleStartWithTheEditorOpenRunsFromAnyScreen) {
  // Without the editor the same press on this screen only sends FileMgr_SetSubState(7), as the
  // refusal table shows. The open editor is what turns it into a start.
  gScreenIndex = SCREEN_FILES;
  Popup_StageKind(POPUP_EDITOR);
  Key(KEY_CYCLE_START, 1);
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(FakeCalls_Count("FileMgr_SetSubState"), 0);
}

TEST_F(KeyCmdTest, CycleStartChoosesTheProgram) {
  // program_start.nc replaces the selection and logs no start line
  WriteFile("/mnt/nand1-1/program_start.nc", "M30\n");
  Key(KEY_CYCLE_START, 1);
  EXPECT_STREQ(gProgramPath, "/mnt/nand1-1/program_start.nc");
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(NewMessages(), Log{});

  // the work list's next program, flagged as a work-list run
  Again();
  gFakeSoftkeyMenu = SOFTKEY_MENU_WORKLIST;
  WriteFile("/local/w.nc", "G0\n");
  FakeWorkList_Queue("/local/w.nc");
  Key(KEY_CYCLE_START, 1);
  // The list is asked exactly once, with mode 0. A second call would take a further entry from it
  // and skip a program.
  EXPECT_EQ(FakeWorkList_Modes(), std::vector<int>{0});
  EXPECT_STREQ(gProgramPath, "/local/w.nc");
  EXPECT_EQ(gWorkListRunning.load(), 1);
  EXPECT_EQ(NewMessages(), (Log{"w.nc T112"}));

  // a finished work list: the selected program, the flag unchanged
  for (int flag : {0, 1}) {
    // Run with the flag at 0 and at 1, because only both together show that a start with an empty
    // list neither sets nor clears it.
    Again();
    gFakeSoftkeyMenu = SOFTKEY_MENU_WORKLIST;
    gWorkListRunning = flag;
    Key(KEY_CYCLE_START, 1);
    EXPECT_STREQ(gProgramPath, "/local/a.nc");
    EXPECT_EQ(gRunRequest.load(), 1);
    EXPECT_EQ(gWorkListRunning.load(), flag);
  }

  // the station page composes its program
  Again();
  gFakeSoftkeyMenu = 16;
  gFakeSoftkeySelected = 2;
  gFakeMainPageKind = 1;
  WriteFile("/local/cam1.nc", "G0\n");
  FakeStation_Set("/local/cam1.nc", 0);
  // Set to 1 beforehand to show that a composed station program leaves the work-list flag as it
  // found it.
  gWorkListRunning = 1;
  Key(KEY_CYCLE_START, 1);
  EXPECT_STREQ(gProgramPath, "/local/cam1.nc");
  EXPECT_EQ(gRunRequest.load(), 1);
  EXPECT_EQ(gWorkListRunning.load(), 1);
}

// A path too long for gProgramPath would be cut into another file's name.
TEST_F(KeyCmdTest, CycleStartRefusesAProgramPathThatDoesNotFit) {
  // The arithmetic: "/local/" has 7 characters, the 70 d's make 77 and "/prog.nc" adds 8, which
  // gives 85.
  const std::string dir = "/local/" + std::string(70, 'd');
  std::filesystem::create_directories(Host(dir));
  const std::string longPath = dir + "/prog.nc";  // 85 characters
  for (int station : {0, 1}) {
    Again();
    std::filesystem::create_directories(Host(dir));
    WriteFile(longPath, "G0\n");
    // This decoy carries exactly the name a cut path would have. Without it a cut path would be
    // refused as a missing file and the test would pass for the wrong reason.
    WriteFile(longPath.substr(0, PATH_TEXT_SIZE - 1), "G0\n");  // what a cut would run
    if (station) {
      gFakeSoftkeyMenu = 16;
      gFakeSoftkeySelected = 2;
      gFakeMainPageKind = 1;
      FakeStation_Set(longPath, 0);
    } else {
      gFakeSoftkeyMenu = SOFTKEY_MENU_WORKLIST;
      FakeWorkList_Queue(longPath);
    }
    ::testing::internal::CaptureStdout();
    Key(KEY_CYCLE_START, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The refusal has to be reported, not silent, and the old selection must stay. The work-list
    // flag stays 0 as well, although the list did hand over a program.
    EXPECT_NE(out.find("too long"), std::string::npos) << out;
    EXPECT_EQ(gRunRequest.load(), 0);
    EXPECT_STREQ(gProgramPath, "/local/a.nc");
    EXPECT_EQ(gWorkListRunning.load(), 0);
  }
}

TEST_F(KeyCmdTest, CycleStartResumesAPauseAndOnlyTimesABusyMachine) {
  // A resume is not a new start: the pause request is cleared, the mode returns to run and the
  // position file is no longer wanted, but no run is requested and the axes are not coupled again.
  // The position flag and mode 7 are preset so that both writes can be seen.
  Test_SetRunState(RunState::Paused);  // paused
  Test_SetPauseRequest(PauseRequest::Pause);
  gPosFileWanted = 1;
  gMachineMode = 7;
  Key(KEY_CYCLE_START, 1);
  EXPECT_EQ(Calls(), (Log{"Card_WrapRotaryAxes()", "RunLog_Timer(1)"}));
  EXPECT_EQ(Run_PauseRequest(), 0.0);
  EXPECT_EQ(gPosFileWanted.load(), 0);
  EXPECT_EQ(gMachineMode.load(), MODE_RUN);
  EXPECT_EQ(gRunRequest.load(), 0);

  Again();
  // With the machine already running, the key may only restart the timer. A second request here
  // would start the program over while it is being cut.
  Test_SetRunState(RunState::Running);
  gFakeMachineBusy = 1;
  gMachineMode = MODE_RUN;
  Key(KEY_CYCLE_START, 1);
  EXPECT_EQ(Calls(), (Log{"Card_WrapRotaryAxes()", "RunLog_Timer(1)"}));
  EXPECT_EQ(gRunRequest.load(), 0);
  EXPECT_EQ(gPosFileWanted.load(), 0);
}

// ---- pause, stop and reset ---------------------------------------------------------------

// The key maps deliver the hold keys off the production screen only while a
// run is active, and there the hold acts as on it.
TEST_F(KeyCmdTest, PauseNeedsAllFiveConditionsOnAnyScreen) {
  // Each entry breaks one of the five conditions in an otherwise running machine, so a failure
  // names the condition that was ignored. The two entries whose text begins with "nothing broken"
  // are the controls in which the pause must be taken, one of them on another screen.
  const std::vector<std::pair<const char*, std::function<void(KeyCmdTest&)>>> breaks = {
      {"stop request", [](KeyCmdTest&) { gStopRequest = 1; }},
      {"nothing broken, other screen", [](KeyCmdTest&) { gScreenIndex = SCREEN_MESSAGES; }},
      {"auxiliary run", [](KeyCmdTest&) { gAuxRun = 1; }},
      {"USB disk gone", [](KeyCmdTest&) { Select("/udisk-sda1/u.nc"); }},
      {"not run mode", [](KeyCmdTest&) { gMachineMode = 10; }},
      {"no program streaming", [](KeyCmdTest&) { gFakeProgramActive = 0; }},
      {"nothing broken", [](KeyCmdTest&) {}},
  };
  for (const auto& [what, breakIt] : breaks) {
    SCOPED_TRACE(what);
    for (int code : {KEY_PAUSE, Key_Ext(8)}) {
      Again();
      gMachineMode = MODE_RUN;
      Test_SetRunState(RunState::Running);
      gFakeProgramActive = 1;
      gFakeMachineBusy = 1;
      breakIt(*this);
      // Release and repeat are sent first and must leave the request at 0; only the press that
      // follows may set it.
      Key(code, 0);
      Key(code, 2);
      EXPECT_EQ(Run_PauseRequest(), 0.0);
      Key(code, 1);
      // The wording of an entry decides what is expected of it. Renaming one so that it gains or
      // loses the "nothing broken" beginning reverses the test.
      const bool all = std::string(what).starts_with("nothing broken");
      EXPECT_EQ(Run_PauseRequest(), all ? 1.0 : 0.0);
      EXPECT_EQ(gBreakSlot.load(), all ? 1 : 0);
      EXPECT_EQ(Calls(), Log{});  // no ramp here: the control loop ramps
    }
  }
}

TEST_F(KeyCmdTest, StopInTheEditorOrTextInputCyclesTheKeypadUnlessABoxOrARunWantsTheStop) {
  for (int popup : {POPUP_EDITOR, POPUP_TEXT}) {
    Again();
    Popup_StageKind(popup);
    // Busy is set on purpose: a moving machine alone does not turn the key back into the stop
    // while text is being entered. The run mode or an open message box does, as the next two parts
    // show.
    gFakeMachineBusy = 1;
    Key(KEY_STOP, 1);
    EXPECT_EQ(Calls(), (Log{"Keypad_NextLayout()"}));
    EXPECT_TRUE(gFakeControlBit2.empty());
    // While a run is active (a macro from a user key, say) the key is its stop.
    Again();
    Popup_StageKind(popup);
    // The mode alone marks the run here. The machine is not busy in this part, so the stop bit is
    // written without a ramp.
    gMachineMode = MODE_AUX_RUN;
    Key(KEY_STOP, 1);
    gMachineMode = MODE_JOG;
    EXPECT_EQ(Calls(), Log{});
    EXPECT_EQ(gFakeControlBit2, std::vector<int>{1});
    // Over a message box (a run may wait in it) the key is the stop.
    Again();
    Popup_StageKind(popup);
    gFakeMachineBusy = 0;
    gFakeMessageBoxesOpen = 1;
    Key(KEY_STOP, 1);
    // Set back by hand because SetUp does not touch this counter, and a box left open would change
    // what the stop key does in later tests.
    gFakeMessageBoxesOpen = 0;
    EXPECT_EQ(Calls(), Log{});
    EXPECT_EQ(gFakeControlBit2, std::vector<int>{1});
  }
}

// The ramp starts from the current override, which is worked out from the feed period: 25,000,000
// is 100 percent and the value falls as the period grows. So 50,000,000 gives 50, 12,500,000 gives
// 200 and 30,000,000 gives 83.33, cut to 83. A period of 0 or the hold period counts as 0 percent,
// which also avoids a division by zero.
TEST_F(KeyCmdTest, StopRampsABusyMachineBeforeTheStopBit) {
  struct Case {
    uint32_t feedPeriod, axisPeriod;
    int feed, axes;
  };
  for (const Case& c : {Case{25000000, 50000000, 100, 50}, Case{30000000, CARD_HOLD_PERIOD, 83, 0},
                        Case{0, 12500000, 0, 200}, Case{CARD_HOLD_PERIOD, 0, 0, 0}}) {
    SCOPED_TRACE(c.feedPeriod);
    Again();
    gFakeMachineBusy = 1;
    gProgramFeedPeriod = c.feedPeriod;
    gAxisFeedPeriod = c.axisPeriod;
    Key(KEY_STOP, 1);
    EXPECT_EQ(Calls(), (Log{"Io_SetDriverSwitch(0)", "Card_RampOverride(" + std::to_string(c.feed) + ",0," +
                                                         std::to_string(c.axes) + ",0,2,1)"}));
    // No stop bit had been written when the ramp was called. In the reverse order the stop would
    // take effect before the axes had been slowed down.
    EXPECT_NE(SnapshotOf("Card_RampOverride").find("bit2=0"), std::string::npos);
    EXPECT_EQ(gFakeControlBit2, std::vector<int>{1});
  }
  // A period of 1 works out at 2,500,000,000 percent, more than a 32-bit int holds
  // (2,147,483,647), so the result is held at the maximum and does not wrap to a negative number.
  EXPECT_EQ(KeyCmd_PeriodPercent(1), std::numeric_limits<int32_t>::max());

  Again();  // idle: the stop bit only
  Key(KEY_STOP, 1);
  Key(KEY_STOP, 0);
  EXPECT_EQ(Calls(), Log{});
  EXPECT_EQ(gFakeControlBit2, std::vector<int>{1});
}

// With a stop already requested the same key acts as the reset: it writes 0 to the bit where a
// first press writes 1, and loads the rotary flags again from the parameters. With four axes,
// entries 0 to 3 are rewritten and entry 4 keeps its marker.
TEST_F(KeyCmdTest, StopAfterAStopRequestResetsTheBitAndTheRotaryFlags) {
  gStopRequest = 1;
  gAxisCount = 4;
  for (int a = 0; a < AXIS_MAX; ++a) SetParam(PARAM_ROTARY + a, a == 3 ? 1.0 : 0.0);
  Key(KEY_STOP, 1);
  EXPECT_EQ(gFakeControlBit2, std::vector<int>{0});
  EXPECT_EQ(gPlanRotary[0].load(), 0);
  EXPECT_EQ(gPlanRotary[3].load(), 1);
  EXPECT_EQ(gPlanRotary[4].load(), 9);  // no fifth axis
  EXPECT_EQ(Calls(), Log{});
}

// ---- jog and modes ---------------------------------------------------------------------

TEST_F(KeyCmdTest, JogKeysMoveInTheJogModesOnEveryState) {
  // Five axes, so that 0x167 has an axis to move. The codes run in pairs from 0x15E, plus first
  // and then minus: 0x167 is 9 further on, so 9 / 2 gives axis 4 and the odd remainder means
  // minus. Jog_Move takes axis, direction (1 for plus) and key state.
  gAxisCount = 5;
  for (int mode : {MODE_JOG, MODE_STEP}) {
    gMachineMode = mode;
    gFakeMachineBusy = 1;  // jog has no busy guard here
    // The release has to get through as well as the press, since state 0 is how Jog_Move learns
    // that the key was let go.
    for (int state : {1, 2, 0}) Key(0x15F, state);
    Key(0x167, 1);
    Key(Key_JogPlus(2), 1);
    EXPECT_EQ(CallsAndClear(), (Log{"Jog_Move(0,0,1)", "Jog_Move(0,0,2)", "Jog_Move(0,0,0)", "Jog_Move(4,0,1)",
                                    "Jog_Move(1,1,1)"}));
  }
  // With three axes both codes point past the end, axis 4 and axis 3, and must be dropped before
  // they can index anything.
  gAxisCount = 3;
  gMachineMode = MODE_JOG;
  Key(0x167, 1);
  Key(Key_JogPlus(4), 0);
  for (int mode : {int{MODE_HANDWHEEL}, int{MODE_RUN}, int{MODE_AUX_RUN}, 10}) {
    gMachineMode = mode;
    Key(0x15E, 1);
    Key(0x15E, 0);
  }
  EXPECT_EQ(Calls(), Log{});
}

TEST_F(KeyCmdTest, HalfShiftModeShiftsOneAxisThenReturnsToTheManualMode) {
  // Mode 7 lasts for one press: the axis is shifted, its letter is logged with text 109, and the
  // mode returns to the one kept in gMachineModeAfterRun. The same key pressed again therefore
  // jogs. Step is used as the kept mode so that the return cannot be mistaken for a fixed fallback
  // to jog.
  gMachineMode = 7;
  gMachineModeAfterRun = MODE_STEP;
  Key(0x160, 0);
  Key(0x160, 2);
  EXPECT_EQ(Calls(), Log{});
  Key(0x160, 1);
  EXPECT_EQ(CallsAndClear(), (Log{"Jog_ShiftWorkZeroHalf(1)"}));
  EXPECT_EQ(gMachineMode.load(), MODE_STEP);
  EXPECT_EQ(NewMessages(), (Log{"YT109"}));
  Key(0x160, 1);  // jogs again
  EXPECT_EQ(Calls(), (Log{"Jog_Move(1,1,1)"}));

  // refused: busy, the spindle axis with parameter 79 = 1, a missing axis
  for (int n = 0; n < 3; ++n) {
    // A refused press must also leave mode 7 in place, so the operator can try again without
    // choosing the mode anew. In the second case the spindle is moved to axis 0 because 0x15E is
    // the plus key of that axis.
    Again();
    gMachineMode = 7;
    int code = 0x15E;
    if (n == 0) gFakeMachineBusy = 1;
    if (n == 1) {
      gSpindleAxis = 0;
      SetParam(PARAM_SPINDLE_MODE, 1);
    }
    if (n == 2) code = Key_JogPlus(4);
    Key(code, 1);
    EXPECT_EQ(Calls(), Log{}) << n;
    EXPECT_EQ(gMachineMode.load(), 7);
  }
}

TEST_F(KeyCmdTest, JogModeKeyCyclesContinuousStepHandwheel) {
  // Starting from jog, three presses go once round. Both mode words move together, so a run
  // started later returns to the mode chosen last.
  const int modes[] = {MODE_STEP, MODE_HANDWHEEL, MODE_JOG};
  for (int i = 0; i < 3; ++i) {
    Key(KEY_JOG_MODE, 1);
    EXPECT_EQ(gMachineMode.load(), modes[i]);
    EXPECT_EQ(gMachineModeAfterRun.load(), modes[i]);
    EXPECT_EQ(gFakeJogOverrideTextCalls.load(), i + 1);
  }
  Key(KEY_JOG_MODE, 0);
  Key(KEY_JOG_MODE, 2);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  // From mode 7 the key does not step the cycle. It only goes back to the kept mode, and the
  // override text count staying at 3 shows that this path does not refresh the text.
  gMachineMode = 7;
  gMachineModeAfterRun = MODE_STEP;
  Key(KEY_JOG_MODE, 1);
  EXPECT_EQ(gMachineMode.load(), MODE_STEP);
  EXPECT_EQ(gFakeJogOverrideTextCalls.load(), 3);
  gFakeMachineBusy = 1;
  Key(KEY_JOG_MODE, 1);
  EXPECT_EQ(gMachineMode.load(), MODE_STEP);

  gFakeMachineBusy = 0;
  // The half-shift key is a toggle: the first press enters mode 7 and the second leaves it for the
  // kept mode, which is still step from above.
  Key(KEY_HALF_SHIFT_MODE, 1);
  EXPECT_EQ(gMachineMode.load(), 7);
  Key(KEY_HALF_SHIFT_MODE, 1);
  EXPECT_EQ(gMachineMode.load(), MODE_STEP);
}

TEST_F(KeyCmdTest, JogSpeedKeyOnTheProductionScreenOrWithTheSidePanel) {
  // The selection goes 0 to 1 on the production screen, is ignored on the files screen, and goes
  // back to 0 there once the side panel is open. Each accepted press hands the new selection to
  // the card, so the log holds two calls for five key events.
  Key(KEY_JOG_SPEED, 1);
  EXPECT_EQ(gJogSpeedSelect.load(), 1);
  gScreenIndex = SCREEN_FILES;
  Key(KEY_JOG_SPEED, 1);
  EXPECT_EQ(gJogSpeedSelect.load(), 1);
  gEditorSidePanel = 1;
  Key(KEY_JOG_SPEED, 1);
  Key(KEY_JOG_SPEED, 0);
  EXPECT_EQ(gJogSpeedSelect.load(), 0);
  EXPECT_EQ(Calls(), (Log{"Card_ApplyJogSpeeds(1)", "Card_ApplyJogSpeeds(0)"}));
}

TEST_F(KeyCmdTest, HandwheelRunKeyTogglesUnlessRefused) {
  Key(KEY_HANDWHEEL_RUN, 1);
  // The fake does not change this flag when a run is started, so the test plays that part. The
  // handler picks start or stop from the flag and keeps no toggle of its own.
  gFakeHandwheelRunActive = 1;
  Key(KEY_HANDWHEEL_RUN, 1);
  Key(KEY_HANDWHEEL_RUN, 0);
  gMachineMode = MODE_PREVIEW;
  Key(KEY_HANDWHEEL_RUN, 1);
  gMachineMode = MODE_RUN;
  gStopRequest = 1;
  Key(KEY_HANDWHEEL_RUN, 1);
  EXPECT_EQ(Calls(), (Log{"Jog_StartHandwheelRun()", "Jog_StopHandwheelRun()"}));
}

// ---- overrides and macro keys ---------------------------------------------------------------

TEST_F(KeyCmdTest, OverrideKeysOnTheProductionScreen) {
  // The fake setter only logs and gFeedOverride stays at 100, so the press and both repeats each
  // ask for 110. The step is 10 either way: 50 goes down to 40, and 70 gives 80 or 60. The step
  // keys act on repeats, but the keys that set 100 act on the press only.
  Key(KEY_FEED_UP, 1);
  Key(KEY_FEED_UP, 2);
  Key(KEY_FEED_UP, 2);
  Key(KEY_FEED_UP, 0);
  gFeedOverride = 50;
  gSpindleOverride = 70;
  Key(KEY_FEED_DOWN, 1);
  Key(KEY_SPINDLE_UP, 2);
  Key(KEY_SPINDLE_DOWN, 1);
  Key(KEY_FEED_100, 1);
  Key(KEY_FEED_100, 2);
  Key(KEY_SPINDLE_100, 1);
  gScreenIndex = SCREEN_FILES;
  Key(KEY_FEED_UP, 1);
  Key(KEY_SPINDLE_100, 1);
  EXPECT_EQ(Calls(), (Log{"MainScr_SetFeedOverride(110)", "MainScr_SetFeedOverride(110)",
                          "MainScr_SetFeedOverride(110)", "MainScr_SetFeedOverride(40)",
                          "MainScr_SetSpindleOverride(80)", "MainScr_SetSpindleOverride(60)",
                          "MainScr_SetFeedOverride(100)", "MainScr_SetSpindleOverride(100)"}));
}

TEST_F(KeyCmdTest, SpindleKeysStartTheirMacro) {
  for (const char* f : {"M3", "M4", "M5"}) WriteFile(std::string("/mnt/nand1-1/") + f + ".nc", "M30\n");
  struct Case {
    int code, spindleText;
    const char* path;
  };
  // The toggle key goes by the spindle text: M5 showing starts M3, and M3 showing starts M5. The
  // other three keys have a fixed macro. The release sent first must add nothing, so each row logs
  // exactly one call.
  for (const Case& c : {Case{KEY_SPINDLE_TOGGLE, SPINDLE_TEXT_M5, "/mnt/nand1-1/M3.nc"},
                        Case{KEY_SPINDLE_TOGGLE, SPINDLE_TEXT_M3, "/mnt/nand1-1/M5.nc"},
                        Case{KEY_M3, SPINDLE_TEXT_M5, "/mnt/nand1-1/M3.nc"},
                        Case{KEY_M4, SPINDLE_TEXT_M5, "/mnt/nand1-1/M4.nc"},
                        Case{KEY_M5, SPINDLE_TEXT_M3, "/mnt/nand1-1/M5.nc"}}) {
    SCOPED_TRACE(c.path);
    gMachineMode = MODE_JOG;
    gSpindleStateText = c.spindleText;
    Key(c.code, 0);
    Key(c.code, 1);
    EXPECT_EQ(CallsAndClear(), (Log{std::string("RunLog_RunMacro(\"") + c.path + "\")"}));
  }
}

TEST_F(KeyCmdTest, ExternalKeyMacroPerStateEachGuardedOnItsOwn) {
  // The file name carries the key state and then the key number, so extnc1-2.nc is the press of
  // key 2, extnc2-2.nc its repeat and extnc0-2.nc its release.
  for (int k : {0, 1, 2}) WriteFile("/mnt/nand1-1/extnc" + std::to_string(k) + "-2.nc", "M30\n");
  Key(Key_Ext(2), 1);
  Key(Key_Ext(2), 2);
  Key(Key_Ext(2), 0);
  EXPECT_EQ(CallsAndClear(), (Log{"RunLog_RunMacro(\"/mnt/nand1-1/extnc1-2.nc\")",
                                  "RunLog_RunMacro(\"/mnt/nand1-1/extnc2-2.nc\")",
                                  "RunLog_RunMacro(\"/mnt/nand1-1/extnc0-2.nc\")"}));
  // dropped while busy, while a program runs, while the interpolator runs
  for (int n = 0; n < 3; ++n) {
    // One guard is broken at a time with the macro files in place, so a missing file cannot be
    // what stops the run. All three states are sent because a release macro let through on its own
    // would still move the machine.
    Again();
    for (int k : {0, 1, 2}) WriteFile("/mnt/nand1-1/extnc" + std::to_string(k) + "-2.nc", "M30\n");
    if (n == 0) gFakeMachineBusy = 1;
    if (n == 1) Test_SetRunState(RunState::Running);
    if (n == 2) gCardStatus = 1;
    for (int state : {1, 2, 0}) Key(Key_Ext(2), state);
    EXPECT_EQ(Calls(), Log{}) << n;
    EXPECT_EQ(gMachineMode.load(), MODE_JOG) << n;
  }
}

// A request the run log refuses (no readable regular file: missing, or a
// folder named like the macro) starts no run, and the key leaves the mode to
// the run log's request (run_log_test): jogging goes on.
TEST_F(KeyCmdTest, MacroKeyWhoseRunIsRefusedLeavesTheMode) {
  // Both requests are scripted to return 0. No macro file is written here, yet the calls are made:
  // these keys leave the check to the run log, while a user key with parameter 0 and no file makes
  // no call at all.
  FakeCalls_Script("RunLog_RunMacro", {0, 0});
  Key(KEY_M3, 1);
  Key(Key_Ext(1), 1);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  EXPECT_EQ(CallsAndClear(), (Log{"RunLog_RunMacro(\"/mnt/nand1-1/M3.nc\")",
                                  "RunLog_RunMacro(\"/mnt/nand1-1/extnc1-1.nc\")"}));
  Key(0x15E, 1);  // jog still works
  EXPECT_EQ(Calls(), (Log{"Jog_Move(0,1,1)"}));
}

// ---- user keys ---------------------------------------------------------------------------

TEST_F(KeyCmdTest, UserKeyThreeByItsParameter) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double v;
    bool keyFile;
    Log press, release, repeat;
    std::vector<std::pair<int, int>> posted;
  };
  const std::vector<Case> cases = {
      {0, true, {"RunLog_RunMacro(\"/mnt/nand1-1/key-3.nc\")"}, {}, {}, {}},
      {0, false, {}, {}, {}, {}},
      {1, false, {"Io_SetOutput(1,1)", "Status_SetBit(94,1)"}, {}, {}, {}},
      {20, false, {"Io_SetOutput(20,1)", "Status_SetBit(94,1)"}, {}, {}, {}},
      {21, false, {}, {}, {}, {}},
      {999, false, {}, {}, {}, {}},
      {1392, false, {}, {}, {}, {{392, 1}, {392, 0}}},
      {-1, false, {}, {}, {}, {}},
      {nan, false, {}, {}, {}, {}},
      {1000 + 1537, false, {}, {}, {}, {}},
      {1000 + 1536, false, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    Again();
    // User keys count from 1 and their parameters from offset 0, so key 3 reads PARAM_USER_KEY +
    // 2.
    SetParam(PARAM_USER_KEY + 2, c.v);
    if (c.keyFile) WriteFile("/mnt/nand1-1/key-3.nc", "M30\n");
    Key(Key_User(3), 1);
    EXPECT_EQ(CallsAndClear(), c.press);
    gMachineMode = MODE_JOG;
    Key(Key_User(3), 2);
    EXPECT_EQ(CallsAndClear(), c.repeat);
    Key(Key_User(3), 0);
    EXPECT_EQ(CallsAndClear(), c.release);
    // The posted list covers press, repeat and release together. Two entries for 1392 mean that
    // the press and the release are passed on and the repeat is not.
    EXPECT_EQ(FakeKitKeys_Calls(), c.posted);
  }
  // a second press switches the output off again
  Again();
  // Output 1 is off after SetUp, so the first press switches it on. Status bit 94 is this key's
  // lamp and has to follow the output in both directions.
  SetParam(PARAM_USER_KEY + 2, 1);
  Key(Key_User(3), 1);
  Key(Key_User(3), 1);
  EXPECT_EQ(Calls(), (Log{"Io_SetOutput(1,1)", "Status_SetBit(94,1)", "Io_SetOutput(1,0)", "Status_SetBit(94,0)"}));
}

// The posted slot key, delivered: the press selects and starts, the release
// selects again only while idle and starts nothing.
TEST_F(KeyCmdTest, SlotKeyPostedByAUserKey) {
  MainScr_SetQuickSlot(0, "/local/a.nc");
  // One press both selects the program and goes through the normal cycle start, with the same
  // wrap, couple and timer calls in the same order.
  Key(KEY_SLOT1, 1);
  EXPECT_EQ(Calls(), (Log{"RunLog_SelectProgram(\"/local/a.nc\")", "Card_WrapRotaryAxes()", "Jog_CoupleAxes()",
                          "RunLog_Timer(1)"}));
  EXPECT_EQ(gRunRequest.load(), 1);
  FakeCalls_Reset();
  // The usual case on the machine: the press has started the program, so the release arrives while
  // busy and must not select again in the middle of the run.
  gFakeMachineBusy = 1;
  Key(KEY_SLOT1, 0);
  EXPECT_EQ(Calls(), Log{});
  gFakeMachineBusy = 0;
  Run_ClearRequest();
  Test_SetRunState(RunState::Idle);
  Key(KEY_SLOT1, 0);
  EXPECT_EQ(Calls(), (Log{"RunLog_SelectProgram(\"/local/a.nc\")"}));
  EXPECT_EQ(gRunRequest.load(), 0);

  // an empty or unreadable slot: message 859
  FakeCalls_Reset();
  // The selection is scripted to fail. The start calls must then be missing, or the press would
  // run whatever program had been selected before.
  FakeCalls_Script("RunLog_SelectProgram", {0});
  Key(Key_Slot(4), 1);
  EXPECT_EQ(Calls(), (Log{"RunLog_SelectProgram()", "Popup_MessageBox(859)"}));
}

// ---- posted machine keys -------------------------------------------------------------------

TEST_F(KeyCmdTest, PostedHomingAndZeroKeys) {
  struct Case {
    int code, state, busy;
    Log want;
  };
  const std::vector<Case> cases = {
      {KEY_HOME_ALL, 1, 1, {"Homing_RunAxis(3)"}},
      {KEY_HOME_AXIS1 + 1, 0, 1, {"Homing_RunAxis(1)"}},
      {KEY_HOME_AXIS1 + 3, 1, 0, {}},  // no fourth axis: not all axes
      {KEY_GOTO_ZERO, 0, 0, {"Homing_GoToZero(3)"}},
      {KEY_GOTO_ZERO, 1, 1, {}},
      {KEY_OFFSET_MOVE1, 1, 0, {"Jog_RequestAxisMove(0,0,1)"}},
      {KEY_OFFSET_MOVE1 + 4, 1, 0, {}},
      {KEY_OFFSET_MOVE1, 1, 1, {}},
      {KEY_SETZERO_ALL, 0, 0, {"Homing_SetWorkZeroAll(3)"}},
      {KEY_SETZERO_AXIS1 + 1, 1, 0, {"Jog_SetAxisWorkZero(1,0,1)"}},
      {KEY_SETZERO_AXIS1 + 1, 0, 0, {"Jog_SetAxisWorkZero(1,0,1)"}},
      {KEY_SETZERO_AXIS1 + 1, 1, 1, {}},
      {KEY_SETZERO_AXIS5, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " state " + std::to_string(c.state));
    FakeCalls_Reset();
    gFakeMachineBusy = c.busy;
    Key(c.code, c.state);
    EXPECT_EQ(Calls(), c.want);
  }
}

TEST_F(KeyCmdTest, CodeReaderKeyOnAnIdlePress) {
  // The release, the repeat and a press on a busy machine are each ignored. Only the idle press
  // opens the text box, waits and then reads, in that order, so the box is there before the
  // reader's line comes in.
  Key(KEY_CODE_READER, 0);
  Key(KEY_CODE_READER, 2);
  gFakeMachineBusy = 1;
  Key(KEY_CODE_READER, 1);
  EXPECT_EQ(CallsAndClear(), Log{});
  gFakeMachineBusy = 0;
  Key(KEY_CODE_READER, 1);
  EXPECT_EQ(Calls(), (Log{"Popup_SetText()", "GUI_X_Delay(10)", "CodeReader_ReadLine()"}));
}

}  // namespace

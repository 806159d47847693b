// The main loop's pass on the window kit: the status bar, the production
// and file-manager items (text widgets on plain windows), the run and alarm
// display as the status step (the real one, run before each pass as the
// control loop would) saw it, the handwheel selector, the serial hand-off,
// the listing triggers and the cadences. Other neighbours are recording
// fakes.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/machine_status.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/periph/serial.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/block_state.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "platform/clock.h"
#include "platform/fmt.h"
#include "platform/paths.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/TEXT.h"
#include "screens/management/file_manager.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/kit_session.h"
#include "ui/app_main.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

namespace {

std::deque<std::string> gTextStore;

class MainLoopTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    VirtualClock_Reset();
    root_ = Test_MakeTempDir();
    Path_SetRoot(root_);
    Path_PrepareSandbox();
    gTextStore.clear();
    for (int n = 0; n < 1000; ++n) {
      gTextStore.push_back("T" + std::to_string(n));
      gLangTexts[static_cast<size_t>(n)].text = gTextStore.back().data();
    }
    for (auto& w : gScreenWindow) w = WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
    // The items the pass writes, as text widgets of the screens' windows.
    for (int id = 2050; id < 2160; ++id) {
      TEXT_CreateEx(0, 0, 10, 10, gScreenWindow[SCREEN_MAIN], WM_CF_SHOW, 0, id, "-");
      TEXT_CreateEx(0, 0, 10, 10, gScreenWindow[SCREEN_FILES], WM_CF_SHOW, 0, id, "-");
      TEXT_CreateEx(0, 0, 10, 10, gScreenWindow[SCREEN_SYSTEM], WM_CF_SHOW, 0, id, "-");
    }
    StatusBar_Create();
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    gScreenIndex = SCREEN_MAIN;
    gSoftkeyMenu = 0;
    gSoftkeySelected = -1;
    gAxisCount = 3;
    gSpindleAxis = 2;
    gFakeMachineBusy = 0;
    Popup_ResetState();
    gUsbCount = 0;
    gStopRequest = 0;
    gLastAlarm = -1;
    Alarm_EndStop();
    MachineState_SetIdleNote("");
    gMachineMode = MODE_JOG;
    gMachineModeAfterRun = MODE_JOG;
    MachineState_OnModeChange(Screen_ModeChanged);  // as start-up registers it
    gFakeJogOverrideTextCalls = 0;
    gHandwheelSelect = 0xFFFF;
    gSerialLineReady = 0;
    gPostedKey.flag = 0;
    Test_SetRunState(RunState::Idle);
    for (int p : {PARAM_SPINDLE_MODE, PARAM_WORK_SET, PARAM_SERIAL_LINES, PARAM_TOOLPATH_VIEW}) Param_Set(p, 0.0);
    Param_Set(PARAM_SPINDLE_RANGES, 4.0);
    Param_Set(PARAM_SPINDLE_MAX, 1000.0);
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/a.nc");
    MainLoop_Reset();
    MachineState_StartStatus(Clock_MonoUs());
    FakeCalls_Reset();
  }
  void TearDown() override {
    MachineState_StopStatus();
    for (auto& t : gLangTexts) t.text = nullptr;
    KitSession::TearDown();
    Test_RemoveTree(root_);
  }
  void WriteFileForTest(const std::string& target) const { std::ofstream(Path_Map(target)) << "G0 X1\n"; }
  std::string root_;

  static std::string Status(StatusField f) { return KitTest_Window(gStatusBar[f]).text; }
  static GUI_COLOR StatusBk(StatusField f) { return KitTest_Window(gStatusBar[f]).colors["bk.disabled"]; }
  static std::string Item(int screen, int id) {
    return KitTest_Window(WM_GetDialogItem(gScreenWindow[static_cast<size_t>(screen)], id)).text;
  }
  static std::string Main(int id) { return Item(SCREEN_MAIN, id); }
  // Passes, each after the status steps due by its time (each pass's kit
  // run sleeps 40 ms of virtual time: one step per pass).
  static void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      MachineState_StatusPass(Clock_MonoUs());
      MainLoop_Pass();
    }
  }
  // The alarm output's last state the status step wrote, -1 none.
  static int AlarmOutput() {
    int state = -1;
    for (const auto& c : gFakeCalls)
      if (c.name == "Io_SetFuncOutput" && c.args[0] == TRIPLE_ALARM) state = static_cast<int>(c.args[1]);
    return state;
  }
};

TEST_F(MainLoopTest, AWarningBlinksAndClearsItselfOnItsSixtyFirstPass) {
  gStopRequest = 2;
  gLastAlarm = 7;
  Fmt_CopyTo(gLastAlarmText, sizeof gLastAlarmText, "overheat");
  std::vector<std::string> run;
  for (int i = 0; i < 60; ++i) {
    Passes(1);
    run.push_back(Status(STATUS_RUN));
  }
  EXPECT_EQ(gStopRequest.load(), 2) << "still pending after 60 passes";
  for (int i = 0; i < 60; ++i) EXPECT_EQ(run[static_cast<size_t>(i)], (i / 5) % 2 == 0 ? "T24" : "") << i;
  EXPECT_EQ(StatusBk(STATUS_RUN), 0x00FFFFu);
  EXPECT_EQ(Main(2066), "7 overheat");
  Passes(1);
  EXPECT_EQ(gStopRequest.load(), 0);
  EXPECT_EQ(gLastAlarm.load(), -1);

  // A new code restarts the count; 203 and 204 never clear themselves.
  gStopRequest = 2;
  gLastAlarm = 7;
  Passes(30);
  gLastAlarm = 8;
  Passes(60);
  EXPECT_EQ(gStopRequest.load(), 2);
  Passes(2);
  EXPECT_EQ(gStopRequest.load(), 0);
  for (int code : {203, 204}) {
    gStopRequest = 2;
    gLastAlarm = code;
    Passes(200);
    EXPECT_EQ(gStopRequest.load(), 2) << code;
    EXPECT_EQ(gLastAlarm.load(), code);
  }
}

// The stop key's stop shows as a stop: its number and text, in place of the
// run's line and a box's text, which the stop ended.
TEST_F(MainLoopTest, Alarm101BlinksGreyShowsTheStopAndAPopupLeavesTheMessageLine) {
  gMachineMode = MODE_RUN;
  Test_SetRunState(RunState::Running);
  gFakeMachineBusy = 1;
  MacroVar_SetMsgText("[5001]:Put in tool T1, then press Enter");
  Passes(5);
  ASSERT_NE(Main(2066).find("[5001]"), std::string::npos) << Main(2066);
  gStopRequest = 1;
  gLastAlarm = 101;
  Fmt_CopyTo(gLastAlarmText, sizeof gLastAlarmText, "Stopped");
  Alarm_SetPrefix("");
  Passes(1);
  EXPECT_EQ(Status(STATUS_RUN), "T22");
  EXPECT_EQ(StatusBk(STATUS_RUN), 0xC0C0C0u);
  EXPECT_EQ(Main(2066), "101 Stopped");
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(gScreenWindow[SCREEN_MAIN], 2066)).colors["bk"], GUI_GREEN);
  Passes(5);
  EXPECT_EQ(Status(STATUS_RUN), "");
  EXPECT_EQ(Main(2066), "101 Stopped");

  // Another stop under a pop-up: the line keeps text and colours, the run
  // field blinks on.
  gLastAlarm = 16;
  Fmt_CopyTo(gLastAlarmText, sizeof gLastAlarmText, "limit");
  Popup_StageKind(POPUP_NUMBER);
  const auto before = KitTest_Window(WM_GetDialogItem(gScreenWindow[SCREEN_MAIN], 2066));
  Passes(5);
  const auto after = KitTest_Window(WM_GetDialogItem(gScreenWindow[SCREEN_MAIN], 2066));
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(after.colors, before.colors);
  EXPECT_EQ(Status(STATUS_RUN), "T23");
  Popup_StageKind(POPUP_NONE);
  Passes(1);
  EXPECT_EQ(Main(2066), "16 limit");
}

// A stop that an alarm began shows that alarm, its number, text and line, in
// the alarm colours until the reset, also once the card's stop bit it set
// stands as 101 (a limit's own alarm clears itself). A refused request
// shows its reason for five seconds, in place of the stop or the run's
// line, which then show again; the reset ends the stop.
TEST_F(MainLoopTest, AStopShowsTheAlarmThatBeganItAndARefusalsReason) {
  gStopRequest = 1;
  gLastAlarm = 101;
  Fmt_CopyTo(gLastAlarmText, sizeof gLastAlarmText, "Stopped");
  Alarm_SetPrefix("");
  gFakeStopCause = 203;
  gFakeStopCauseText = "Soft limit";
  gFakeStopCausePrefix = " X+:L2[G1 X460 F8000]";
  Passes(1);
  EXPECT_EQ(Status(STATUS_RUN), "T23");
  EXPECT_EQ(StatusBk(STATUS_RUN), GUI_RED);
  EXPECT_EQ(Main(2066), "203 Soft limit X+:L2[G1 X460 F8000]");
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(gScreenWindow[SCREEN_MAIN], 2066)).colors["bk"], GUI_RED);
  Alarm_Refuse(267);
  Passes(1);
  EXPECT_EQ(Main(2066), "T267");
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(gScreenWindow[SCREEN_MAIN], 2066)).colors["bk"], GUI_RED);

  Alarm_EndStop();  // a stop of the stop key: no cause
  Passes(1);
  EXPECT_EQ(Status(STATUS_RUN), "T22");
  EXPECT_EQ(StatusBk(STATUS_RUN), 0xC0C0C0u);
  EXPECT_EQ(Main(2066), "101 Stopped");
  Alarm_Refuse(267);
  Passes(1);
  EXPECT_EQ(Main(2066), "T267");
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(gScreenWindow[SCREEN_MAIN], 2066)).colors["bk"], GUI_GREEN);
  Passes(100);  // four seconds
  EXPECT_EQ(Main(2066), "T267");
  Passes(30);
  EXPECT_EQ(Main(2066), "101 Stopped") << "the refusal hid the stop for good";
  Alarm_Refuse(267);  // the same refusal again shows anew
  Passes(1);
  EXPECT_EQ(Main(2066), "T267");

  gStopRequest = 0;  // the reset
  gLastAlarm = -1;
  Alarm_EndStop();
  Passes(5);
  EXPECT_EQ(Main(2066), "");
  EXPECT_EQ(Status(STATUS_RUN), "T20");

  // A key refused while a run runs: its reason, then the run's line again.
  gMachineMode = MODE_RUN;
  gPassFlag = 1;
  gBlockStateLine = 27;
  Alarm_Refuse(673);
  Passes(5);
  EXPECT_EQ(Main(2066), "T673");
  Passes(130);
  EXPECT_EQ(Main(2066), "T6027...");
}

// A held run (the hold key, a program stop) shows held, not idle, and keeps
// its message (a program stop's comment); a note start-up left (a cut-off
// run) shows while the line has nothing else, until a main run starts.
TEST_F(MainLoopTest, AHeldRunShowsHoldWithItsMessageAndAnIdleLineShowsTheNote) {
  Test_SetRunState(RunState::Paused);
  MacroVar_SetMsgText("[3000]:CHECK HOLES");
  Passes(5);
  EXPECT_EQ(Status(STATUS_RUN), "T27");
  EXPECT_EQ(Main(2066), "[3000]:CHECK HOLES");
  Test_SetRunState(RunState::Idle);
  Passes(5);
  EXPECT_EQ(Status(STATUS_RUN), "T20");
  EXPECT_EQ(Main(2066), "") << "the operator message ends with the run";

  MachineState_SetIdleNote("Run cut off: /local/a.nc stopped at line 3");
  Passes(5);
  EXPECT_EQ(Main(2066), "Run cut off: /local/a.nc stopped at line 3");
  Run_Request({.aux = true, .path = "/mnt/nand1-1/M3.nc"});  // a macro run leaves it
  gAuxRun = 0;
  Run_ClearRequest();
  Passes(5);
  EXPECT_EQ(Main(2066), "Run cut off: /local/a.nc stopped at line 3");
  Run_Request({});  // a main run ends it
  Run_ClearRequest();
  Passes(5);
  EXPECT_EQ(Main(2066), "");
}

// While a program runs the message line names its line from 1 in both
// passes, as the listing and the alarms do: the index pass counts its lines
// from 0 (text 62 "<text><line>..."), the execute pass's block line from 1
// (text 60).
TEST_F(MainLoopTest, TheRunLineIsNamedFromOneInBothPasses) {
  gMachineMode = MODE_RUN;
  gPassFlag = 0;
  gDisplayLine = 2;
  Passes(5);
  EXPECT_EQ(Main(2066), "T623...");
  gPassFlag = 1;
  gBlockStateLine = 3;
  Passes(5);
  EXPECT_EQ(Main(2066), "T603...");
  gMachineMode = MODE_JOG;
}

// The run field shows the half of the blink the status step is in, however
// late the GUI's passes come: lit with the alarm output, blank without it.
TEST_F(MainLoopTest, TheRunFieldBlinksWithTheAlarmOutputHoweverLateThePassesCome) {
  Passes(5);
  gStopRequest = 1;
  gLastAlarm = ERR_OPEN_PROGRAM;
  std::vector<int> shown;
  for (int i = 0; i < 40; ++i) {
    VirtualClock_Advance(int64_t{i % 4} * 35'000);  // a pass of 40 to 145 ms
    Passes(1);
    const int output = AlarmOutput();
    ASSERT_NE(output, -1) << i;
    EXPECT_EQ(Status(STATUS_RUN), output == 1 ? "T23" : "") << i;
    if (shown.empty() || shown.back() != output) shown.push_back(output);
  }
  EXPECT_GE(shown.size(), 4u) << "the output blinked on and off";
}

// A stop that stands while a run waits in a box ends the box (the run
// would otherwise stay requested until the status poll ended the process).
TEST_F(MainLoopTest, AStopThatStandsEndsTheBoxesARunWaitsIn) {
  const auto stopsRunBoxes = [] {
    for (const auto& c : gFakeCalls)
      if (c.name == "Popup_StopRunBoxes") return true;
    return false;
  };
  gFakeMessageBoxesOpen = 1;
  Passes(2);
  EXPECT_FALSE(stopsRunBoxes()) << "no stop stands";
  gStopRequest = 1;
  Passes(1);
  EXPECT_TRUE(stopsRunBoxes());
  FakeCalls_Reset();
  gFakeMessageBoxesOpen = 0;
  Passes(1);
  EXPECT_FALSE(stopsRunBoxes()) << "no box is open";
  gStopRequest = 0;
}

TEST_F(MainLoopTest, SelectorLeavingItsRestSwitchesToHandwheelModeWhenIdle) {
  struct Case {
    uint32_t select;
    int axes;
    int axis;
  };
  const Case cases[] = {{0xFFF7, 3, 0}, {0xFFEF, 3, 1}, {0xFFDF, 3, 2}, {0xFFBF, 4, 3},
                        {0xFF7F, 4, -1}, {0xFF7F, 5, 4}, {0xFFFF, 5, -1}, {0xFF00 | 0xE7, 3, 0}};
  for (const Case& c : cases) {
    MainLoop_Reset();
    gAxisCount = c.axes;
    gHandwheelSelect = c.select;
    MainLoop_Pass();
    EXPECT_EQ(gHandwheelAxisShown.load(), c.axis) << std::hex << c.select;
  }
  // From rest to Y while idle: handwheel mode within 10 passes.
  MainLoop_Reset();
  gAxisCount = 3;
  gMachineMode = MODE_JOG;
  gFakeJogOverrideTextCalls = 0;
  gHandwheelSelect = 0xFFFF;
  Passes(3);
  gHandwheelSelect = 0xFFEF;
  Passes(10);
  EXPECT_EQ(gMachineMode.load(), MODE_HANDWHEEL);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_HANDWHEEL);
  EXPECT_EQ(gFakeJogOverrideTextCalls.load(), 1) << "the production screen's jog text hears the choice once";
  // Y to Z is no new departure from rest; busy, nothing changes at all.
  gMachineMode = MODE_JOG;
  gHandwheelSelect = 0xFFDF;
  Passes(10);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  gHandwheelSelect = 0xFFFF;
  Passes(10);
  gFakeMachineBusy = 1;
  gHandwheelSelect = 0xFFEF;
  Passes(20);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  gHandwheelSelect = 0xFFFF;  // back at the rest while still busy
  Passes(10);
  // Turned from rest to X while the wheel is already on, then the mode key
  // leaves the wheel with the selector still on X: the jog mode stays.
  gFakeMachineBusy = 0;
  gMachineMode = MODE_HANDWHEEL;
  Passes(10);
  gHandwheelSelect = 0xFFF7;
  Passes(10);
  gMachineMode = MODE_JOG;
  Passes(20);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  EXPECT_EQ(gFakeJogOverrideTextCalls.load(), 1);
  // Back at the rest (AXIS OFF) in handwheel mode: a wheel with no axis
  // moves nothing, so continuous jog is chosen, and the jog text hears it.
  gMachineMode = MODE_HANDWHEEL;
  gMachineModeAfterRun = MODE_HANDWHEEL;
  gHandwheelSelect = 0xFFFF;
  Passes(10);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG);
  EXPECT_EQ(gMachineModeAfterRun.load(), MODE_JOG);
  EXPECT_EQ(gFakeJogOverrideTextCalls.load(), 2);
}

TEST_F(MainLoopTest, SerialLineGoesToTheScreenParameter283Names) {
  struct Case {
    int use;
    int screen;
    int menu;
    int lit;
    const char* call;  // "" none
    int sub;
    bool consumedHere;
  };
  const Case cases[] = {
      {0, SCREEN_MAIN, 0, -1, "", 0, false},
      {1, SCREEN_FILES, 2, -1, "FileMgr_SetSubState", FILES_SUB_SCAN_OPEN, false},
      {1, SCREEN_FILES, 3, -1, "", 0, false},  // the editor's menu: the file list's scan is not up
      {1, SCREEN_MAIN, 0, -1, "MainScr_SetSubState", MAIN_SUB_SCAN_OPEN, false},
      {1, SCREEN_MAIN, 16, 2, "MainScr_SetSubState", MAIN_SUB_SCAN_QUEUE, false},
      {1, SCREEN_MAIN, 16, 1, "", 0, false},
      {1, SCREEN_PARAMS, 7, -1, "", 0, false},
      {2, SCREEN_SYSTEM, 21, -1, "", 0, true},
      {2, SCREEN_MAIN, 0, -1, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.use) + "/" + std::to_string(c.screen) + "/" + std::to_string(c.menu));
    Param_Set(PARAM_SERIAL_LINES, c.use);
    gScreenIndex = c.screen;
    gSoftkeyMenu = c.menu;
    gSoftkeySelected = c.lit;
    Fmt_CopyTo(gSerialLine, sizeof gSerialLine, "P1234");
    gSerialLineReady = 1;
    FakeCalls_Reset();
    MainLoop_Pass();
    std::vector<double> args;
    for (const auto& call : gFakeCalls)
      if (call.name == "FileMgr_SetSubState" || call.name == "MainScr_SetSubState") args = {call.args[0]};
    if (c.call[0] != '\0') {
      EXPECT_EQ(FakeCalls_Count(c.call), 1);
      EXPECT_EQ(args, std::vector<double>{static_cast<double>(c.sub)});
    } else {
      EXPECT_TRUE(args.empty());
    }
    EXPECT_EQ(gSerialLineReady.load(), c.consumedHere ? 0 : 1);
    if (c.consumedHere) {
      EXPECT_EQ(Item(SCREEN_SYSTEM, 2066), "P1234");
    }
  }
}

TEST_F(MainLoopTest, ListingRebuildsWhenIdleComesThePathChangesOrTheScreenReturns) {
  auto rebuilds = [] { return FakeCalls_Count("GcProg_BuildListing"); };
  WriteFileForTest("/local/a.nc");
  WriteFileForTest("/local/b.nc");
  MainLoop_Pass();
  EXPECT_EQ(rebuilds(), 2) << "first pass: idle and a new path";
  Passes(5);
  EXPECT_EQ(rebuilds(), 2);
  Test_SetRunState(RunState::Running);
  Passes(3);
  Test_SetRunState(RunState::Idle);
  MainLoop_Pass();
  EXPECT_EQ(rebuilds(), 3) << "the machine became idle";
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/b.nc");
  MainLoop_Pass();
  EXPECT_EQ(rebuilds(), 4) << "another program";
  gScreenIndex = SCREEN_FILES;
  Passes(2);
  gScreenIndex = SCREEN_MAIN;
  MainLoop_Pass();
  EXPECT_EQ(rebuilds(), 5) << "back on the production screen";
  // A file that does not open leaves the listing alone.
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/missing.nc");
  MainLoop_Pass();
  EXPECT_EQ(rebuilds(), 5);

  // A run a stop ended keeps the listing at the block it stood in (a
  // look at another screen too) until the reset.
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/b.nc");
  MainLoop_Pass();
  EXPECT_EQ(rebuilds(), 6);
  Test_SetRunState(RunState::Running);
  Passes(3);
  gStopRequest = 1;
  gLastAlarm = 203;
  Test_SetRunState(RunState::Idle);
  Passes(5);
  gScreenIndex = SCREEN_FILES;
  Passes(2);
  gScreenIndex = SCREEN_MAIN;
  Passes(5);
  EXPECT_EQ(rebuilds(), 6) << "the stopped run's listing went back to its start";
  gStopRequest = 0;  // the reset
  gLastAlarm = -1;
  MainLoop_Pass();
  EXPECT_GE(rebuilds(), 7) << "the reset kept the stopped run's listing";
}

TEST_F(MainLoopTest, UsbPollEveryTenthPassOrHundredthWhileRunningFromUsb) {
  Passes(100);
  EXPECT_EQ(FakeCalls_Count("Usb_Poll"), 10);
  FakeCalls_Reset();
  gMachineMode = MODE_RUN;
  gUsbCount = 1;
  Passes(200);
  EXPECT_EQ(FakeCalls_Count("Usb_Poll"), 2);
}

TEST_F(MainLoopTest, PostedKeyIsStoredOnlyWhileIdle) {
  gFakeMachineBusy = 1;
  gPostedKey.code = 400;
  gPostedKey.state = 1;
  gPostedKey.flag.store(1, std::memory_order_release);
  Passes(3);
  EXPECT_EQ(gPostedKey.flag.load(), 1);
  EXPECT_EQ(FakeCalls_Count("KeyCmd_Dispatch"), 0);
  gFakeMachineBusy = 0;
  Passes(1);
  EXPECT_EQ(gPostedKey.flag.load(), 0);
  EXPECT_EQ(FakeCalls_LastArgs("KeyCmd_Dispatch"), (std::vector<double>{400, 1}));
}

TEST_F(MainLoopTest, ItemsOfWorkSetSpindleAxisAndGear) {
  for (auto [set, text] : std::vector<std::pair<int, std::string>>{{0, " "}, {1, "G54"}, {6, "G59"}, {7, " "}}) {
    Param_Set(PARAM_WORK_SET, set);
    MainLoop_Pass();
    EXPECT_EQ(Main(2073), text) << set;
  }
  // Parameter 79 = 1: the spindle axis (2) gets no position texts.
  Param_Set(PARAM_SPINDLE_MODE, 1.0);
  Param_Set(PARAM_MACHINE_POS + 1, 12.5);
  Param_Set(PARAM_MACHINE_POS + 2, 7.0);
  for (int screen : {SCREEN_MAIN, SCREEN_FILES})
    for (int id : {2096, 2097, 2098, 2065, 2066, 2067})
      TEXT_SetText(WM_GetDialogItem(gScreenWindow[static_cast<size_t>(screen)], id), "-");
  MainLoop_Pass();
  EXPECT_EQ(Main(2097), "12.500");
  EXPECT_EQ(Item(SCREEN_FILES, 2066), "12.500");
  EXPECT_EQ(Main(2098), "-");
  EXPECT_EQ(Item(SCREEN_FILES, 2067), "-");
  // Stepped spindle: gear of #1616; a top speed of 0 gives gear 1.
  Param_Set(PARAM_SPINDLE_MODE, 2.0);
  SysVar_Set(1616, 600.0);
  MainLoop_Reset();
  MainLoop_Pass();
  EXPECT_EQ(Main(2064), "600-3");
  Param_Set(PARAM_SPINDLE_MAX, 0.0);
  MainLoop_Reset();
  MainLoop_Pass();
  EXPECT_EQ(Main(2064), "600-1");
}

}  // namespace

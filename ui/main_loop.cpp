// The GUI main loop's pass: status bar and the always-visible values of the
// production and file-manager windows from the shared machine state, the
// status LEDs and the signal outputs of the run state, the program listing,
// one screen's update (or the open pop-up's poll), the serial hand-off, the
// USB check, then one run of the window kit and the pause that paces the
// loop. While a modal box waits on the GUI thread, the kit's modal loop runs
// only the run-state and alarm step (outputs, run field, blink) at the same
// pace, so the machine's outputs do not freeze behind the box. Values are
// drawn on change, from caches that start empty or at impossible values so
// that the first pass draws everything.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "core/periph/serial.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/block_state.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/listing.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/TEXT.h"
#include "platform/paths.h"
#include "screens/management/access_levels.h"
#include "screens/management/file_manager.h"
#include "screens/management/program_editor.h"
#include "screens/production/main_screen.h"
#include "ui/app_main.h"
#include "ui/kit_keys.h"
#include "ui/kitport.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

int64_t gMainLoopPass = 0;
std::atomic<int> gHandwheelAxisShown{-1};

namespace {

constexpr int kPassDelay = 400;  // one kit run, then 40 ms
constexpr int64_t kPassUs = 40'000;  // the modal step's pace: one per pass time

// Production window items.
constexpr int kItemOverride = 2059;
constexpr int kItemMeasuredFeed = 2062;
constexpr int kItemProgFeed = 2063;
constexpr int kItemSpindleSpeed = 2064;
constexpr int kItemProgSpeed = 2065;
constexpr int kItemMessage = 2066;
constexpr int kItemWorkSet = 2073;
constexpr int kItemMarker0 = 2086;
constexpr int kItemWork0 = 2091;
constexpr int kItemMachine0 = 2096;
constexpr int kItemTool = 2107;
constexpr int kItemPieces = 2109;
constexpr int kItemRunTime = 2111;
constexpr int kItemCounter = 2112;
constexpr int kItemTarget = 2114;
constexpr int kItemHistPieces = 2135;
constexpr int kItemHistRunTime = 2136;
constexpr int kItemHistJobTime = 2137;
constexpr int kItemJogSpeed = 2151;
constexpr int kItemToolLength = 2153;
constexpr int kItemAxisGlyph0 = 2154;
// File-manager and system window items.
constexpr int kFilesWork0 = 2060;
constexpr int kFilesMachine0 = 2065;
constexpr int kSystemSerialLine = 2066;

// Status flags and output functions of the run display.
constexpr int kBitPaused = 14;
constexpr int kBitRunning = 15;
constexpr int kBitBusy = 21;
constexpr int kBitAlarm = 23;
constexpr int kBitGuidedRun = 27;
constexpr int kBitJogSpeed = 100;
constexpr int kOutAlarm = 736;
constexpr int kOutBusy = 739;
constexpr int kOutReady = 742;
constexpr int kOutIdle = 745;

constexpr int kSysVarSpindleSpeed = 1616;  // actual spindle speed
constexpr int kSoftkeyQueueKey = 2;


// Loop-local state and the caches of values last drawn.
struct LoopState {
  int blink = 0;          // passes while a stop or warning is pending
  int alarmSeen = 0;      // gLastAlarm at the last alarm pass
  int title = -1;
  int measuredFeed = -1;
  int handwheelPrev = -1;
  int jogSpeed = -1;
  int jogSpeedText = -1;
  int menu = -2;
  int guidedRun = -2;
  int feedOverride = -1;
  std::optional<std::string> spindleText;  // none: not drawn yet
  int spindleOverride = -1;
  int runState = -2;
  std::optional<std::string> programPath;  // none: not listed yet
  int away = -1;  // screen shown while away from the production screen
  int access = 85;
  std::array<int, AXIS_MAX> referenced{};
  int toolLength = -1;
  int workSet = -1;
  int tool = -1;
  int counter = -1;
  int pieces = -1;
  int target = -1;
  uint32_t runSecondsShown = 0;
  int64_t lastStepUs = INT64_MIN / 2;  // last pass or modal step, monotonic
};
LoopState gLoop;

bool Every(int n) { return gMainLoopPass % n == 0; }
bool PopupOpen() { return gPopupKind.load() != POPUP_NONE; }
int Mode() { return gMachineMode.load(); }
int RunStateInt() { return Conv_TruncI32(Run_State()); }

WM_HWIN Item(int screen, int id) { return WM_GetDialogItem(gScreenWindow[static_cast<size_t>(screen)], id); }
void MainText(int id, const char* text) { TEXT_SetText(Item(SCREEN_MAIN, id), text); }
void MainColours(int id, GUI_COLOR text, GUI_COLOR bk) {
  TEXT_SetTextColor(Item(SCREEN_MAIN, id), text);
  TEXT_SetBkColor(Item(SCREEN_MAIN, id), bk);
}
void Status(StatusField f, const char* text) { EDIT_SetText(gStatusBar[f], text); }
void StatusColours(StatusField f, GUI_COLOR text, GUI_COLOR bk) {
  EDIT_SetTextColor(gStatusBar[f], EDIT_CI_DISABLED, text);
  EDIT_SetBkColor(gStatusBar[f], EDIT_CI_DISABLED, bk);
}
template <class... A>
std::string Text(const char* fmt, A... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// 1. The title follows the shown screen; the trail screen keeps the one
// before.
void ShowTitle() {
  const int s = gScreenIndex.load();
  if (s == gLoop.title) return;
  gLoop.title = s;
  if (s < SCREEN_MAIN || s > SCREEN_SYSTEM || s == SCREEN_TRAIL) return;
  const int k = s == SCREEN_MESSAGES ? 4 : s == SCREEN_SYSTEM ? 5 : s;
  Status(STATUS_TITLE, Lang_Text(TEXT_SCREEN_TITLE_FIRST + k));
}

// 2. Machine and work positions; the handwheel marker while idle.
void ShowPositions() {
  const bool skipSpindle = Param_Int(PARAM_SPINDLE_MODE) == 1;
  const bool idle = Machine_IsBusy() == 0;
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) {
    if (skipSpindle && a == gSpindleAxis.load()) continue;
    const std::string machine = Text("%.3f", Param_Get(PARAM_MACHINE_POS + a));
    const std::string work = Text("%.3f", Param_Get(PARAM_CURRENT_POS + a));
    MainText(kItemMachine0 + a, machine.c_str());
    TEXT_SetText(Item(SCREEN_FILES, kFilesMachine0 + a), machine.c_str());
    MainText(kItemWork0 + a, work.c_str());
    TEXT_SetText(Item(SCREEN_FILES, kFilesWork0 + a), work.c_str());
    if (idle) MainText(kItemMarker0 + a, Mode() == MODE_HANDWHEEL && gHandwheelAxis.load() == a ? "Q" : "");
  }
}

// 3. The path speed the status poll measured.
void ShowMeasuredFeed() {
  const int feed = Conv_TruncI32(gMeasuredFeed.load());
  if (feed == gLoop.measuredFeed) return;
  gLoop.measuredFeed = feed;
  MainText(kItemMeasuredFeed, Text("%d", feed).c_str());
}

// Gear of the stepped spindle (parameter 79 = 2): 1 .. parameter 88. A top
// speed of 0 (or a NaN) gives no quotient to take: gear 1.
int SpindleGear(double speed) {
  const int ranges = Param_Int(PARAM_SPINDLE_RANGES);
  const double top = Param_Get(PARAM_SPINDLE_MAX);
  const double g = ranges * speed / top + 1.0;
  if (!std::isfinite(g) || g < 1.0) return 1;
  if (g > ranges) return ranges < 1 ? 1 : ranges;
  return static_cast<int>(g);
}

// 4. Mode text, programmed feed and speed, actual spindle speed.
void ShowModeAndFeeds() {
  Status(STATUS_MODE, Lang_Text(Mode()));
  MainText(kItemProgFeed, Text("%d", gFeedShown.load()).c_str());
  TEXT_SetTextColor(Item(SCREEN_MAIN, kItemProgFeed), Param_Int(PARAM_FIXED_FEED_ON) == 0 ? GUI_BLUE : GUI_WHITE);
  MainText(kItemProgSpeed, Text("%d", Conv_TruncI32(gSpindleSpeed.load())).c_str());
  TEXT_SetTextColor(Item(SCREEN_MAIN, kItemProgSpeed), Param_Int(PARAM_SPINDLE_FIXED) == 0 ? GUI_BLUE : GUI_WHITE);
  const double actual = SysVar_Get(kSysVarSpindleSpeed);
  std::string text = Text("%d", Conv_TruncI32(actual));
  if (Param_Int(PARAM_SPINDLE_MODE) == 2) text = Text("%s-%d", text.c_str(), SpindleGear(actual));
  MainText(kItemSpindleSpeed, text.c_str());
}

// 5. The listing highlight follows a running program.
void RefreshHighlight() {
  const int m = Mode();
  if (Softkey_GetMenu() != SOFTKEY_MENU_IO && (m == MODE_RUN || m == MODE_GUIDED_RUN)) MainScr_HighlightField();
}

// 6.1 The message line while no stop is pending: the line being run, then
// the operator message.
void ShowRunMessage() {
  const int m = Mode();
  char msg[OPERATOR_MSG_SIZE];
  MacroVar_CopyMsgText(msg);
  std::string line = msg;
  if (m == MODE_RUN || m == MODE_PREVIEW || (m == MODE_GUIDED_RUN && RunStateInt() == 0)) {
    const bool execute = gPassFlag.load() == 1;
    line = Fmt_Checked("%s%d...", Lang_Text(execute ? TEXT_LINE_EXECUTED : TEXT_LINE_INDEXED),
                       execute ? static_cast<int>(gBlockStateLine.load()) : static_cast<int>(gDisplayLine));
    if (msg[0] != '\0') line += std::string(" ") + msg;
  }
  MainColours(kItemMessage, GUI_BLACK, GUI_GREEN);
  MainText(kItemMessage, line.c_str());
}

void ShowIdleOrRun() {
  Io_SetDriverSwitch(0);
  if (!Every(5)) return;
  if (!PopupOpen()) ShowRunMessage();
  Status_SetBit(kBitAlarm, 0);
  Io_SetFuncOutput(kOutAlarm, 0);
  Io_SetFuncOutput(kOutReady, 1);
  gLoop.blink = 0;
  gLoop.alarmSeen = 0;
  StatusColours(STATUS_RUN, GUI_BLACK, PALETTE_GREY);
  const int m = Mode();
  const int rs = RunStateInt();
  if (m == MODE_GUIDED_RUN && rs == 0) {
    // The guided run shows whether the wheel drives the feed.
    const int text = gHandwheelFeedOn.load() == 0 ? TEXT_RUN_STATE_FIRST : TEXT_RUN_GUIDED_FORWARD;
    Status(STATUS_RUN, Lang_Text(text));
    Status_SetBit(kBitBusy, 1);
    Io_SetFuncOutput(kOutBusy, 1);
    Io_SetFuncOutput(kOutIdle, 0);
  } else if ((m == MODE_PREVIEW || rs != 0) && Machine_IsBusy() == 0) {
    MainScr_ClearMessage();
    Status(STATUS_RUN, Lang_Text(TEXT_RUN_STATE_FIRST));
    Status_SetBit(kBitBusy, 0);
    Io_SetFuncOutput(kOutIdle, 1);
    Io_SetFuncOutput(kOutBusy, 0);
  } else {
    Status(STATUS_RUN, Lang_Text(TEXT_RUN_BUSY));
    Status_SetBit(kBitBusy, 1);
    Io_SetFuncOutput(kOutIdle, 0);
    Io_SetFuncOutput(kOutBusy, 1);
  }
  Status_SetBit(kBitPaused, rs >= 1 ? 1 : 0);
  Status_SetBit(kBitRunning, rs == 0 ? 1 : 0);
}

// 6.2 A stop (class 1) or warning (above 1) pending: colours, the
// self-clearing warning, the alarm text and the blink.
void ShowAlarm(int stop) {
  const int alarm = gLastAlarm.load();
  if (stop == 1) {
    Status_SetBit(kBitPaused, 0);
    Status_SetBit(kBitBusy, 0);
    Io_SetFuncOutput(kOutBusy, 0);
    Io_SetFuncOutput(kOutIdle, 0);
    const bool soft = alarm == 101;
    if (!PopupOpen()) MainColours(kItemMessage, soft ? GUI_BLACK : GUI_WHITE, soft ? GUI_GREEN : GUI_RED);
    StatusColours(STATUS_RUN, soft ? GUI_BLACK : GUI_WHITE, soft ? PALETTE_GREY : GUI_RED);
  } else {
    if (!PopupOpen()) MainColours(kItemMessage, GUI_BLACK, GUI_YELLOW);
    StatusColours(STATUS_RUN, GUI_BLACK, GUI_YELLOW);
    if (alarm == gLoop.alarmSeen) {
      if (alarm != 203 && alarm != 204 && gLoop.blink > 59) {
        gStopRequest = 0;
        gLastAlarm = -1;
        Alarm_SetPrefix("");
        gLoop.blink = 0;
      }
    } else {
      gLoop.alarmSeen = alarm;
      gLoop.blink = 0;
    }
    Io_SetDriverSwitch(0);
  }
  if (alarm != 101 && !PopupOpen()) {
    char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
    Alarm_CopyTexts(text, prefix);
    MainText(kItemMessage, (std::string(text) + prefix).c_str());
  }
  if ((gLoop.blink / 5) % 2 == 0) {
    if (alarm == 101) {
      Status(STATUS_RUN, Lang_Text(TEXT_RUN_CODE101));
    } else {
      if (stop == 1) Io_SetDriverSwitch(1);
      Status(STATUS_RUN, Lang_Text(stop == 1 ? TEXT_RUN_HALTED : TEXT_RUN_WARNING));
      Status_SetBit(kBitAlarm, 1);
      Io_SetFuncOutput(kOutAlarm, 1);
      const bool dropsReady = alarm == 100 || alarm == 102 || alarm == 202 || alarm == 205;
      Io_SetFuncOutput(kOutReady, dropsReady ? 0 : 1);
    }
  } else {
    if (stop == 1) Io_SetDriverSwitch(0);
    Status_SetBit(kBitAlarm, 0);
    Io_SetFuncOutput(kOutAlarm, 0);
    Status(STATUS_RUN, "");
  }
  ++gLoop.blink;
}

void ShowRunAndAlarm() {
  const int stop = gStopRequest.load();
  if (stop < 1)
    ShowIdleOrRun();
  else
    ShowAlarm(stop);
}

// 7. The handwheel selector (register 28, active low) as an axis, -1 at rest.
int SelectedAxis(uint32_t select) {
  const int axes = gAxisCount.load();
  for (int bit = 3; bit <= 7; ++bit) {
    if ((select & (1u << bit)) == 0) {
      const int axis = bit - 3;
      return axis == 4 && axes != 5 ? -1 : axis;
    }
  }
  return -1;
}

// 8. While idle: the selector leaving its rest switches to handwheel mode,
// and a key a program posted is stored in the kit. The selector's last
// position is followed in handwheel mode too: a selector turned to an axis
// while the wheel was already on has not just left its rest when the mode
// key leaves the wheel, so the mode key's choice stands.
void IdleWork() {
  if (Machine_IsBusy() != 0) return;
  const int shown = gHandwheelAxisShown.load();
  if (shown != gLoop.handwheelPrev) {
    if (Mode() != MODE_HANDWHEEL && gLoop.handwheelPrev == -1) {
      gMachineMode = MODE_HANDWHEEL;
      gMachineModeAfterRun = MODE_HANDWHEEL;
      MainScr_JogOverrideText();
    }
    gLoop.handwheelPrev = shown;
  }
  if (gPostedKey.flag.load(std::memory_order_acquire) == 1) {
    const int code = gPostedKey.code.load();
    const int state = gPostedKey.state.load();
    gPostedKey.flag.store(0, std::memory_order_release);
    GUI_StoreKeyMsg(code, state);
  }
}

// 9. LEDs and override texts on change.
void ShowLeds() {
  if (const int v = gJogSpeedSelect.load(); v != gLoop.jogSpeed) {
    gLoop.jogSpeed = v;
    Status_SetBit(kBitJogSpeed, v != 0 ? 1 : 0);
  }
  if (const int m = Softkey_GetMenu(); m != gLoop.menu) {
    gLoop.menu = m;
    static constexpr std::array<std::array<int, 2>, 6> kMenuBits{{{11, 76}, {12, 78}, {13, 79}, {14, 77}, {15, 80}, {17, 91}}};
    for (const auto& [menu, bit] : kMenuBits) Status_SetBit(bit, m == menu ? 1 : 0);
  }
  if (const int v = Jog_HandwheelRunActive(); v != gLoop.guidedRun) {
    gLoop.guidedRun = v;
    Status_SetBit(kBitGuidedRun, v != 0 ? 1 : 0);
  }
  if (const int v = gFeedOverride.load(); v != gLoop.feedOverride) {
    gLoop.feedOverride = v;
    Status_SetBit(81, v == 100);
    Status_SetBit(82, v > 100);
    Status_SetBit(83, v < 100);
    MainText(kItemOverride, Text("%d%%", v).c_str());
  }
  if (std::string s = gSpindleText.Get().data(); s != gLoop.spindleText) {
    gLoop.spindleText = s;
    Status_SetBit(84, s == "M3");
    Status_SetBit(85, s == "M4");
    Status_SetBit(86, s == "M5");
  }
  if (const int v = gSpindleOverride.load(); v != gLoop.spindleOverride) {
    gLoop.spindleOverride = v;
    Status_SetBit(87, v == 100);
    Status_SetBit(88, v > 100);
    Status_SetBit(89, v < 100);
  }
}

// 10. The program listing, rebuilt when the machine becomes idle, the
// program changes or the production screen is shown again. A file that does
// not open leaves the listing as it was.
void RebuildListing() {
  std::FILE* f = std::fopen(Path_Map(gProgramPath).c_str(), "rt");
  if (!f) return;
  GcProg_BuildListing(f, 0, 0);
  std::fclose(f);
  MainScr_ApplyFieldTexts();
  MainScr_HighlightField();
}

void ProgramListing() {
  const int rs = RunStateInt();
  if (rs == -1) {
    if (gLoop.runState != -1) RebuildListing();
    const int s = gScreenIndex.load();
    if (gLoop.programPath != gProgramPath || (s == SCREEN_MAIN && gLoop.away != 0)) {
      gLoop.programPath = gProgramPath;
      gLoop.away = 0;
      RebuildListing();
    }
    if (s != SCREEN_MAIN) gLoop.away = s;
  }
  gLoop.runState = rs;
}

// 11. The access level held (none: its own text).
void ShowAccess() {
  const int level = gAccessLevel.load();
  if (level == gLoop.access) return;
  gLoop.access = level;
  const int text = level < 0 ? TEXT_LEVEL_NONE : TEXT_LEVEL_NAME + std::min(level, ACCESS_TOP);
  Status(STATUS_ACCESS, Lang_Text(text));
}

template <class F>
void OnChange(int& cache, int value, F&& show) {
  if (value == cache) return;
  cache = value;
  show(value);
}

// 12. Values only the production screen shows.
void ShowProductionValues() {
  if (gScreenIndex.load() != SCREEN_MAIN) return;
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) {
    OnChange(gLoop.referenced[static_cast<size_t>(a)], Conv_TruncI32(SysVar_Get(SYSVAR_AXIS_REFERENCED + a)),
             [a](int v) { MainText(kItemAxisGlyph0 + a, v == 0 ? " " : "\xC5\xDE"); });
  }
  const bool history = Softkey_GetMenu() == SOFTKEY_MENU_HISTORY;
  if (history) MainText(kItemHistPieces, Text("%d", Param_Int(PARAM_PIECES)).c_str());
  const int lenMode = gExecToolLenMode.load();
  const int lenNumber = gExecToolLenNumber.load();
  OnChange(gLoop.toolLength, lenNumber,
           [&](int) { MainText(kItemToolLength, Text("G%d H %d", lenMode, lenNumber).c_str()); });
  OnChange(gLoop.workSet, Param_Int(PARAM_WORK_SET), [](int v) {
    MainText(kItemWorkSet, v >= 1 && v <= 6 ? Text("G%d", v + 53).c_str() : " ");
  });
  OnChange(gLoop.tool, Param_Int(PARAM_TOOL), [](int v) { MainText(kItemTool, Text("T%d", v).c_str()); });
  OnChange(gLoop.counter, Param_Int(PARAM_COUNTER_201), [](int v) { MainText(kItemCounter, Text("%d", v).c_str()); });
  OnChange(gLoop.target, Param_Int(PARAM_PIECE_TARGET), [](int v) { MainText(kItemTarget, Text("%d", v).c_str()); });
  OnChange(gLoop.pieces, Param_Int(PARAM_PIECES), [history](int v) {
    MainText(kItemPieces, Text("%d", v).c_str());
    if (history) MainText(kItemHistPieces, Text("%d", v).c_str());
  });
  // The timer step takes tick differences modulo 2^32, so a card tick that
  // wrapped or was reset never shows a negative time.
  if (RunLog_MainLoopUpdate() != 0) {
    const uint32_t secs = gLastRunSeconds.load();
    if (secs != gLoop.runSecondsShown) {
      gLoop.runSecondsShown = secs;
      auto hms = [](uint32_t s) {
        return Text("%02u:%02u:%02u", static_cast<unsigned>(s / 3600), static_cast<unsigned>(s / 60 % 60),
                    static_cast<unsigned>(s % 60));
      };
      MainText(kItemRunTime, hms(secs).c_str());
      if (history) {
        MainText(kItemHistRunTime, hms(secs).c_str());
        MainText(kItemHistJobTime, hms(gRunSeconds.load()).c_str());
      }
    }
  }
  OnChange(gLoop.jogSpeedText, gJogSpeedSelect.load(),
           [](int v) { MainText(kItemJogSpeed, Lang_Text(TEXT_JOG_SPEED_FIRST + v)); });
}

// 13. The toolpath view redraws with the production window.
void RedrawToolpath() {
  if (Param_Get(PARAM_TOOLPATH_VIEW) == 1.0 && Every(10)) WM_InvalidateWindow(gScreenWindow[SCREEN_MAIN]);
}

// 14. The shown screen's update, or the open pop-up's poll; then what the
// shown screen polls every pass.
void ScreenWork() {
  const ScreenCalls& screen = Screen_Calls(gScreenIndex.load());
  if (gPopupKind.load() >= 1)
    Popup_Poll();
  else if (screen.update != nullptr)
    screen.update();
  if (screen.everyPass != nullptr) screen.everyPass();
}

// 15. A line received on the first serial port, to the screen parameter
// 283 names. The receiver sets the flag (release) after the line is whole.
void SerialHandOff() {
  const bool ready = gSerialLineReady.load(std::memory_order_acquire) == 1;
  switch (Param_Int(PARAM_SERIAL_LINES)) {
    case 2:
      if (ready && gScreenIndex.load() == SCREEN_SYSTEM && Machine_IsBusy() == 0) {
        char line[SERIAL_LINE_SIZE];
        Fmt_CopyTo(line, sizeof line, gSerialLine);  // copied before the flag frees the buffer
        gSerialLineReady.store(0, std::memory_order_release);
        TEXT_SetText(Item(SCREEN_SYSTEM, kSystemSerialLine), line);
      }
      break;
    case 1:
      if (!ready) break;
      if (Softkey_GetMenu() == SOFTKEY_MENU_FILES) {
        FileMgr_SetSubState(FILES_SUB_SCAN_OPEN);
      } else if (gScreenIndex.load() == SCREEN_MAIN) {
        if (Softkey_GetMenu() != SOFTKEY_MENU_IO)
          MainScr_SetSubState(MAIN_SUB_SCAN_OPEN);
        else if (Softkey_GetSelected() == kSoftkeyQueueKey)
          MainScr_SetSubState(MAIN_SUB_SCAN_QUEUE);
      }
      break;
    default:
      break;
  }
}

// 16. Clock and program path.
void ShowClockAndProgram() {
  std::tm t{};
  Clock_LocalTime(Clock_WallTime(), &t);
  App_SetClockText(Fmt_Checked("%4d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                               t.tm_hour, t.tm_min, t.tm_sec)
                       .c_str());
  char clock[CLOCK_TEXT_SIZE];
  App_CopyClockText(clock);
  Status(STATUS_CLOCK, clock);
  Status(STATUS_PROGRAM, gProgramPath);
}

// 17. The USB disk, less often while a program runs from it.
void PollUsb() {
  const int m = Mode();
  const bool runningFromUsb = (m == MODE_RUN || m == MODE_PREVIEW) && gUsbCount.load() > 0;
  if (Every(runningFromUsb ? 100 : 10)) Usb_Poll();
}

// 18. The editor follows a running program, read-only.
void EditorFollowsRun() {
  const int m = Mode();
  if (gPopupKind.load() != POPUP_EDITOR || Machine_IsBusy() == 0) return;
  if (m != MODE_RUN && m != MODE_PREVIEW && m != MODE_GUIDED_RUN) return;
  Editor_GotoLine(gBlockStateLine.load(), 0);
  Editor_SetSidePanel(1);
  MULTIEDIT_SetReadOnly(gEditorWidget, 1);
}

}  // namespace

void MainLoop_Reset() {
  gMainLoopPass = 0;
  gLoop = LoopState{};
  gHandwheelAxisShown = -1;
}

void MainLoop_ModalStep() {
  const int64_t now = Clock_MonoUs();
  if (now - gLoop.lastStepUs < kPassUs) return;
  gLoop.lastStepUs = now;
  ShowRunAndAlarm();
  ++gMainLoopPass;  // the blink and the run display's cadence count on
}

void MainLoop_Pass() {
  ShowTitle();
  ShowPositions();
  ShowMeasuredFeed();
  if (Every(3)) ShowModeAndFeeds();
  if (Every(7)) RefreshHighlight();
  ShowRunAndAlarm();
  if (Every(10)) gHandwheelAxisShown = SelectedAxis(gHandwheelSelect.load() & 0xFF);
  IdleWork();
  ShowLeds();
  ProgramListing();
  ShowAccess();
  ShowProductionValues();
  RedrawToolpath();
  ScreenWork();
  SerialHandOff();
  if (Every(10)) ShowClockAndProgram();
  PollUsb();
  EditorFollowsRun();
  Editor_ShowLineCol();
  // Parameters held back while the machine looked busy reach the card.
  Card_ApplyPendingParameters();
  GUI_X_Delay(kPassDelay);
  gLoop.lastStepUs = Clock_MonoUs();
  ++gMainLoopPass;
}

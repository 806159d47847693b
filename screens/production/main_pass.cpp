// The production window's values in the main loop's pass (see main_pass.h).
// Values are drawn on change, from caches that start empty or at impossible
// values so that the first pass draws everything.
#include "screens/production/main_pass.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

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
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/listing.h"
#include "platform/convert.h"
#include "platform/kit/TEXT.h"
#include "platform/files.h"
#include "screens/production/main_screen.h"
#include "ui/app_main.h"
#include "ui/softkeys.h"

namespace {

constexpr int kSysVarSpindleSpeed = 1616;  // actual spindle speed
constexpr int kSoftkeyQueueKey = 2;

struct PassCache {
  int measuredFeed = -1;
  int feedOverride = -1;
  int runState = -2;
  bool listingHeld = false;  // a stopped run's listing stays at its block until the reset
  std::optional<std::string> programPath;  // none: not listed yet
  int away = -1;  // screen shown while away from the production screen
  std::array<int, AXIS_MAX> referenced{};
  int toolLength = -1;
  int workSet = -1;
  int tool = -1;
  int counter = -1;
  int pieces = -1;
  int target = -1;
  uint32_t runSecondsShown = 0;
  int jogSpeedText = -1;
};
PassCache gPass;

bool Every(int n) { return gMainLoopPass % n == 0; }
int Mode() { return gMachineMode.load(); }

WM_HWIN Item(int id) { return WM_GetDialogItem(gScreenWindow[SCREEN_MAIN], id); }
void MainText(int id, const char* text) { TEXT_SetText(Item(id), text); }
template <class... A>
std::string Text(const char* fmt, A... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// Machine and work positions; the handwheel marker while idle.
void ShowPositions() {
  const bool skipSpindle = Param_Int(PARAM_SPINDLE_MODE) == 1;
  const bool idle = Machine_IsBusy() == 0;
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) {
    if (skipSpindle && a == gSpindleAxis.load()) continue;
    MainText(MAIN_ID_FIRST_VALUE_0 + a, Text("%.3f", Param_Get(PARAM_MACHINE_POS + a)).c_str());
    MainText(MAIN_ID_SECOND_VALUE_0 + a, Text("%.3f", Param_Get(PARAM_CURRENT_POS + a)).c_str());
    if (idle) MainText(MAIN_ID_MARKER_0 + a, Mode() == MODE_HANDWHEEL && gHandwheelAxis.load() == a ? "Q" : "");
  }
}

// The path speed the status poll measured.
void ShowMeasuredFeed() {
  const int feed = Conv_TruncI32(gMeasuredFeed.load());
  if (feed == gPass.measuredFeed) return;
  gPass.measuredFeed = feed;
  MainText(MAIN_ID_MEASURED_FEED, Text("%d", feed).c_str());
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

// Programmed feed and speed, actual spindle speed.
void ShowFeeds() {
  MainText(MAIN_ITEM_PROG_FEED, Text("%d", gFeedShown.load()).c_str());
  TEXT_SetTextColor(Item(MAIN_ITEM_PROG_FEED), Param_Int(PARAM_FIXED_FEED_ON) == 0 ? GUI_BLUE : GUI_WHITE);
  MainText(MAIN_ID_PROG_SPEED, Text("%d", Conv_TruncI32(gSpindleSpeed.load())).c_str());
  TEXT_SetTextColor(Item(MAIN_ID_PROG_SPEED), Param_Int(PARAM_SPINDLE_FIXED) == 0 ? GUI_BLUE : GUI_WHITE);
  const double actual = SysVar_Get(kSysVarSpindleSpeed);
  std::string text = Text("%d", Conv_TruncI32(actual));
  if (Param_Int(PARAM_SPINDLE_MODE) == 2) text = Text("%s-%d", text.c_str(), SpindleGear(actual));
  MainText(MAIN_ID_ACTUAL_SPEED, text.c_str());
}

// The listing highlight follows a running program.
void RefreshHighlight() {
  const int m = Mode();
  if (Softkey_GetMenu() != SOFTKEY_MENU_IO && m == MODE_RUN) MainScr_HighlightField();
}

void ShowFeedOverride() {
  const int v = gFeedOverride.load();
  if (v == gPass.feedOverride) return;
  gPass.feedOverride = v;
  MainText(MAIN_ID_FEED_OVERRIDE, Text("%d%%", v).c_str());
}

// The program listing, rebuilt when the machine becomes idle, the program
// changes or the production screen is shown again. A file that does not
// open leaves the listing as it was. Its first line is line 1, as the
// listing of a run, the alarms, the stop line and the editor number it: the
// operator reads one number for a block wherever it shows. A run that a
// stop ended keeps the listing at the block it stopped in until the reset
// releases the stop, so the operator sees where it stood (a limit's block,
// the line a resume takes up).
void RebuildListing() {
  std::FILE* f = File_OpenRegularStream(Run_ProgramPath());
  if (!f) return;
  GcProg_BuildListing(f, 0, 1);
  std::fclose(f);
  MainScr_ApplyFieldTexts();
  MainScr_HighlightField();
}

// A stop stands until the operator's reset, also in the moment between a
// limit's alarm clearing itself and its card stop being seen as 101 (the
// stop's cause stays until the reset).
bool StopStands() {
  if (gStopRequest.load() == 1) return true;
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  return Alarm_CopyStopCause(text, prefix) >= 0;
}

void ProgramListing() {
  const int idle = Run_Value(RunState::Idle);
  const int rs = Run_StateInt();
  if (rs == idle) {
    const bool stopped = StopStands();
    if (gPass.runState != idle && gPass.runState != -2 && stopped) {
      gPass.listingHeld = true;
    } else if (gPass.runState != idle || (gPass.listingHeld && !stopped)) {
      gPass.listingHeld = false;
      RebuildListing();
    }
    const int s = gScreenIndex.load();
    const bool back = s == SCREEN_MAIN && gPass.away != 0 && !gPass.listingHeld;
    if (std::string path = Run_ProgramPath(); gPass.programPath != path || back) {
      gPass.programPath = std::move(path);
      gPass.away = 0;
      gPass.listingHeld = false;
      RebuildListing();
    }
    if (s != SCREEN_MAIN) gPass.away = s;
  }
  gPass.runState = rs;
}

template <class F>
void OnChange(int& cache, int value, F&& show) {
  if (value == cache) return;
  cache = value;
  show(value);
}

// Values only the shown production screen refreshes.
void ShowProductionValues() {
  if (gScreenIndex.load() != SCREEN_MAIN) return;
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) {
    OnChange(gPass.referenced[static_cast<size_t>(a)], Conv_TruncI32(SysVar_Get(SYSVAR_AXIS_REFERENCED + a)),
             [a](int v) { MainText(MAIN_ID_ENABLE_0 + a, v == 0 ? " " : "\xC5\xDE"); });
  }
  const bool history = Softkey_GetMenu() == SOFTKEY_MENU_HISTORY;
  if (history) MainText(MAIN_ID_HIST_PIECES, Text("%d", Param_Int(PARAM_PIECES)).c_str());
  // The code and the H together: G43 H1 after G44 H1, or G49 after G43 H2,
  // is a change too.
  const int lenMode = gExecToolLenMode.load();
  const int lenNumber = gExecToolLenNumber.load();
  OnChange(gPass.toolLength, lenMode * 1000 + lenNumber,
           [&](int) { MainText(MAIN_ID_TOOL_LENGTH, Text("G%d H %d", lenMode, lenNumber).c_str()); });
  OnChange(gPass.workSet, Param_Int(PARAM_WORK_SET), [](int v) {
    MainText(MAIN_ID_WORK_SET, v >= 1 && v <= 6 ? Text("G%d", v + 53).c_str() : " ");
  });
  OnChange(gPass.tool, Param_Int(PARAM_TOOL), [](int v) { MainText(MAIN_ID_TOOL, Text("T%d", v).c_str()); });
  OnChange(gPass.counter, Param_Int(PARAM_COUNTER_201),
           [](int v) { MainText(MAIN_ID_COUNTER, Text("%d", v).c_str()); });
  OnChange(gPass.target, Param_Int(PARAM_PIECE_TARGET), [](int v) { MainText(MAIN_ID_TARGET, Text("%d", v).c_str()); });
  OnChange(gPass.pieces, Param_Int(PARAM_PIECES), [history](int v) {
    MainText(MAIN_ID_PIECES, Text("%d", v).c_str());
    if (history) MainText(MAIN_ID_HIST_PIECES, Text("%d", v).c_str());
  });
  // The timer step takes tick differences modulo 2^32, so a card tick that
  // wrapped or was reset never shows a negative time.
  if (RunLog_MainLoopUpdate() != 0) {
    const uint32_t secs = gLastRunSeconds.load();
    if (secs != gPass.runSecondsShown) {
      gPass.runSecondsShown = secs;
      auto hms = [](uint32_t s) {
        return Text("%02u:%02u:%02u", static_cast<unsigned>(s / 3600), static_cast<unsigned>(s / 60 % 60),
                    static_cast<unsigned>(s % 60));
      };
      MainText(MAIN_ID_RUN_TIME, hms(secs).c_str());
      if (history) {
        MainText(MAIN_ID_HIST_RUN_TIME, hms(secs).c_str());
        MainText(MAIN_ID_HIST_JOB_TIME, hms(gRunSeconds.load()).c_str());
      }
    }
  }
  OnChange(gPass.jogSpeedText, gJogSpeedSelect.load(),
           [](int v) { MainText(MAIN_ID_JOG_SPEED, Lang_Text(TEXT_JOG_SPEED_FIRST + v)); });
}

// The toolpath view redraws with the production window.
void RedrawToolpath() {
  if (Param_Get(PARAM_TOOLPATH_VIEW) == 1.0 && Every(10)) WM_InvalidateWindow(gScreenWindow[SCREEN_MAIN]);
}

}  // namespace

void MainScr_PassValues() {
  ShowPositions();
  ShowMeasuredFeed();
  if (Every(3)) ShowFeeds();
  if (Every(7)) RefreshHighlight();
  ShowFeedOverride();
  ProgramListing();
  ShowProductionValues();
  RedrawToolpath();
}

void MainScr_PassReset() { gPass = PassCache{}; }

void MainScr_RunMessage(const char* text, GUI_COLOR textColour, GUI_COLOR bk) {
  TEXT_SetTextColor(Item(MAIN_ID_MESSAGE_BAR), textColour);
  TEXT_SetBkColor(Item(MAIN_ID_MESSAGE_BAR), bk);
  if (text != nullptr) MainText(MAIN_ID_MESSAGE_BAR, text);
}

int MainScr_ScanRequest() {
  if (Softkey_GetMenu() != SOFTKEY_MENU_IO) return MAIN_SUB_SCAN_OPEN;
  if (Softkey_GetSelected() == kSoftkeyQueueKey) return MAIN_SUB_SCAN_QUEUE;
  return -1;
}

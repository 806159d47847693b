// The GUI main loop's pass: the title of the shown screen, the access level
// held, the shown screen's update (or the open pop-up's poll), the clock and
// program path, then one run of the window kit and the pause that paces the
// loop.
#include <algorithm>
#include <ctime>
#include <string>

#include "core/machine/machine_state.h"
#include "interp/parse/lang_texts.h"
#include "platform/clock.h"
#include "platform/fmt.h"
#include "platform/kit/EDIT.h"
#include "screens/management/access_levels.h"
#include "screens/management/file_manager.h"
#include "screens/management/message_screen.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "screens/production/main_screen.h"
#include "ui/app_main.h"
#include "ui/kitport.h"
#include "ui/popup.h"

int gMainLoopPass = 0;

namespace {

constexpr int kTitleText = 300;
constexpr int kPassDelay = 400;  // one kit run, then 40 ms
int gTitleShown = -1;
constexpr int kAccessUnshown = -2;
int gAccessShown = kAccessUnshown;

bool Every(int n) { return gMainLoopPass % n == 0; }

// The title follows the shown screen; the trail screen keeps the one before.
void ShowTitle() {
  const int s = gScreenIndex.load();
  if (s == gTitleShown) return;
  gTitleShown = s;
  if (s < SCREEN_MAIN || s > SCREEN_SYSTEM || s == SCREEN_TRAIL) return;
  const int k = s == SCREEN_MESSAGES ? 4 : s == SCREEN_SYSTEM ? 5 : s;
  EDIT_SetText(gStatusBar[STATUS_TITLE], Lang_Text(kTitleText + k));
}

// The level held, redrawn only when it changed.
void ShowAccessLevel() {
  const int level = gAccessLevel.load();
  if (level == gAccessShown) return;
  gAccessShown = level;
  const int text = level < 0 ? TEXT_LEVEL_NONE : TEXT_LEVEL_NAME + std::min(level, ACCESS_TOP);
  EDIT_SetText(gStatusBar[STATUS_ACCESS], Lang_Text(text));
}

void RunScreenUpdate(int s) {
  switch (s) {
    case SCREEN_MAIN: MainScr_Update(); break;
    case SCREEN_FILES: FileMgr_Update(); break;
    case SCREEN_PARAMS: ParamScr_Update(); break;
    case SCREEN_PORTS: PortScr_Update(); break;
    case SCREEN_TRAIL: TrailScr_Update(); break;
    case SCREEN_MESSAGES: MsgScr_Update(); break;
    case SCREEN_SYSTEM: SysScr_Update(); break;
    default: break;
  }
}

void ScreenWork() {
  const int s = gScreenIndex.load();
  if (gPopupKind.load() < 1) {
    RunScreenUpdate(s);
  } else {
    Popup_Poll();
  }
  if (s == SCREEN_PORTS) PortScr_PollLamps();
}

void ShowClockAndProgram() {
  std::tm t{};
  Clock_LocalTime(Clock_WallTime(), &t);
  App_SetClockText(Fmt_Checked("%4d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                               t.tm_hour, t.tm_min, t.tm_sec)
                       .c_str());
  char clock[CLOCK_TEXT_SIZE];
  App_CopyClockText(clock);
  EDIT_SetText(gStatusBar[STATUS_CLOCK], clock);
  EDIT_SetText(gStatusBar[STATUS_PROGRAM], gProgramPath);
}

}  // namespace

void MainLoop_Reset() {
  gMainLoopPass = 0;
  gTitleShown = -1;
  gAccessShown = kAccessUnshown;
}

void MainLoop_Pass() {
  ShowTitle();
  ShowAccessLevel();
  ScreenWork();
  if (Every(10)) ShowClockAndProgram();
  GUI_X_Delay(kPassDelay);
  ++gMainLoopPass;
}

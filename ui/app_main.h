// Start-up and the GUI main loop: the words the main loop keeps for the rest
// of the program.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/machine/msg_ring.h"
#include "platform/kit/WM.h"

// "%4d/%02d/%02d %02d:%02d:%02d" of the local time, rewritten by the main
// loop every 10th pass; the message ring puts it in the source column of
// timed lines (start-up registers App_CopyClockText as its clock hook). Other threads read it, so it is written and copied only
// through these two calls (a short lock inside).
extern char gClockText[CLOCK_TEXT_SIZE];
void App_SetClockText(const char* text);
void App_CopyClockText(char (&out)[CLOCK_TEXT_SIZE]);

// The seven screens; gScreenIndex holds the one shown, -1 until start-up
// shows the production screen. The screen switch below writes it alone
// (App_ShowScreen, App_NameShownScreen; tools/check_names.py finds any other
// write in the controller); everything else reads it.
enum ScreenId : int {
  SCREEN_MAIN = 0,
  SCREEN_FILES,
  SCREEN_PARAMS,
  SCREEN_PORTS,
  SCREEN_TRAIL,
  SCREEN_MESSAGES,
  SCREEN_SYSTEM,
};
extern std::atomic<int> gScreenIndex;

inline constexpr int SCREEN_COUNT = 7;

// The screens' windows, made at start-up and never deleted.
extern std::array<WM_HWIN, SCREEN_COUNT> gScreenWindow;

// Shows screen n, hides the others and selects its softkey menu. A number
// outside 0..6 is refused with one printed line. GUI thread.
void App_ShowScreen(int screen);
// Screen n named the shown one without being shown (-1: none, before
// start-up shows the first): a screen chosen shows itself at its next
// update (Screen_Choose, ui/softkey_actions.h), and the next-screen key
// names the next screen before the shown one leaves, so the parameter
// screen's commit sees it. GUI thread.
void App_NameShownScreen(int n);

// Window procedure of the desktop: keys no widget consumed go to the key
// commands (a press first switches the drivers on); nothing is painted.
void App_DesktopProc(WM_MESSAGE* msg);

// The status bar: six disabled edits on the top row.
enum StatusField : int { STATUS_MODE = 0, STATUS_RUN, STATUS_PROGRAM, STATUS_TITLE, STATUS_CLOCK, STATUS_ACCESS };
inline constexpr int STATUS_FIELD_COUNT = 6;
inline constexpr int STATUS_ID_FIRST = 256;  // ids 256..261 in field order
extern std::array<WM_HWIN, STATUS_FIELD_COUNT> gStatusBar;
// Makes the six fields on the desktop with their first texts. GUI thread.
void StatusBar_Create();

// One pass of the GUI main loop (ui/main_loop.cpp), and the caches and pass
// counter back to their start values. GUI thread.
void MainLoop_Pass();
void MainLoop_Reset();
// Passes done; cadences count from it. 64 bits: it never wraps.
extern int64_t gMainLoopPass;
// The handwheel selector's axis as the main loop decoded it every 10th
// pass (-1 at rest). GUI thread writes it.
extern std::atomic<int> gHandwheelAxisShown;

// The controller's life on its main thread: App_StartUp runs the start-up
// sequence once (app/start.cpp; no step stops it), App_Main runs it and
// then the main loop's passes, each ending with a kit run and 40 ms, forever.
// Tests call App_StartUp and then MainLoop_Pass as often as they need.
void App_StartUp();
[[noreturn]] void App_Main();

// The trail-teach window (screen 4): built hidden at start-up; only its
// entry request shows it, and no key or softkey of this system makes that
// request. GUI thread only.
#pragma once

#include "platform/kit/WM.h"
#include "screens/management/message_screen.h"
#include "ui/app_main.h"  // the screens' numbers
#include "ui/screen_table.h"

inline constexpr int TRAIL_SUB_ENTER = 5;  // the only request with an action
inline constexpr int TRAIL_KIND_LIST_ID = 2112;
inline constexpr int TRAIL_ID_WINDOW = 2048;
inline constexpr int TRAIL_ID_STEP_LIST = 2096;
inline constexpr int TRAIL_ID_AXIS_FIRST = 2104;  // axis labels and values up to
inline constexpr int TRAIL_ID_AXIS_LAST = 2111;
inline constexpr int TRAIL_ID_INFO_FIRST = 2049;  // information texts up to
inline constexpr int TRAIL_ID_INFO_LAST = 2064;
inline constexpr int TRAIL_KIND_COUNT = 8;

int TrailScr_SubState();
WM_HWIN TrailScr_Window();  // 0 before TrailScr_Create
// Screen 4 as at start-up: no request. The window stays.
void TrailScr_ResetState();

// Makes the window once at start-up (hidden). Returns its handle.
WM_HWIN TrailScr_Create();
void TrailScr_DialogProc(WM_MESSAGE* msg);
// Request s of the screen, acted on in its next update (the arrows
// request 1..4, which have no handler).
void TrailScr_SetSubState(int s);
// Sub-state 5 shows screen 4 and focuses its window; nothing else acts.
void TrailScr_Update();

// Its place among the screens: no key of the screen choice and no title of
// its own (the one before stays); the screen choice with the message
// screen's key lit once it is entered, the production screen next.
inline constexpr ScreenPlace TRAIL_SCREEN_PLACE{
    .menu = SOFTKEY_MENU_SCREENS,
    .menuKey = MESSAGES_SCREEN_PLACE.choiceKey,
    .onEntry = true,
    .nextScreen = SCREEN_MAIN,
};

// The message screen (screen 5): the operator message ring as a two-column
// list (source, text), alarm lines coloured by kind, rebuilt on every entry.
// GUI thread only.
#pragma once

#include "platform/kit/WM.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"  // the screens' numbers
#include "ui/screen_table.h"

inline constexpr int MESSAGES_SUB_IDLE = 0;   // the selection follows the encoder count
inline constexpr int MESSAGES_SUB_UP = 3;
inline constexpr int MESSAGES_SUB_DOWN = 4;
inline constexpr int MESSAGES_SUB_ENTER = 5;
inline constexpr int MESSAGES_SUB_NONE = 6;   // requested by nobody; does nothing

inline constexpr int MSG_SCREEN_LIST_ID = 2305;
inline constexpr int MSG_SCREEN_WINDOW_ID = 2304;

// The requested action; Left and Right (1, 2) have no handler and stay set,
// so the selection stops following the encoder until Up, Down or an entry.
int MsgScr_SubState();
// Slot of the newest message as found by the last refill, -1 for none.
int MsgScr_NewestSlot();
WM_HWIN MsgScr_Window();  // 0 before MsgScr_Create
// Screen 5 as at start-up: no request, no newest slot. The window stays.
void MsgScr_ResetState();

// Makes the window once at start-up (hidden). Returns its handle.
WM_HWIN MsgScr_Create();
void MsgScr_DialogProc(WM_MESSAGE* msg);
// Request s of the screen, acted on in its next update (the arrows
// request 1..4).
void MsgScr_SetSubState(int s);
// Once per main-loop pass while screen 5 is shown and no pop-up is open.
void MsgScr_Update();
// Rebuilds the rows from a copy of the ring, in slot order.
void MsgScr_Refill();

// Its place among the screens: the screen choice with its key lit once it is
// entered, the production screen next; chosen by its panel key too.
inline constexpr ScreenPlace MESSAGES_SCREEN_PLACE{
    .menu = SOFTKEY_MENU_SCREENS,
    .menuKey = 4,
    .onEntry = true,
    .choiceKey = 4,
    .nextScreen = SCREEN_MAIN,
    .screenKey = KEY_SCREEN_MESSAGES,
};

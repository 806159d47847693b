// The system screen (screen 6): system name, versions, Wi-Fi, addresses and
// share host, and the door to the access, system, network, Wi-Fi and backup
// menus. GUI thread only.
#pragma once

#include "platform/kit/WM.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"  // the screens' numbers
#include "ui/screen_table.h"

inline constexpr int SYSTEM_SUB_IDLE = 0;
inline constexpr int SYSTEM_SUB_ENTER = 5;
inline constexpr int SYSTEM_SUB_ACTION = 6;  // Enter on the screen: no action
inline constexpr int SYSTEM_SUB_ACCESS_MENU = 7;
inline constexpr int SYSTEM_SUB_SYSTEM_MENU = 9;
inline constexpr int SYSTEM_SUB_PASSWORD_PROMPT = 10;  // the next input of a password change
inline constexpr int SYSTEM_SUB_WIFI_LIST = 11;
inline constexpr int SYSTEM_SUB_NETWORK_MENU = 12;
inline constexpr int SYSTEM_SUB_BACKUP_MENU = 13;

// Rows of the screen (window ids).
inline constexpr int SYSTEM_ID_NAME = 2056;
inline constexpr int SYSTEM_ID_SOFTWARE = 2058;
inline constexpr int SYSTEM_ID_FIRMWARE = 2059;
inline constexpr int SYSTEM_ID_WIFI = 2061;
inline constexpr int SYSTEM_ID_WLAN_ADDR = 2068;
inline constexpr int SYSTEM_ID_ETH_ADDR = 2069;
inline constexpr int SYSTEM_ID_SHARE_HOST = 2070;
inline constexpr int SYSTEM_ID_STATUS_LINE = 2066;  // the main loop's serial line goes here
inline constexpr int SYSTEM_ID_CAPTION = 2049;
inline constexpr int SYSTEM_ID_SEPARATOR = 2064;

// The system screen's choice lists.
enum SystemMenu : int { SYSMENU_ACCESS = 0, SYSMENU_SYSTEM, SYSMENU_WIFI, SYSMENU_NETWORK, SYSMENU_BACKUP };

inline constexpr int SYSTEM_NAME_SIZE = 80;

// What the screen holds, for its callers and tests: the request waiting for
// the next update, the board's name as the last entry found it ("" for an
// unknown board) and the window (0 before SysScr_Create).
int SysScr_SubState();
const char* SysScr_SystemName();
WM_HWIN SysScr_Window();
// Screen 6 as at start-up: no request, no name. The window stays.
void SysScr_ResetState();

// Makes the window once at start-up (hidden). Returns its handle.
WM_HWIN SysScr_Create();
void SysScr_DialogProc(WM_MESSAGE* msg);
// Request s of the screen, acted on in its next update (the arrows request
// 1..4 and Enter 6, which have no action).
void SysScr_SetSubState(int s);
// Once per main-loop pass while screen 6 is shown and no pop-up is open.
void SysScr_Update();
// Shows the screen with its information rows filled.
void SysScr_Enter();
// Builds and opens one of the menus (SystemMenu) with its first item
// selected at the menu's x and the given y.
void SysScr_OpenMenu(int menu, int y);
// The system menu: date and time, network menu, Wi-Fi scan, Wi-Fi
// configuration from and to the USB disk.
void SysScr_SystemMenuCb(int ok, int item, int = 0);
// Sets a value row's text (the share-host input rewrites its row).
void SysScr_SetRow(int id, const char* text);

// Its place among the screens: its own menu on every switch; the
// next-screen key leaves it shown; chosen only while idle, also by its panel
// key.
inline constexpr ScreenPlace SYSTEM_SCREEN_PLACE{
    .menu = SOFTKEY_MENU_SYSTEM,
    .choiceKey = 5,
    .idleOnly = true,
    .screenKey = KEY_SCREEN_SYSTEM,
};

// The system screen (screen 6): the requests the key commands make of it.
#pragma once

inline constexpr int SYSTEM_SUB_ENTER = 5;
inline constexpr int SYSTEM_SUB_ACTION = 6;
inline constexpr int SYSTEM_SUB_ACCESS_MENU = 7;
inline constexpr int SYSTEM_SUB_SYSTEM_MENU = 9;
inline constexpr int SYSTEM_SUB_PASSWORD_PROMPT = 10;  // the next input of a password change
inline constexpr int SYSTEM_SUB_BACKUP_MENU = 13;
// Request s of the screen, acted on in its next update (the arrows
// request 1..4). GUI thread.
void SysScr_SetSubState(int s);
void SysScr_Update();

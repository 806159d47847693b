// Date and time, system backup, the maintenance command file and emptying
// the local program folder, from the system screen's menus. GUI thread
// only; every command blocks the main loop until it ends.
#pragma once

#include <cstddef>

inline constexpr const char* CMDSTR_PATH = "/mnt/nand1-1/cmdstr";
inline constexpr size_t CMDSTR_MAX = 119;  // longer command lines are refused

// System menu item 0: the level-2 login, or the date and time input (the
// hardware clock takes the present time at once).
void SysScr_OpenDateTime();
// "year.month.day.hour.minute.second", exactly six fields in range: sets the
// system clock, then the hardware clock. 0, or -1 (nothing changed) for a
// text refused or a clock that refuses the time.
int SysScr_SetDateTime(const char* text);
void SysScr_DateTimeCb(int ok, const char* text, int = 0);
// Items: system backup, run the command file, empty the local folder.
void SysScr_BackupMenuCb(int ok, int item, int = 0);

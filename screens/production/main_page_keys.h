// The production screen's own keys as the key dispatcher offers them (its
// key call in the screen table): the screen key, the probe, go-to-zero,
// homing, set-zero, start-line and work-coordinate menu keys, the page keys
// programs post, the options key while the screen is shown, the feed and
// spindle override keys, the quick-run slot keys and the posted homing,
// zero and offset-move keys; and the program its page chooses for a cycle
// start (its startProgram call).
#pragma once

#include <cstddef>

// True when the key is one of the above (taken on every state; a key acts
// under its own rule). GUI thread.
bool MainScr_Key(int code, int state);

// On the work-list menu the list's next runnable row (none: the selected
// program stays), on the I/O menu's station page the composed station
// program; path (size bytes) rewritten. SCREEN_START_CHOSEN,
// SCREEN_START_REFUSED (a path too long or a station program not composed)
// or SCREEN_START_NONE on every other menu (ui/screen_table.h). GUI thread.
int MainScr_StartProgram(char* path, size_t size);

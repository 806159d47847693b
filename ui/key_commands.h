// The global key handler: every key that no widget consumes becomes one
// request to the open pop-up, the shown screen, the softkey bar or the
// machine (machine_keys.h). Screens and pop-ups act on their requests in
// their next update; nothing here draws or waits for the machine.
#pragma once

// code: a key code (ui/KeyCodes.h); state 0 release, 1 press, 2 repeat.
// Codes no rule names are ignored. GUI thread only.
void KeyCmd_Dispatch(int code, int state);

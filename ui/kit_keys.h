// Key input of the window kit: the queue of keys that the kit's main loop
// delivers to the focused widget, one per run. Key threads, the main loop and
// the Modbus slave store keys here; the kit's queue is lock-free (WM.h).
#pragma once

// key: the kit's key code; pressed: 0 release, 1 press, 2 repeat.
void GUI_StoreKeyMsg(int key, int pressed);

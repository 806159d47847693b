// Key and pointer input of the window kit: the queue of keys that the kit's
// main loop delivers to the focused widget, one per run, and the pointer
// state. Key threads, the main loop and the Modbus slave store keys here; the
// kit's queue is lock-free. The control codes (GUI_KEY_*), GUI_PID_STATE and
// GUI_MOUSE_StoreState come from the kit itself (platform/kit/WM.h).
#pragma once

#include "platform/kit/WM.h"

// key: the kit's key code; pressed: 0 release, 1 press, 2 repeat.
void GUI_StoreKeyMsg(int key, int pressed);

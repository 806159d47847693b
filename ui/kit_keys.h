// Key input of the window kit: the one pending key that the kit's main loop
// delivers to the focused widget. Key threads, the main loop and the Modbus
// slave store keys here; the kit keeps its own safety across threads.
#pragma once

// key: the kit's key code; pressed: 0 release, 1 press.
void GUI_StoreKeyMsg(int key, int pressed);

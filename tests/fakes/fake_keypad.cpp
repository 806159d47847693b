// Recording fake of the on-screen keypad.
#include "ui/keypad.h"
#include "tests/fakes/call_log.h"

// Logs each keypad request by name; creation also answers window handle 0, so no keypad window
// exists.
void Keypad_NextLayout() { FakeCalls_Record("Keypad_NextLayout"); }
void Keypad_Show() { FakeCalls_Record("Keypad_Show"); }
void Keypad_Hide() { FakeCalls_Record("Keypad_Hide"); }

WM_HWIN Keypad_Create() {
  FakeCalls_Record("Keypad_Create");
  return 0;
}

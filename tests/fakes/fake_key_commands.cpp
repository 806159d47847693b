// Recording fake of the key-command handler: every key the desktop hands on.
#include "tests/fakes/call_log.h"
#include "ui/key_commands.h"

void KeyCmd_Dispatch(int code, int state) {
  FakeCalls_Record("KeyCmd_Dispatch", {static_cast<double>(code), static_cast<double>(state)});
}

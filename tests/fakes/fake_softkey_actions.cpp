// Recording fake of the screen choice (menu 0's action).
#include "ui/softkey_actions.h"
#include "tests/fakes/call_log.h"

void Softkey_ChooseScreen(int key) { FakeCalls_Record("Softkey_ChooseScreen", {static_cast<double>(key)}); }

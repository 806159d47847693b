// Recording fake of the kit's OS port delay: logged, no sleep.
#include "ui/kitport.h"
#include "tests/fakes/call_log.h"

void GUI_X_Delay(int n) { FakeCalls_Record("GUI_X_Delay", {static_cast<double>(n)}); }

void KitPort_Register() { FakeCalls_Record("KitPort_Register"); }

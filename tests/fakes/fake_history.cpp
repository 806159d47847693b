// Recording fake of the processing history page.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void History_Page() { FakeCalls_Record("History_Page"); }

// Recording fake of the file manager's operations menu.
#include "screens/management/file_menu.h"
#include "tests/fakes/call_log.h"

void FileMgr_OpenMenu() { FakeCalls_Record("FileMgr_OpenMenu"); }

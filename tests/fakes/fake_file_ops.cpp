// Recording fake of the file manager's operations.
#include "screens/management/file_ops.h"
#include "tests/fakes/call_log.h"

void FileMgr_UseLocal(int pick) { FakeCalls_Record("FileMgr_UseLocal", {static_cast<double>(pick)}); }

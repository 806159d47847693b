// Recording fakes of the screens' window makers and list builders, for tests
// that run start-up: each call is logged and makes no window (handle 0).
#include "screens/management/file_window.h"
#include "screens/management/message_screen.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "tests/fakes/call_log.h"

namespace {
WM_HWIN Made(const char* name) {
  FakeCalls_Record(name);
  return 0;
}
}  // namespace

WM_HWIN FileMgr_Create() { return Made("FileMgr_Create"); }
WM_HWIN ParamScr_Create() { return Made("ParamScr_Create"); }
WM_HWIN PortScr_Create() { return Made("PortScr_Create"); }
WM_HWIN TrailScr_Create() { return Made("TrailScr_Create"); }
WM_HWIN MsgScr_Create() { return Made("MsgScr_Create"); }
WM_HWIN SysScr_Create() { return Made("SysScr_Create"); }
void ParamScr_BuildList() { FakeCalls_Record("ParamScr_BuildList"); }
void PortScr_BuildRows() { FakeCalls_Record("PortScr_BuildRows"); }

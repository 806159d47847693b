// Recording fake of the desktop window's procedure (ui/desktop.cpp).
#include "tests/fakes/call_log.h"
#include "ui/app_main.h"

void App_DesktopProc(WM_MESSAGE* msg) { FakeCalls_Record("App_DesktopProc", {msg ? static_cast<double>(msg->MsgId) : -1.0}); }

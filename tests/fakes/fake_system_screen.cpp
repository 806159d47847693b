// Recording fake of the system screen's requests: each call goes to the call log.
#include "screens/management/system_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_screen_table.h"
#include "ui/app_main.h"

void SysScr_SetSubState(int s) { FakeCalls_Record("SysScr_SetSubState", {static_cast<double>(s)}); }
void SysScr_Update() { FakeCalls_Record("SysScr_Update"); }

namespace {
// The fakes above, in the screen table.
[[maybe_unused]] const bool kScreenCalls =
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::place, SYSTEM_SCREEN_PLACE) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::setSubState, SysScr_SetSubState) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::update, SysScr_Update) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::enterRequest, SYSTEM_SUB_ACTION) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::showRequest, SYSTEM_SUB_ENTER);
}  // namespace

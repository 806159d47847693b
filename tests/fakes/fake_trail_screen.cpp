// Recording fake of the trail screen's requests: each call goes to the call log.
#include "screens/management/trail_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_screen_table.h"
#include "ui/app_main.h"

void TrailScr_SetSubState(int s) { FakeCalls_Record("TrailScr_SetSubState", {static_cast<double>(s)}); }
void TrailScr_Update() { FakeCalls_Record("TrailScr_Update"); }

namespace {
// The fakes above, in the screen table.
[[maybe_unused]] const bool kScreenCalls =
    FakeScreen_Set(SCREEN_TRAIL, &ScreenCalls::place, TRAIL_SCREEN_PLACE) &&
    FakeScreen_Set(SCREEN_TRAIL, &ScreenCalls::setSubState, TrailScr_SetSubState) &&
    FakeScreen_Set(SCREEN_TRAIL, &ScreenCalls::update, TrailScr_Update);
}  // namespace

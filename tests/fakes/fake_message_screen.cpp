// Recording fake of the message screen's requests: each call goes to the call log.
#include "screens/management/message_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_screen_table.h"
#include "ui/app_main.h"

void MsgScr_SetSubState(int s) { FakeCalls_Record("MsgScr_SetSubState", {static_cast<double>(s)}); }
void MsgScr_Update() { FakeCalls_Record("MsgScr_Update"); }

namespace {
// The fakes above, in the screen table.
[[maybe_unused]] const bool kScreenCalls =
    FakeScreen_Set(SCREEN_MESSAGES, &ScreenCalls::place, MESSAGES_SCREEN_PLACE) &&
    FakeScreen_Set(SCREEN_MESSAGES, &ScreenCalls::setSubState, MsgScr_SetSubState) &&
    FakeScreen_Set(SCREEN_MESSAGES, &ScreenCalls::update, MsgScr_Update) &&
    FakeScreen_Set(SCREEN_MESSAGES, &ScreenCalls::showRequest, MESSAGES_SUB_ENTER);
}  // namespace

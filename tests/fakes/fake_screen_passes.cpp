// The screens' real parts of the main loop's pass (the production window's
// values and message line, the file manager's positions and scan request,
// the system screen's serial line) in the screen table, for tests that run
// the pass with the screens faked.
#include "screens/management/file_pass.h"
#include "screens/management/system_pass.h"
#include "screens/production/main_pass.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/fake_screen_table.h"
#include "ui/app_main.h"

namespace {
[[maybe_unused]] const bool kScreenPasses =
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::passValues, MainScr_PassValues) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::passReset, MainScr_PassReset) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::message, MainScr_RunMessage) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::jogModeChanged, MainScr_JogOverrideText) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::scanRequest, MainScr_ScanRequest) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::passValues, FileMgr_PassValues) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::scanRequest, FileMgr_ScanRequest) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::serialLine, SysScr_ShowSerialLine);
}  // namespace

// The production screen's and the file manager's own keys (their real key
// calls), the production page's program for a cycle start and its jog-mode
// text in the screen table, for tests that dispatch keys with the screens
// faked.
#include "screens/management/file_keys.h"
#include "screens/production/main_page_keys.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/fake_screen_table.h"
#include "ui/app_main.h"

namespace {
[[maybe_unused]] const bool kScreenKeys =
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::key, MainScr_Key) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::jogModeChanged, MainScr_JogOverrideText) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::startProgram, MainScr_StartProgram) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::key, FileMgr_Key);
}  // namespace

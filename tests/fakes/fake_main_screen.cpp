// Recording fake of the production screen's services.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_screen_table.h"
#include "tests/fakes/fake_ui_services.h"
#include "ui/app_main.h"

// Stands in for the production screen in three ways. Coordinate modes, item fonts and spindle
// modes are appended to plain vectors, the two text refreshes are counted in atomics, and the
// other requests go to the shared call log. The page kind is also real state that can be read
// back. During static initialisation the screen's place, sub-state setter and request codes are
// entered in the screen table, so code that goes through the table reaches these fakes too.
std::vector<int> gFakeCoordModes;
std::vector<int> gFakeFontItems;

void MainScr_SetCoordMode(int mode) { gFakeCoordModes.push_back(mode); }
void MainScr_ReapplyItemFont(int item) { gFakeFontItems.push_back(item); }

std::vector<int> gFakeSpindleModes;

void MainScr_ShowSpindleMode(int mode) { gFakeSpindleModes.push_back(mode); }

// Called by the control loop on its own thread: counted atomically.
std::atomic<int> gFakeFieldTextCalls{0};
std::atomic<int> gFakeJogOverrideTextCalls{0};

void MainScr_ApplyFieldTexts() { ++gFakeFieldTextCalls; }
void MainScr_JogOverrideText() { ++gFakeJogOverrideTextCalls; }

// Logged in the shared call log.
void MainScr_SetSubState(int n) { FakeCalls_Record("MainScr_SetSubState", {static_cast<double>(n)}); }
void MainScr_ClearFields() { FakeCalls_Record("MainScr_ClearFields"); }

std::atomic<int> gFakeMainPageKind{0};

// Reading is not logged, so polling the page kind adds no entries to the call log.
int MainScr_GetPageKind() { return gFakeMainPageKind.load(); }
void MainScr_SetPageKind(int kind) {
  // Stored before it is logged: after MainScr_SetPageKind(2) the getter answers 2 and the log
  // holds 2. A test that writes gFakeMainPageKind directly leaves no log entry.
  gFakeMainPageKind = kind;
  FakeCalls_Record("MainScr_SetPageKind", {static_cast<double>(kind)});
}
// Also defined in fake_main_panels.cpp, like MainScr_ClearMessage, so linking both files into one
// test gives duplicate definitions.
void MainScr_AxisRows() { FakeCalls_Record("MainScr_AxisRows"); }
void MainScr_OpenChoice(int set) { FakeCalls_Record("MainScr_OpenChoice", {static_cast<double>(set)}); }
void MainScr_SetFeedOverride(int percent) {
  FakeCalls_Record("MainScr_SetFeedOverride", {static_cast<double>(percent)});
}
void MainScr_SetSpindleOverride(int percent) {
  FakeCalls_Record("MainScr_SetSpindleOverride", {static_cast<double>(percent)});
}

void MainScr_HighlightField() { FakeCalls_Record("MainScr_HighlightField"); }
void MainScr_ClearMessage() { FakeCalls_Record("MainScr_ClearMessage"); }

WM_HWIN MainScr_Create() {
  FakeCalls_Record("MainScr_Create");
  return 0;
}

namespace {
// The fakes above, in the screen table.
[[maybe_unused]] const bool kScreenCalls =
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::place, MAIN_SCREEN_PLACE) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::setSubState, MainScr_SetSubState) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::enterRequest, MAIN_SUB_ACTIVATE) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::escapeRequest, MAIN_SUB_LEAVE);
}  // namespace

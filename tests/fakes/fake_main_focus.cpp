// Recording fake of the production screen's focus marking and its words.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

std::array<int, 20> gMainToolSelected{};
int gMainLastFieldFocus = MAIN_FOCUS_NONE;
int gMainPrevFocus = MAIN_FOCUS_NONE;

void MainScr_Refresh() { FakeCalls_Record("MainScr_Refresh"); }

// Recording fake of the GUI main loop's pass (ui/main_loop.cpp) and its
// words, for tests of what runs around it.
#include "tests/fakes/call_log.h"
#include "ui/app_main.h"

int64_t gMainLoopPass = 0;
std::atomic<int> gHandwheelAxisShown{-1};

void MainLoop_Pass() {
  FakeCalls_Record("MainLoop_Pass");
  ++gMainLoopPass;
}

void MainLoop_Reset() {
  FakeCalls_Record("MainLoop_Reset");
  gMainLoopPass = 0;
}

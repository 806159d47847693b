// Headless stand-ins for the production screen's request handlers and page
// builders that are not built yet: each request is printed and returns the
// screen to idle, so a stored request is not repeated every pass.
#include <cstdio>

#include "screens/production/main_screen.h"

namespace {
void Printed(const char* name) {
  std::printf("[headless] main screen: %s\n", name);
  std::fflush(stdout);
}
void Performed(const char* name) {
  Printed(name);
  gMainSubState = MAIN_SUB_IDLE;
}
}  // namespace

void MainScr_ScanOpen() { Performed("MainScr_ScanOpen"); }
void MainScr_ScanQueue() { Performed("MainScr_ScanQueue"); }

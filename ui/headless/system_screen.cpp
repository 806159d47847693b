// Headless stand-in for the system screen until it exists: requests are
// printed.
#include <cstdio>

#include "screens/management/system_screen.h"

void SysScr_SetSubState(int n) {
  std::printf("[headless] system screen: sub-state %d\n", n);
  std::fflush(stdout);
}

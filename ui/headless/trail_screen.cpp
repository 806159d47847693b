// Headless stand-in for the trail teach screen until it exists: requests are
// printed.
#include <cstdio>

#include "screens/management/trail_screen.h"

void TrailScr_SetSubState(int n) {
  std::printf("[headless] trail screen: sub-state %d\n", n);
  std::fflush(stdout);
}

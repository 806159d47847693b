// Headless stand-in for the I/O port screen until it exists: requests are
// printed.
#include <cstdio>

#include "screens/management/port_screen.h"

void PortScr_SetSubState(int n) {
  std::printf("[headless] port screen: sub-state %d\n", n);
  std::fflush(stdout);
}

// Headless stand-in for the message screen until it exists: requests are
// printed.
#include <cstdio>

#include "screens/management/message_screen.h"

void MsgScr_SetSubState(int n) {
  std::printf("[headless] message screen: sub-state %d\n", n);
  std::fflush(stdout);
}

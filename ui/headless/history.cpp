// Headless stand-in for the processing history page until it exists:
// requests are printed.
#include <cstdio>

#include "screens/production/history.h"

void History_Command(int n) {
  std::printf("[headless] history: key %d\n", n);
  std::fflush(stdout);
}

int gHistoryRows = 0;

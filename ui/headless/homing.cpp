// Headless stand-in for homing and go-to-zero until they exist: requests
// are printed.
#include <cstdio>

#include "screens/production/homing.h"

void Homing_RunAxis(int n) {
  std::printf("[headless] homing: axis %d\n", n);
  std::fflush(stdout);
}

void Homing_GoToZero(int n) {
  std::printf("[headless] go to zero: %d\n", n);
  std::fflush(stdout);
}

void Homing_SetWorkZeroAll(int n) {
  std::printf("[headless] work zero: %d\n", n);
  std::fflush(stdout);
}

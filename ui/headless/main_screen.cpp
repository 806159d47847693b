// Headless stand-in for the production screen's services until the screen
// exists: each call is printed.
#include <cstdio>

#include "screens/production/main_screen.h"

void MainScr_SetCoordMode(int mode) {
  std::printf("[headless] main screen: coordinate mode %d\n", mode);
  std::fflush(stdout);
}

void MainScr_ReapplyItemFont(int item) {
  std::printf("[headless] main screen: font of item %d re-applied\n", item);
  std::fflush(stdout);
}

void MainScr_ShowSpindleMode(int mode) {
  std::printf("[headless] main screen: spindle mode %d\n", mode);
  std::fflush(stdout);
}

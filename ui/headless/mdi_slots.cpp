// Headless stand-in for the quick-run slots until the MDI and slot store
// exists: four empty slots, six empty MDI lines; inputs are printed.
#include <cstdio>

#include "screens/production/mdi_slots.h"

char gQuickSlots[QUICK_SLOT_COUNT][QUICK_SLOT_SIZE] = {};

char gMdiBlocks[MDI_LINE_COUNT][MDI_LINE_SIZE] = {};

void MainScr_MdiLineCb(int, const char*) {
  std::printf("[headless] MDI line input\n");
  std::fflush(stdout);
}

void MainScr_QuickSlotCb(int, const char*) {
  std::printf("[headless] quick-run slot input\n");
  std::fflush(stdout);
}

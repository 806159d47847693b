// Headless stand-in for the quick-run slots until the MDI and slot store
// exists: four empty slots.
#include "screens/production/mdi_slots.h"

char gQuickSlots[QUICK_SLOT_COUNT][QUICK_SLOT_SIZE] = {};

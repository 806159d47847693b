// Stand-in for the quick-run slots: tests fill them.
#include "screens/production/mdi_slots.h"
#include "tests/fakes/call_log.h"

char gQuickSlots[QUICK_SLOT_COUNT][QUICK_SLOT_SIZE] = {};

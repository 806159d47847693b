// Stand-in for the quick-run slots and MDI lines: tests fill them; the input
// callbacks are recorded.
#include "screens/production/mdi_slots.h"
#include "tests/fakes/call_log.h"

char gQuickSlots[QUICK_SLOT_COUNT][QUICK_SLOT_SIZE] = {};

char gMdiBlocks[MDI_LINE_COUNT][MDI_LINE_SIZE] = {};

void MainScr_MdiLineCb(int ok, const char* text) {
  FakeCalls_RecordText("MainScr_MdiLineCb", text ? text : "(null)", {static_cast<double>(ok)});
}
void MainScr_QuickSlotCb(int ok, const char* text) {
  FakeCalls_RecordText("MainScr_QuickSlotCb", text ? text : "(null)", {static_cast<double>(ok)});
}

void MainScr_LoadMdiBlocks() { FakeCalls_Record("MainScr_LoadMdiBlocks"); }

// Stand-in for the quick-run slots' and MDI lines' input callbacks and file
// load: recorded (the lines and slots themselves are the screen's record).
#include "screens/production/mdi_slots.h"
#include "tests/fakes/call_log.h"

void MainScr_MdiLineCb(int ok, const char* text, int line) {
  FakeCalls_RecordText("MainScr_MdiLineCb", text ? text : "(null)",
                       {static_cast<double>(ok), static_cast<double>(line)});
}
void MainScr_QuickSlotCb(int ok, const char* text, int slot) {
  FakeCalls_RecordText("MainScr_QuickSlotCb", text ? text : "(null)",
                       {static_cast<double>(ok), static_cast<double>(slot)});
}

void MainScr_LoadMdiBlocks() { FakeCalls_Record("MainScr_LoadMdiBlocks"); }

// Recording fake of the production screen's choice callbacks.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_WorkSetChoiceCb(int ok, int item) {
  FakeCalls_Record("MainScr_WorkSetChoiceCb", {static_cast<double>(ok), static_cast<double>(item)});
}

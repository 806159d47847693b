// Recording fakes of the production screen's focus, activation, value-entry
// and choice handlers, for tests of the update pass alone.
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"

void MainScr_TrackFocus() { FakeCalls_Record("MainScr_TrackFocus"); }
void MainScr_Activate() { FakeCalls_Record("MainScr_Activate"); }
void MainScr_FocusUp() { FakeCalls_Record("MainScr_FocusUp"); }
void MainScr_FocusDown() { FakeCalls_Record("MainScr_FocusDown"); }
void MainScr_ValueEntry() { FakeCalls_Record("MainScr_ValueEntry"); }
void MainScr_Choice() { FakeCalls_Record("MainScr_Choice"); }
void MainScr_PageChoice() { FakeCalls_Record("MainScr_PageChoice"); }
void Teach_TypeChoice(int list) { FakeCalls_Record("Teach_TypeChoice", {static_cast<double>(list)}); }

// Recording fake of the screen softkey actions.
#include "ui/softkey_actions.h"
#include "tests/fakes/call_log.h"

void Softkey_GoFiles(int unused) { FakeCalls_Record("Softkey_GoFiles", {static_cast<double>(unused)}); }
void Softkey_GoParams(int unused) { FakeCalls_Record("Softkey_GoParams", {static_cast<double>(unused)}); }
void Softkey_GoPorts(int unused) { FakeCalls_Record("Softkey_GoPorts", {static_cast<double>(unused)}); }
void Softkey_GoMessages(int unused) { FakeCalls_Record("Softkey_GoMessages", {static_cast<double>(unused)}); }
void Softkey_GoSystem(int unused) { FakeCalls_Record("Softkey_GoSystem", {static_cast<double>(unused)}); }

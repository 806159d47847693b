// Fake of the softkey bar: the shown menu is whatever the test sets.
#include <atomic>

#include "tests/fakes/fake_softkeys.h"
#include "ui/softkeys.h"
#include "tests/fakes/call_log.h"

std::atomic<int> gFakeSoftkeyMenu{0};

int Softkey_GetMenu() { return gFakeSoftkeyMenu.load(); }

// Logged with the menu and the lit key.
void Softkey_SetMenu(int menu, int selected) {
  FakeCalls_Record("Softkey_SetMenu", {static_cast<double>(menu), static_cast<double>(selected)});
}

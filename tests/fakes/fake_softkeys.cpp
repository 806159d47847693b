// Fake of the softkey bar: the shown menu is whatever the test sets.
#include <atomic>

#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_softkeys.h"
#include "ui/softkeys.h"

std::atomic<int> gFakeSoftkeyMenu{0};

int Softkey_GetMenu() { return gFakeSoftkeyMenu.load(); }

std::atomic<int> gFakeSoftkeySelected{-1};

int Softkey_GetSelected() { return gFakeSoftkeySelected.load(); }

// Logged in the shared call log.
void Softkey_SetMenu(int menu, int selected) {
  FakeCalls_Record("Softkey_SetMenu", {static_cast<double>(menu), static_cast<double>(selected)});
}
void Softkey_Dispatch(int n, int state) {
  FakeCalls_Record("Softkey_Dispatch", {static_cast<double>(n), static_cast<double>(state)});
}
void Softkey_TogglePage(int flag) { FakeCalls_Record("Softkey_TogglePage", {static_cast<double>(flag)}); }
void Softkey_SetText(int n, const char* text) {
  FakeCalls_RecordText("Softkey_SetText", text ? text : "(null)", {static_cast<double>(n)});
}

void Softkey_CreateBar() { FakeCalls_Record("Softkey_CreateBar"); }
void Softkey_SetTextBase(int menu, int base) {
  FakeCalls_Record("Softkey_SetTextBase", {static_cast<double>(menu), static_cast<double>(base)});
}

std::atomic<int> gSoftkeyMenu{-1};

// The screens' cells are kept for the tests; the fake bar runs no action.
constinit std::array<SoftkeyCells, SOFTKEY_MENU_COUNT> gFakeSoftkeyCells{};
void Softkey_SetCells(int menu, const SoftkeyCells& cells) {
  if (menu >= 0 && menu < SOFTKEY_MENU_COUNT) gFakeSoftkeyCells[static_cast<size_t>(menu)] = cells;
}

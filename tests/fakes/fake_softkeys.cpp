// Fake of the softkey bar: the shown menu is whatever the test sets.
#include <atomic>

#include "tests/fakes/fake_softkeys.h"
#include "ui/softkeys.h"

std::atomic<int> gFakeSoftkeyMenu{0};

int Softkey_GetMenu() { return gFakeSoftkeyMenu.load(); }

// Fake of the softkey bar (fake_softkeys.cpp).
#pragma once
#include <atomic>
extern std::atomic<int> gFakeSoftkeyMenu;      // what Softkey_GetMenu answers
extern std::atomic<int> gFakeSoftkeySelected;  // what Softkey_GetSelected answers

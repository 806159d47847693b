// Fake of the softkey bar (fake_softkeys.cpp).
#pragma once
#include <array>
#include <atomic>

#include "ui/softkeys.h"
extern std::atomic<int> gFakeSoftkeyMenu;      // what Softkey_GetMenu answers
extern std::atomic<int> gFakeSoftkeySelected;  // what Softkey_GetSelected answers
// The cells the screens registered, kept for tests that run one; the bar
// itself runs none.
extern std::array<SoftkeyCells, SOFTKEY_MENU_COUNT> gFakeSoftkeyCells;

// Recording GUI_StoreKeyMsg and GUI_MOUSE_StoreState for tests: every stored
// key and pointer state in call order.
#pragma once

#include <utility>
#include <vector>

#include "platform/kit/WM.h"  // GUI_PID_STATE
#include "ui/kit_keys.h"

std::vector<std::pair<int, int>> FakeKitKeys_Calls();  // (key, pressed) pairs
std::vector<GUI_PID_STATE> FakeKitKeys_PointerStates();
void FakeKitKeys_Reset();
// What GUI_KeyPending answers: keys the GUI thread has not taken yet (0 after
// a reset).
void FakeKitKeys_SetPending(int n);

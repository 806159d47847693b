// Recording GUI_StoreKeyMsg for tests: every stored key in call order.
#pragma once

#include <utility>
#include <vector>

std::vector<std::pair<int, int>> FakeKitKeys_Calls();  // (key, pressed) pairs
void FakeKitKeys_Reset();

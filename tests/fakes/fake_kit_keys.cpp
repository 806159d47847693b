// Recording stand-in for the window kit's key buffer (see fake_kit_keys.h).
#include "tests/fakes/fake_kit_keys.h"

#include <mutex>

#include "ui/kit_keys.h"

namespace {
std::mutex gLock;
std::vector<std::pair<int, int>> gCalls;
}  // namespace

void GUI_StoreKeyMsg(int key, int pressed) {
  std::lock_guard g(gLock);
  gCalls.emplace_back(key, pressed);
}

std::vector<std::pair<int, int>> FakeKitKeys_Calls() {
  std::lock_guard g(gLock);
  return gCalls;
}

void FakeKitKeys_Reset() {
  std::lock_guard g(gLock);
  gCalls.clear();
}

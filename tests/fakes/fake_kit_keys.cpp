// Recording stand-in for the window kit's key buffer and pointer (see
// fake_kit_keys.h).
#include "tests/fakes/fake_kit_keys.h"

#include <mutex>

namespace {
// Held by each function below for its whole body, so keys and pointer states may be stored on one
// thread while a test reads them on another.
std::mutex gLock;
std::vector<std::pair<int, int>> gCalls;
std::vector<GUI_PID_STATE> gPointer;
// Changed only by FakeKitKeys_SetPending and the reset; storing a key does not raise it.
int gPending = 0;
}  // namespace

int GUI_KeyPending() {
  std::lock_guard g(gLock);
  return gPending;
}

void FakeKitKeys_SetPending(int n) {
  std::lock_guard g(gLock);
  gPending = n;
}

void GUI_StoreKeyMsg(int key, int pressed) {
  std::lock_guard g(gLock);
  gCalls.emplace_back(key, pressed);
}

void GUI_MOUSE_StoreState(const GUI_PID_STATE* state) {
  std::lock_guard g(gLock);
  gPointer.push_back(*state);
}

std::vector<std::pair<int, int>> FakeKitKeys_Calls() {
  std::lock_guard g(gLock);
  // The copy is made before the lock is released, so later stores cannot disturb the caller's
  // list.
  return gCalls;
}

std::vector<GUI_PID_STATE> FakeKitKeys_PointerStates() {
  std::lock_guard g(gLock);
  return gPointer;
}

void FakeKitKeys_Reset() {
  std::lock_guard g(gLock);
  gCalls.clear();
  gPointer.clear();
  gPending = 0;
}

// The screens' registered calls (see screen_table.h).
#include "ui/screen_table.h"

#include <array>

#include "ui/app_main.h"

namespace {

// Constant-initialised, so calls registered while the program loads (the
// tests' screen fakes) find it ready.
std::array<ScreenCalls, SCREEN_COUNT> gScreenCalls{};
const ScreenCalls kNoCalls{};
EditorCalls gEditorCalls{};

}  // namespace

void Screen_Register(int n, const ScreenCalls& calls) {
  if (n < 0 || n >= SCREEN_COUNT) return;
  gScreenCalls[static_cast<size_t>(n)] = calls;
}

const ScreenCalls& Screen_Calls(int n) {
  if (n < 0 || n >= SCREEN_COUNT) return kNoCalls;
  return gScreenCalls[static_cast<size_t>(n)];
}

int Screen_MenuOwner(int m) {
  if (m < 0 || m >= SOFTKEY_MENU_COUNT) return -1;
  for (int n = 0; n < SCREEN_COUNT; ++n) {
    if ((Screen_Calls(n).place.ownMenus & ScreenMenuBit(m)) != 0) return n;
  }
  return -1;
}

void Screen_ManualModeChosen(int) {
  for (const ScreenCalls& calls : gScreenCalls) {
    if (calls.jogModeChanged != nullptr) calls.jogModeChanged();
  }
}

void Screen_RegisterEditor(const EditorCalls& calls) { gEditorCalls = calls; }

const EditorCalls& Screen_Editor() { return gEditorCalls; }

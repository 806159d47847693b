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

// The first made screen whose place matches, -1 none.
template <class Match>
int FirstScreen(Match match) {
  for (int n = 0; n < SCREEN_COUNT; ++n) {
    if (match(gScreenCalls[static_cast<size_t>(n)].place)) return n;
  }
  return -1;
}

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
  return FirstScreen([m](const ScreenPlace& place) { return (place.ownMenus & ScreenMenuBit(m)) != 0; });
}

int Screen_Home() {
  return FirstScreen([](const ScreenPlace& place) { return place.home; });
}

int Screen_ForChoiceKey(int key) {
  if (key < 0) return -1;
  return FirstScreen([key](const ScreenPlace& place) { return place.choiceKey == key; });
}

void Screen_ModeChanged(const ModeChange& change) {
  if (!change.manualChosen) return;  // the run modes and their ends draw themselves in the pass
  for (const ScreenCalls& calls : gScreenCalls) {
    if (calls.jogModeChanged != nullptr) calls.jogModeChanged();
  }
}

void Screen_RegisterEditor(const EditorCalls& calls) { gEditorCalls = calls; }

const EditorCalls& Screen_Editor() { return gEditorCalls; }
